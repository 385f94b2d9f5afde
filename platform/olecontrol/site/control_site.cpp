// The container's side of one control: the site object the control talks to, and the site's
// handling of creation, persistence, activation and closing.
#include "olecontrol/control_site.h"

#include <atomic>

#include "site/site_text.h"
#include "win/module.h"

using norv::ComRef;

// Everything the control reaches of its container, as one object.
class SiteObject final : public IOleClientSite,
                         public IOleInPlaceSite,
                         public IOleControlSite,
                         public IOleInPlaceFrame,
                         public IDispatch {
 public:
  // The reference count starts at one, and the creator must adopt that reference. The ambient
  // values set here are what a control finds until set_ambient replaces them.
  explicit SiteObject(ControlSite& owner) : owner_(&owner) {
    VARIANT yes{};
    yes.vt = VT_BOOL;
    yes.boolVal = VARIANT_TRUE;
    ambient_[DISPID_AMBIENT_USERMODE] = Value::adopt(yes);
    ambient_[DISPID_AMBIENT_UIDEAD] = Value(false);
    ambient_[DISPID_AMBIENT_DISPLAYNAME] = Value("Control");
  }
  // A control may keep its reference to this object after the ControlSite is gone. Once owner_ is
  // null, the window and position methods answer with a failure or empty values instead of
  // reaching the destroyed owner.
  void orphan() { owner_ = nullptr; }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // Several bases bring their own IUnknown, so each cast has to pick one. COM compares objects
    // by their IUnknown pointer, which is why that request must lead to the same base each time.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleControlSite) *ppv = static_cast<IOleControlSite*>(this);
    else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow) *ppv = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IDispatch) *ppv = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The new count is kept in a local because the members no longer exist after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  HRESULT SaveObject() override { return ++record.save_requests, S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL show) override { return record.shown_in_own_window = show != FALSE, S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of both the in-place site and the frame)
  HRESULT GetWindow(HWND* hwnd) override {
    if (hwnd == nullptr) return E_POINTER;
    *hwnd = owner_ != nullptr ? owner_->window() : nullptr;
    return *hwnd != nullptr ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT CanInPlaceActivate() override { return owner_ != nullptr ? S_OK : S_FALSE; }
  HRESULT OnInPlaceActivate() override { return ++record.in_place_activations, S_OK; }
  HRESULT OnUIActivate() override { return ++record.ui_activations, S_OK; }
  // Gives the control its frame, rectangle and clipping. Frame and site are the same object here,
  // and the null document window tells the control that the frame also serves as the document
  // window. The clip equals the position, so nothing of the control is cut off.
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position, LPRECT clip,
                           LPOLEINPLACEFRAMEINFO info) override {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr) return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer is an out parameter, so the caller receives a reference that it must
    // release.
    AddRef();
    *document = nullptr;
    *position = owner_ != nullptr ? owner_->position() : RECT{};
    *clip = *position;
    if (info != nullptr) {
      info->fMDIApp = FALSE;
      info->hwndFrame = owner_ != nullptr ? owner_->window() : nullptr;
      // With no accelerator table and zero entries, the control has no container shortcuts to look
      // out for.
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT OnUIDeactivate(BOOL) override { return ++record.ui_deactivations, S_OK; }
  HRESULT OnInPlaceDeactivate() override { return ++record.in_place_deactivations, S_OK; }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override { return S_OK; }
  HRESULT OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleControlSite
  HRESULT OnControlInfoChanged() override { return S_OK; }
  // One counter holds the number of lock calls ever made, the other the present nesting. Two locks
  // followed by three unlocks leave 2 and 0, since the depth stops at zero.
  HRESULT LockInPlaceActive(BOOL lock) override {
    if (lock) {
      ++record.lock_in_place_calls;
      ++record.lock_depth;
    } else if (record.lock_depth > 0) {
      --record.lock_depth;
    }
    return S_OK;
  }
  HRESULT GetExtendedControl(IDispatch**) override { return E_NOTIMPL; }
  HRESULT TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
  HRESULT OnFocus(BOOL) override { return S_OK; }
  // The comma expression counts the request first and then yields E_NOTIMPL, so the request is
  // both recorded and refused.
  HRESULT ShowPropertyFrame() override { return ++record.property_frame_requests, E_NOTIMPL; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame
  HRESULT GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE(); }
  HRESULT RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE(); }
  HRESULT SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
    // A control passes null to withdraw its active object, so the flag follows the latest call.
    record.active_object_set = object != nullptr;
    return S_OK;
  }
  HRESULT InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return S_OK; }
  HRESULT SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT RemoveMenus(HMENU) override { return S_OK; }
  HRESULT SetStatusText(LPCOLESTR) override { return S_OK; }
  // Follows the same scheme as LockInPlaceActive: a total of disabling calls and a nesting depth
  // that an extra enabling call cannot push below zero.
  HRESULT EnableModeless(BOOL enable) override {
    if (!enable) {
      ++record.modeless_disable_calls;
      ++record.modeless_disabled;
    } else if (record.modeless_disabled > 0) {
      --record.modeless_disabled;
    }
    return S_OK;
  }
  HRESULT TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the ambient properties.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Ambient properties have fixed DISPIDs, so controls ask for them by number and no name lookup
  // is offered.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  // Answers reads of ambient_ by DISPID. The flag test looks at a single bit, so a get combined
  // with DISPATCH_METHOD is answered as well, while puts and plain method calls are refused.
  HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
    auto it = ambient_.find(member);
    if (it == ambient_.end()) return DISP_E_MEMBERNOTFOUND;
    if (result != nullptr) {
      // VariantCopy first clears its destination. The result is output only and may hold leftover
      // bits, so it must be initialised, not cleared.
      VariantInit(result);
      VariantCopy(result, &it->second.variant());
    }
    return S_OK;
  }

  std::map<DISPID, Value> ambient_;
  ControlSite::Record record;

 private:
  // HRESULT is signed and this literal has its top bit set, hence the cast; the same bit makes it
  // a failure code.
  static constexpr HRESULT INPLACE_E_NOTOOLSPACE() { return static_cast<HRESULT>(0x800401A1u); }
  // Private, so the object can end only through Release and cannot be placed on the stack.
  ~SiteObject() = default;
  std::atomic<ULONG> references_{1};
  ControlSite* owner_;
};

