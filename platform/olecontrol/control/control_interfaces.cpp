// The container-facing interfaces of a control, each handing its work to the control.
#include "control/control_interfaces.h"

#include <cstring>

#include "norv/utf16.h"
#include "olecontrol/module_state.h"
#include "win/gdi_metafile.h"

ControlInterfaces::ControlInterfaces(COleControl& control)
    : ole_object(control),
      in_place_object(control),
      in_place_active_object(control),
      ole_control(control),
      view_object(control),
      data_object(control),
      persist_stream(control),
      persist_bag(control),
      class_info(control),
      property_pages(control) {}

void* ControlInterfaces::find(REFIID riid) {
  if (riid == IID_IOleObject) return static_cast<IOleObject*>(&ole_object);
  if (riid == IID_IOleInPlaceObject || riid == IID_IOleWindow) return static_cast<IOleInPlaceObject*>(&in_place_object);
  if (riid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(&in_place_active_object);
  if (riid == IID_IOleControl) return static_cast<IOleControl*>(&ole_control);
  if (riid == IID_IViewObject || riid == IID_IViewObject2) return static_cast<IViewObject2*>(&view_object);
  if (riid == IID_IDataObject) return static_cast<IDataObject*>(&data_object);
  if (riid == IID_IPersistStreamInit || riid == IID_IPersist) return static_cast<IPersistStreamInit*>(&persist_stream);
  if (riid == IID_IPersistPropertyBag) return static_cast<IPersistPropertyBag*>(&persist_bag);
  if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(&class_info);
  if (riid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(&property_pages);
  return nullptr;
}

// ---- IOleObject -----------------------------------------------------------------------------
HRESULT ControlInterfaces::OleObject::SetClientSite(IOleClientSite* site) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  COleControl& c = control_;
  c.client_site_ = norv::ComRef<IOleClientSite>::share(site);
  c.control_site_ = {};
  c.ambient_ = {};
  if (site != nullptr) {
    site->QueryInterface(IID_IOleControlSite, reinterpret_cast<void**>(c.control_site_.put()));
    site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(c.ambient_.put()));
  } else {
    c.ReleaseSiteInterfaces();
  }
  c.OnSetClientSite();
  return S_OK;
}

HRESULT ControlInterfaces::OleObject::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  *site = control_.client_site_.get();
  if (*site != nullptr) (*site)->AddRef();
  return S_OK;
}

HRESULT ControlInterfaces::OleObject::Close(DWORD save_option) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The container may let the control go while it closes: keep it until the close is done.
  control_.ExternalAddRef();
  control_.OnClose(save_option);
  control_.ExternalRelease();
  return S_OK;
}

HRESULT ControlInterfaces::OleObject::DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG, HWND parent,
                                             LPCRECT position) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (site != nullptr && !control_.client_site_) SetClientSite(site);
  if (verb > 0) {
    bool known = false;
    for (const auto& own : control_.verbs_) known |= own.id == verb;
    if (!known) return OLEOBJ_S_INVALIDVERB;
  }
  control_.ExternalAddRef();
  const BOOL done = control_.OnDoVerb(verb, msg, parent, position);
  control_.ExternalRelease();
  if (done) return S_OK;
  return verb < 0 && verb >= OLEIVERB_PROPERTIES ? E_FAIL : OLEOBJ_S_INVALIDVERB;
}

