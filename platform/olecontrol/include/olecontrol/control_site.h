// A container's site for one control, for tests and host programs: it creates the control (by
// class identifier or from an object at hand), is its client site, in-place site, control site,
// in-place frame and ambient-property dispatch, records the control's events, loads and saves
// its properties through streams and property bags, and activates it in a window of the site's
// own (or one the host gives).
//
//   ControlSite site;                                  // a container window of its own
//   site.create(CLSID_Fotrix);                         // CoCreateInstance, client site, events
//   site.init_new();                                   // or load(stream) / load(bag)
//   site.activate();                                   // in place: a child of the site's window
//   site.put("ImageWidth", 800); site.call("Snap");    // late bound, by name
//   site.events().ids();                               // the events fired so far, in order
//   site.close();                                      // unadvise, Close, release
#pragma once

#include <map>
#include <string>
#include <vector>

#include "norv/com_ref.h"
#include "olecontrol/event_recorder.h"
#include "olecontrol/late_binding.h"
#include "olecontrol/property_bag.h"
#include "win/oleembed.h"

class SiteObject;

class ControlSite {
 public:
  // `parent`: the container's window, or null for a window of the site's own (shown, 640 x 480);
  // `position`: the control's place in it.
  explicit ControlSite(HWND parent = nullptr, RECT position = {10, 10, 170, 130});
  ControlSite(const ControlSite&) = delete;
  ControlSite& operator=(const ControlSite&) = delete;
  ~ControlSite();

  // Creates the control in-process and makes this its site; S_OK or the creation's failure.
  HRESULT create(REFCLSID clsid);
  // Takes a control object already made (a reference is added).
  HRESULT attach(IUnknown* control);
  // The container lets the control go: its events unadvised, Close, the site taken back.
  void close();

  HRESULT init_new();
  HRESULT load(IStream* stream);
  HRESULT save(IStream* stream, BOOL clear_dirty = TRUE);
  HRESULT load(IPropertyBag* bag);
  HRESULT save(IPropertyBag* bag, BOOL clear_dirty = TRUE);

  HRESULT do_verb(LONG verb);
  HRESULT activate() { return do_verb(OLEIVERB_INPLACEACTIVATE); }
  HRESULT ui_activate() { return do_verb(OLEIVERB_UIACTIVATE); }
  HRESULT ui_deactivate();
  HRESULT deactivate();
  // The verbs the control lists (id and name).
  std::vector<std::pair<LONG, std::string>> verbs();

  // Late-bound calls by name on the control's dispatch interface.
  LateBound& dispatch() { return late_bound_; }
  HRESULT put(std::string_view name, const Value& value) { return late_bound_.put(name, value); }
  Value get(std::string_view name) { return late_bound_.get(name); }
  Value call(std::string_view name, std::vector<Value> arguments = {}) { return late_bound_.call(name, std::move(arguments)); }

  // Ambient properties: UserMode TRUE and UIDead FALSE unless set; setting one tells the control.
  void set_ambient(DISPID id, const Value& value);

  EventRecorder& events() { return *events_.get(); }
  IUnknown* control() const { return control_.get(); }
  IOleObject* ole_object() const { return ole_object_.get(); }
  HWND window() const { return window_; }
  HWND control_window() const;
  RECT position() const { return position_; }

  // What the control asked of its container.
  struct Record {
    int lock_in_place_calls = 0;  // LockInPlaceActive(TRUE)
    int lock_depth = 0;           // locks now held
    int modeless_disabled = 0;    // EnableModeless(FALSE) without its TRUE yet
    int modeless_disable_calls = 0;
    int ui_activations = 0;
    int ui_deactivations = 0;
    int in_place_activations = 0;
    int in_place_deactivations = 0;
    int property_frame_requests = 0;
    int save_requests = 0;
    bool shown_in_own_window = false;  // OnShowWindow
    bool active_object_set = false;    // the frame's active object
  };
  const Record& record() const;

  // Dispatches every message waiting on this thread; the count dispatched.
  static int pump_messages();

 private:
  norv::ComRef<SiteObject> site_;
  norv::ComRef<IUnknown> control_;
  norv::ComRef<IOleObject> ole_object_;
  norv::ComRef<EventRecorder> events_;
  norv::ComRef<IConnectionPoint> event_point_;
  DWORD event_cookie_ = 0;
  LateBound late_bound_;
  HWND window_ = nullptr;
  bool own_window_ = false;
  RECT position_;
};