namespace {

constexpr char kSiteWindowClass[] = "NorvControlSite";

LRESULT CALLBACK site_window_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

HWND make_site_window() {
  WNDCLASSA wc{};
  // A class name can be registered once per module, so later windows find the existing class and
  // skip the registration.
  if (!GetClassInfoA(GetModuleHandleA(nullptr), kSiteWindowClass, &wc)) {
    wc.lpfnWndProc = site_window_procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kSiteWindowClass;
    RegisterClassA(&wc);
  }
  // WS_CLIPCHILDREN keeps the white background from being painted over the control's child window.
  HWND hwnd = CreateWindowExA(0, kSiteWindowClass, "Control site", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640,
                              480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (hwnd != nullptr) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

}  // namespace

// A null parent makes the site create its own window. own_window_ remembers this, because a window
// passed in by the caller must not be destroyed with the site.
ControlSite::ControlSite(HWND parent, RECT position) : window_(parent), position_(position) {
  if (window_ == nullptr) {
    window_ = make_site_window();
    own_window_ = true;
  }
  site_ = ComRef<SiteObject>::adopt(new SiteObject(*this));
  // Gives events_ a recorder before any control is attached; attach replaces it with one made for
  // the control's event interface.
  events_ = ComRef<EventRecorder>::adopt(EventRecorder::Create(IID_IDispatch));
}

// The order matters. The control is closed while the site can still answer its calls, then the
// back pointer is cut because the control may hold the site longer, and the window that housed the
// control goes last.
ControlSite::~ControlSite() {
  close();
  site_->orphan();
  site_ = {};
  if (own_window_ && window_ != nullptr) DestroyWindow(window_);
}

const ControlSite::Record& ControlSite::record() const { return site_->record; }

HRESULT ControlSite::create(REFCLSID clsid) {
  ComRef<IUnknown> made;
  const HRESULT hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(made.put()));
  if (FAILED(hr)) return hr;
  // made is local to this call; the reference that lasts is the one attach stores in control_.
  return attach(made.get());
}

// Connects a control in steps: client site, late binding, then events. IOleObject and
// SetClientSite must succeed; a control without IDispatch, class information or connection points
// is still attached with S_OK.
HRESULT ControlSite::attach(IUnknown* control) {
  if (control == nullptr) return E_POINTER;
  // Runs before the new control is examined, so the old one is gone even if the new one turns out
  // to have no IOleObject.
  close();
  ComRef<IOleObject> object;
  HRESULT hr = control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(object.put()));
  if (FAILED(hr)) return hr;
  control_ = ComRef<IUnknown>::share(control);
  ole_object_ = object;
  // The client site comes before any init_new or load, so the control can already read ambient
  // properties while it sets up its state.
  hr = ole_object_->SetClientSite(static_cast<IOleClientSite*>(site_.get()));
  if (FAILED(hr)) return hr;