namespace {

// The verbs of one control, handed out as OLEVERBs whose names are task memory.
class VerbEnumerator final : public IEnumOLEVERB {
 public:
  struct Entry {
    LONG id;
    std::u16string name;
    DWORD attributes;
  };
  explicit VerbEnumerator(std::vector<Entry> verbs, std::size_t at = 0) : verbs_(std::move(verbs)), at_(at) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumOLEVERB) {
      *ppv = static_cast<IEnumOLEVERB*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Next(ULONG count, LPOLEVERB verbs, ULONG* fetched) override {
    if (verbs == nullptr) return E_POINTER;
    ULONG given = 0;
    while (given < count && at_ < verbs_.size()) {
      const Entry& entry = verbs_[at_++];
      const std::size_t bytes = (entry.name.size() + 1) * sizeof(OLECHAR);
      auto* name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
      if (name != nullptr) std::memcpy(name, entry.name.c_str(), bytes);
      verbs[given++] = OLEVERB{entry.id, name, 0, entry.attributes};
    }
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    at_ = std::min(verbs_.size(), at_ + count);
    return at_ < verbs_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumOLEVERB** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = new VerbEnumerator(verbs_, at_);
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{1};
  std::vector<Entry> verbs_;
  std::size_t at_;
};

}  // namespace

HRESULT ControlInterfaces::OleObject::EnumVerbs(IEnumOLEVERB** verbs) {
  if (verbs == nullptr) return E_POINTER;
  std::vector<VerbEnumerator::Entry> entries{
      {OLEIVERB_PRIMARY, u"&Edit", OLEVERBATTRIB_ONCONTAINERMENU},
      {OLEIVERB_PROPERTIES, u"&Properties...", OLEVERBATTRIB_ONCONTAINERMENU},
  };
  for (const auto& own : control_.verbs_)
    entries.push_back({own.id, norv::platform::utf16_from_utf8(own.name), OLEVERBATTRIB_ONCONTAINERMENU});
  *verbs = new VerbEnumerator(std::move(entries));
  return S_OK;
}

HRESULT ControlInterfaces::OleObject::GetUserClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = control_.GetClassID();
  return S_OK;
}

HRESULT ControlInterfaces::OleObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (!control_.OnSetExtent(size)) return E_FAIL;
  control_.extent_ = *size;
  control_.SetModifiedFlag();
  return S_OK;
}

HRESULT ControlInterfaces::OleObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = control_.extent_;
  return S_OK;
}

HRESULT ControlInterfaces::OleObject::GetMiscStatus(DWORD, DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT |
            OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
  return S_OK;
}

// ---- IOleInPlaceObject, IOleInPlaceActiveObject ---------------------------------------------
HRESULT ControlInterfaces::InPlaceObject::GetWindow(HWND* hwnd) {
  if (hwnd == nullptr) return E_POINTER;
  *hwnd = control_.m_hWnd;
  return *hwnd != nullptr ? S_OK : E_FAIL;
}

HRESULT ControlInterfaces::InPlaceObject::SetObjectRects(LPCRECT position, LPCRECT) {
  if (position == nullptr) return E_POINTER;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (control_.m_hWnd != nullptr) control_.MoveWindow(*position);
  return S_OK;
}

HRESULT ControlInterfaces::InPlaceActiveObject::GetWindow(HWND* hwnd) {
  if (hwnd == nullptr) return E_POINTER;
  *hwnd = control_.m_hWnd;
  return *hwnd != nullptr ? S_OK : E_FAIL;
}

// ---- IOleControl ----------------------------------------------------------------------------
HRESULT ControlInterfaces::OleControl::GetControlInfo(CONTROLINFO* info) {
  if (info == nullptr) return E_POINTER;
  *info = CONTROLINFO{sizeof(CONTROLINFO), nullptr, 0, 0};
  return S_OK;
}

HRESULT ControlInterfaces::OleControl::OnAmbientPropertyChange(DISPID id) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.OnAmbientPropertyChange(id);
  return S_OK;
}

HRESULT ControlInterfaces::OleControl::FreezeEvents(BOOL freeze) {
  if (freeze) ++control_.freeze_events_;
  else if (control_.freeze_events_ > 0) --control_.freeze_events_;
  return S_OK;
}

// ---- IViewObject2 ---------------------------------------------------------------------------
HRESULT ControlInterfaces::ViewObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw_dc,
                                            LPCRECTL bounds, LPCRECTL, BOOL (*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (draw_dc == nullptr || bounds == nullptr) return E_INVALIDARG;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const RECT rect{bounds->left, bounds->top, bounds->right, bounds->bottom};
  if (GetObjectType(draw_dc) == OBJ_METADC || GetObjectType(draw_dc) == OBJ_ENHMETADC)
    control_.OnDrawMetafile(draw_dc, rect);
  else
    control_.OnDraw(draw_dc, rect, rect);
  return S_OK;
}

