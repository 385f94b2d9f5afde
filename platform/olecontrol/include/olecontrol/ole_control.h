// The control: a framework window that a container embeds. It answers the container's
// interfaces (IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject, IOleControl, IViewObject2,
// IDataObject, IPersistStreamInit, IPersistPropertyBag, IConnectionPointContainer,
// IProvideClassInfo2, ISpecifyPropertyPages and its dispatch interface), becomes a child window of
// the container's site when activated in place, draws through OnDraw, persists through
// DoPropExchange, and fires its events to the container with the control locked in place.
//
// A control derives from COleControl, gives its identifiers in its constructor (InitializeIIDs),
// lists its dispatch map (GetDispatchMap) and persisted properties (DoPropExchange), and handles
// window messages in WindowProc, passing the rest to COleControl::WindowProc.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "norv/com_ref.h"
#include "olecontrol/event_source.h"
#include "olecontrol/picture_holder.h"
#include "olecontrol/prop_exchange.h"
#include "olecontrol/wnd.h"
#include "win/oleembed.h"

// The stock events a control fires from its window's messages (EnableStockEvents).
inline constexpr DWORD STOCKEVENT_CLICK = 0x01;
inline constexpr DWORD STOCKEVENT_DBLCLICK = 0x02;
inline constexpr DWORD STOCKEVENT_KEYDOWN = 0x04;
inline constexpr DWORD STOCKEVENT_KEYPRESS = 0x08;
inline constexpr DWORD STOCKEVENT_KEYUP = 0x10;
inline constexpr DWORD STOCKEVENT_MOUSEDOWN = 0x20;
inline constexpr DWORD STOCKEVENT_MOUSEMOVE = 0x40;
inline constexpr DWORD STOCKEVENT_MOUSEUP = 0x80;

// Stock properties' dispatch ids of the error event's arguments, for readers of recorded events:
// Number (short), Description (BSTR*), Scode, Source, HelpFile, HelpContext (long), CancelDisplay
// (BOOL*).
inline constexpr int kErrorEventArguments = 7;

class COleControl : public CWnd {
 public:
  COleControl();
  ~COleControl() override;

  // ---- Identity -------------------------------------------------------------------------
  void InitializeIIDs(const IID* dispatch_iid, const IID* events_iid);
  void SetClassID(REFCLSID clsid) { clsid_ = clsid; }
  const CLSID& GetClassID() const { return clsid_; }
  // The property pages the container's property frame shows.
  virtual std::vector<CLSID> GetPropPageIDs() const { return {}; }

  // ---- Container ------------------------------------------------------------------------
  IOleClientSite* GetClientSite() const { return client_site_.get(); }
  // An ambient property of the container, coerced to `type` into `value` (SHORT, LONG, BOOL,
  // std::string for VT_BSTR); FALSE when the container does not answer it.
  BOOL GetAmbientProperty(DISPID id, VARTYPE type, void* value);
  BOOL AmbientUserMode();  // TRUE when the container does not say
  BOOL AmbientUIDead();    // FALSE when the container does not say
  virtual void OnAmbientPropertyChange(DISPID id);
  virtual void OnSetClientSite() {}

  // ---- Events ---------------------------------------------------------------------------
  // Fired to every advised sink with the control locked in place (nothing while the container
  // has frozen events).
  template <class... Args>
  void FireEvent(DISPID id, Args... arguments) {
    EventLock lock(*this);
    if (!lock.firing()) return;
    events_->FireEvent(id, std::move(arguments)...);
  }
  void FireClick();
  void FireDblClick();
  void FireKeyPress(USHORT* character);
  void FireMouseDown(SHORT button, SHORT shift, OLE_XPOS_PIXELS x, OLE_YPOS_PIXELS y);
  void FireMouseUp(SHORT button, SHORT shift, OLE_XPOS_PIXELS x, OLE_YPOS_PIXELS y);
  // The stock Error event; unless a sink cancels the display, DisplayError shows it.
  void FireError(SCODE code, const std::string& description, UINT help_context = 0);
  virtual void DisplayError(SCODE code, const std::string& description, const std::string& source,
                            const std::string& help_file, UINT help_context);
  void EnableStockEvents(DWORD events) { stock_events_ = events; }
  [[noreturn]] void ThrowError(SCODE code, const std::string& description = {}, UINT help_context = 0);
  EventSource& events() { return *events_; }