  ComRef<IDispatch> dispatch;
  // The result is ignored on purpose: without IDispatch the pointer stays null, and late-bound
  // calls then report E_POINTER.
  control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put()));
  late_bound_.bind(dispatch.get());

  // Events: the control names its event interface; the recorder answers it.
  GUID events_iid = IID_IDispatch;
  ComRef<IProvideClassInfo2> info;
  if (SUCCEEDED(control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(info.put()))))
    info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events_iid);
  // The recorder must know the same interface id that the connection point is looked up with,
  // because Advise commonly queries its sink for that id. Without class information both use
  // IID_IDispatch.
  events_ = ComRef<EventRecorder>::adopt(EventRecorder::Create(events_iid));
  ComRef<IConnectionPointContainer> container;
  if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put()))) &&
      SUCCEEDED(container->FindConnectionPoint(events_iid, event_point_.put())))
    event_point_->Advise(static_cast<IDispatch*>(events_.get()), &event_cookie_);
  return S_OK;
}

// Returns at once when nothing is attached, so attach and the destructor can call it
// unconditionally. Events are disconnected first, so those fired during Close are not recorded.
// The client site is taken away only after Close, since a closing control may still call it.
void ControlSite::close() {
  if (!control_) return;
  if (event_point_) event_point_->Unadvise(event_cookie_);
  event_point_ = {};
  event_cookie_ = 0;
  if (ole_object_) {
    ole_object_->Close(OLECLOSE_NOSAVE);
    ole_object_->SetClientSite(nullptr);
  }
  late_bound_.bind(nullptr);
  ole_object_ = {};
  control_ = {};
}

namespace {

// A null object and a refused interface both give an empty reference. Callers test only that, so
// the persistence methods report E_NOINTERFACE even when no control is attached.
template <class Interface>
ComRef<Interface> query(IUnknown* object, REFIID iid) {
  ComRef<Interface> found;
  if (object != nullptr) object->QueryInterface(iid, reinterpret_cast<void**>(found.put()));
  return found;
}

}  // namespace

// By the persistence contract a fresh control gets either InitNew or a Load, not both.
HRESULT ControlSite::init_new() {
  if (auto persist = query<IPersistStreamInit>(control_.get(), IID_IPersistStreamInit)) return persist->InitNew();
  return E_NOINTERFACE;
}

HRESULT ControlSite::load(IStream* stream) {
  if (auto persist = query<IPersistStreamInit>(control_.get(), IID_IPersistStreamInit)) return persist->Load(stream);
  return E_NOINTERFACE;
}