HRESULT ControlInterfaces::ViewObject::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = control_.extent_;
  return S_OK;
}

// ---- IDataObject ----------------------------------------------------------------------------
HRESULT ControlInterfaces::DataObject::QueryGetData(FORMATETC* format) {
  if (format == nullptr) return E_POINTER;
  if (!control_.data_formats_set_) {
    control_.data_formats_set_ = true;
    control_.SetInitialDataFormats();
  }
  for (CLIPFORMAT offered : control_.data_formats_)
    if (offered == format->cfFormat) return S_OK;
  return DV_E_FORMATETC;
}

HRESULT ControlInterfaces::DataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (medium == nullptr) return E_POINTER;
  if (HRESULT hr = QueryGetData(format); hr != S_OK) return hr;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  *medium = STGMEDIUM{};
  return control_.OnRenderData(format, medium) ? S_OK : DV_E_FORMATETC;
}

// ---- Persistence ----------------------------------------------------------------------------
HRESULT ControlInterfaces::PersistStreamInit::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = control_.GetClassID();
  return S_OK;
}

HRESULT ControlInterfaces::PersistStreamInit::Load(LPSTREAM stream) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const HRESULT hr = norv::olecontrol::load_properties(stream, [this](CPropExchange& px) { control_.ExchangeAll(px); });
  if (SUCCEEDED(hr)) control_.SetModifiedFlag(FALSE);
  return hr;
}

HRESULT ControlInterfaces::PersistStreamInit::Save(LPSTREAM stream, BOOL clear_dirty) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const HRESULT hr = norv::olecontrol::save_properties(stream, [this](CPropExchange& px) { control_.ExchangeAll(px); });
  if (SUCCEEDED(hr) && clear_dirty) control_.SetModifiedFlag(FALSE);
  return hr;
}

HRESULT ControlInterfaces::PersistStreamInit::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  size->QuadPart = norv::olecontrol::properties_size([this](CPropExchange& px) { control_.ExchangeAll(px); });
  return S_OK;
}

HRESULT ControlInterfaces::PersistStreamInit::InitNew() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.OnResetState();
  control_.SetModifiedFlag(FALSE);
  return S_OK;
}

HRESULT ControlInterfaces::PersistPropertyBag::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = control_.GetClassID();
  return S_OK;
}

HRESULT ControlInterfaces::PersistPropertyBag::InitNew() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.OnResetState();
  control_.SetModifiedFlag(FALSE);
  return S_OK;
}

HRESULT ControlInterfaces::PersistPropertyBag::Load(IPropertyBag* bag, IErrorLog* log) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const HRESULT hr =
      norv::olecontrol::load_properties(bag, log, [this](CPropExchange& px) { control_.ExchangeAll(px); });
  if (SUCCEEDED(hr)) control_.SetModifiedFlag(FALSE);
  return hr;
}

HRESULT ControlInterfaces::PersistPropertyBag::Save(IPropertyBag* bag, BOOL clear_dirty, BOOL) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const HRESULT hr = norv::olecontrol::save_properties(bag, [this](CPropExchange& px) { control_.ExchangeAll(px); });
  if (SUCCEEDED(hr) && clear_dirty) control_.SetModifiedFlag(FALSE);
  return hr;
}

// ---- Class information and property pages --------------------------------------------------
HRESULT ControlInterfaces::ClassInfo::GetGUID(DWORD kind, GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = control_.events().events_iid();
  return S_OK;
}

HRESULT ControlInterfaces::PropertyPages::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  const auto ids = control_.GetPropPageIDs();
  pages->cElems = static_cast<ULONG>(ids.size());
  pages->pElems = nullptr;
  if (ids.empty()) return S_OK;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(ids.size() * sizeof(GUID)));
  if (pages->pElems == nullptr) return E_OUTOFMEMORY;
  std::memcpy(pages->pElems, ids.data(), ids.size() * sizeof(GUID));
  return S_OK;
}