  // ---- Drawing and size -----------------------------------------------------------------
  virtual void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid);
  virtual void OnDrawMetafile(HDC dc, const RECT& bounds);
  void InvalidateControl(const RECT* rect = nullptr, BOOL erase = TRUE);
  // The size a new control takes, in pixels.
  void SetInitialSize(int cx, int cy);
  // The extent in HIMETRIC.
  SIZEL GetExtent() const { return extent_; }
  virtual BOOL OnSetExtent(LPSIZEL size);
  // The control's size in pixels.
  void GetControlSize(int* cx, int* cy) const;

  // ---- Properties -----------------------------------------------------------------------
  virtual void DoPropExchange(CPropExchange* px);
  virtual void OnResetState();
  void SetModifiedFlag(BOOL modified = TRUE) { modified_ = modified; }
  BOOL IsModified() const { return modified_; }
  // A property's value changed: the container hears of it (nothing more here).
  void BoundPropertyChanged(DISPID) {}
  void SetNotSupported() { ThrowError(CTL_E_SETNOTSUPPORTED); }
  void SetNotPermitted() { ThrowError(CTL_E_SETNOTPERMITTED); }
  void GetNotSupported() { ThrowError(CTL_E_GETNOTSUPPORTED); }

  // ---- Activation and verbs -------------------------------------------------------------
  BOOL IsInPlaceActive() const { return in_place_active_; }
  BOOL IsUIActive() const { return ui_active_; }
  BOOL IsOpen() const { return open_; }
  // Activates in place (creating the control's window in the container's) and, when asked, UI.
  HRESULT OnActivateInPlace(BOOL ui_activate, LPMSG msg);
  HRESULT UIDeactivate();
  HRESULT InPlaceDeactivate();
  virtual void OnShowToolBars() {}
  virtual void OnHideToolBars() {}
  // Verbs: the standard ones here; a control handles its own ids and passes the rest on.
  virtual BOOL OnDoVerb(LONG verb, LPMSG msg, HWND parent, LPCRECT position);
  virtual BOOL OnEdit(LPMSG msg, HWND parent, LPCRECT position);
  virtual BOOL OnProperties(LPMSG msg, HWND parent, LPCRECT position);
  // A verb of the control's own (id > 0) listed by EnumVerbs, in the order added.
  void AddVerb(LONG id, const std::string& name);
  // Opens the control in a window of its own (the open state) and closes it again.
  BOOL OnOpen();
  void CloseOpenWindow();
  virtual void OnClose(DWORD save_option);

  // Around a modal dialog of the control: the container keeps from acting meanwhile.
  void PreModalDialog(HWND owner = nullptr);
  void PostModalDialog(HWND owner = nullptr);

  // ---- Data transfer --------------------------------------------------------------------
  virtual void SetInitialDataFormats() {}
  void DelayRenderFormat(CLIPFORMAT format);
  virtual BOOL OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium);

  // ---- Window ---------------------------------------------------------------------------
  LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override;

  std::string GetSourceName() const override { return source_name_; }
  void SetSourceName(std::string name) { source_name_ = std::move(name); }

 protected:
  void* GetInterfaceHook(REFIID riid) override;
  void OnFinalRelease() override;

 private:
  friend class ControlInterfaces;
  class EventLock {
   public:
    explicit EventLock(COleControl& control);
    EventLock(const EventLock&) = delete;
    EventLock& operator=(const EventLock&) = delete;
    ~EventLock();
    bool firing() const { return firing_; }

   private:
    COleControl& control_;
    bool firing_;
  };
  BOOL CreateControlWindow(HWND parent, const RECT& position);
  void ReleaseSiteInterfaces();
  void ExchangeAll(CPropExchange& px) { DoPropExchange(&px); }

  std::unique_ptr<class ControlInterfaces> interfaces_;
  std::unique_ptr<EventSource> events_;
  CLSID clsid_{};
  std::string source_name_;
  norv::ComRef<IOleClientSite> client_site_;
  norv::ComRef<IOleControlSite> control_site_;
  norv::ComRef<IOleInPlaceSite> in_place_site_;
  norv::ComRef<IOleInPlaceFrame> in_place_frame_;
  norv::ComRef<IOleInPlaceUIWindow> in_place_document_;
  norv::ComRef<IDispatch> ambient_;
  SIZEL extent_{};
  bool modified_ = false;
  bool in_place_active_ = false;
  bool ui_active_ = false;
  bool open_ = false;
  int freeze_events_ = 0;
  int modal_depth_ = 0;
  DWORD stock_events_ = 0;
  bool data_formats_set_ = false;
  std::vector<CLIPFORMAT> data_formats_;
  struct Verb {
    LONG id;
    std::string name;
  };
  std::vector<Verb> verbs_;
};