// clear_dirty reaches the control unchanged: TRUE suits a real save, FALSE a copy after which the
// control should still count as modified.
HRESULT ControlSite::save(IStream* stream, BOOL clear_dirty) {
  if (auto persist = query<IPersistStreamInit>(control_.get(), IID_IPersistStreamInit))
    return persist->Save(stream, clear_dirty);
  return E_NOINTERFACE;
}

// No error log is passed, so the returned HRESULT is the only report of a failed load.
HRESULT ControlSite::load(IPropertyBag* bag) {
  if (auto persist = query<IPersistPropertyBag>(control_.get(), IID_IPersistPropertyBag))
    return persist->Load(bag, nullptr);
  return E_NOINTERFACE;
}

// The final TRUE asks the control to write all its properties, including those that still have
// their default values.
HRESULT ControlSite::save(IPropertyBag* bag, BOOL clear_dirty) {
  if (auto persist = query<IPersistPropertyBag>(control_.get(), IID_IPersistPropertyBag))
    return persist->Save(bag, clear_dirty, TRUE);
  return E_NOINTERFACE;
}

// Uses the IOleObject kept by attach, so without a control the answer is E_POINTER and not
// E_NOINTERFACE. The control gets window_ as its parent and position_ as its rectangle.
HRESULT ControlSite::do_verb(LONG verb) {
  if (!ole_object_) return E_POINTER;
  return ole_object_->DoVerb(verb, nullptr, static_cast<IOleClientSite*>(site_.get()), 0, window_, &position_);
}

// Ends only the UI-active state; the control can stay active in place until deactivate is called.
HRESULT ControlSite::ui_deactivate() {
  if (auto object = query<IOleInPlaceObject>(control_.get(), IID_IOleInPlaceObject)) return object->UIDeactivate();
  return E_NOINTERFACE;
}

HRESULT ControlSite::deactivate() {
  if (auto object = query<IOleInPlaceObject>(control_.get(), IID_IOleInPlaceObject))
    return object->InPlaceDeactivate();
  return E_NOINTERFACE;
}

std::vector<std::pair<LONG, std::string>> ControlSite::verbs() {
  std::vector<std::pair<LONG, std::string>> listed;
  ComRef<IEnumOLEVERB> verbs;
  // No control and a failed enumeration both give an empty list, so callers cannot tell them
  // apart.
  if (!ole_object_ || FAILED(ole_object_->EnumVerbs(verbs.put()))) return listed;
  OLEVERB verb{};
  ULONG fetched = 0;
  while (verbs->Next(1, &verb, &fetched) == S_OK && fetched == 1) {
    listed.emplace_back(verb.lVerb, norv::control_site::text_of(verb.lpszVerbName));
    // The enumerator allocates each name for the caller, so it is freed once its UTF-8 copy is in
    // the list.
    CoTaskMemFree(verb.lpszVerbName);
  }
  return listed;
}

// The value is stored before the control is told, because a control usually responds by reading it
// back through Invoke. With no control attached it simply waits for the next one.
void ControlSite::set_ambient(DISPID id, const Value& value) {
  site_->ambient_[id] = value;
  if (auto control = query<IOleControl>(control_.get(), IID_IOleControl)) control->OnAmbientPropertyChange(id);
}

// Null when there is no control, no in-place object, or no window at the moment.
HWND ControlSite::control_window() const {
  HWND hwnd = nullptr;
  if (auto object = query<IOleInPlaceObject>(control_.get(), IID_IOleInPlaceObject)) object->GetWindow(&hwnd);
  return hwnd;
}

// Handles what is queued and returns without waiting. The null window filter takes messages for
// all windows of the calling thread, including the control's, and messages posted by a handler are
// handled in the same run.
int ControlSite::pump_messages() {
  int dispatched = 0;
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++dispatched;
  }
  return dispatched;
}
