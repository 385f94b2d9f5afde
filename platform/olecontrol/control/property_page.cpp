// Property pages: the IPropertyPage a frame drives, the tracking of changed controls, and the
// DDP_ binding of controls to properties by name.
#include "olecontrol/property_page.h"

#include <cstring>

#include "norv/utf16.h"
#include "olecontrol/module_state.h"

namespace {

// Makes a dialog usable as an OLE property page and moves values between its controls and the
// properties of the selected objects. Frame calls come in through PageInterface, which forwards
// them to the page. On loading, the DDP_ functions read properties into members. A user's change
// marks its control and the page, and Apply then runs the data exchange, which queues a write for
// each changed control, and carries the queue out on the objects.
LPOLESTR task_text(const std::string& utf8) {
  const std::u16string wide = norv::platform::utf16_from_utf8(utf8);
  // The text goes out through COM, whose receiver frees it with CoTaskMemFree, so it must come
  // from the task allocator. The extra unit is for the closing zero.
  auto* text = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (text != nullptr) std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
  return text;
}

}  // namespace

// Has no reference count of its own: identity and lifetime are the page's, which owns this object
// and so outlives it.
class COlePropertyPage::PageInterface final : public IPropertyPage {
 public:
  explicit PageInterface(COlePropertyPage& page) : page_(page) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return page_.ExternalQueryInterface(riid, ppv); }
  ULONG AddRef() override { return page_.ExternalAddRef(); }
  ULONG Release() override { return page_.ExternalRelease(); }

  HRESULT SetPageSite(IPropertyPageSite* site) override {
    page_.site_ = norv::ComRef<IPropertyPageSite>::share(site);
    return S_OK;
  }
  HRESULT Activate(HWND parent, LPCRECT rect, BOOL) override {
    // The frame calls from outside the library, so the library's own state is selected to have
    // resources looked up in its module.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // A page has one window at a time and must be deactivated before it is activated again.
    if (page_.m_hWnd != nullptr) return E_UNEXPECTED;
    if (!page_.Create(parent)) return E_FAIL;
    if (rect != nullptr) page_.MoveWindow(*rect);
    return S_OK;
  }
  HRESULT Deactivate() override {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (page_.m_hWnd != nullptr) page_.DestroyWindow();
    return S_OK;
  }
  HRESULT GetPageInfo(PROPPAGEINFO* info) override {
    if (info == nullptr) return E_POINTER;
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CString title;
    title.LoadString(page_.caption_id_);
    *info = PROPPAGEINFO{sizeof(PROPPAGEINFO), task_text(title.str()), {0, 0}, nullptr, nullptr, 0};
    // Measuring may create and destroy the page's window, which runs OnInitDialog as a real
    // activation would.
    info->size = page_size();
    return S_OK;
  }
  HRESULT SetObjects(ULONG count, IUnknown** objects) override {
    // Each call replaces the whole selection. Objects without IDispatch are left out, and a count
    // of zero empties it.
    page_.objects_.clear();
    for (ULONG i = 0; i < count; ++i) {
      norv::ComRef<IDispatch> dispatch;
      if (objects != nullptr && objects[i] != nullptr &&
          SUCCEEDED(objects[i]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put()))))
        page_.objects_.push_back(std::move(dispatch));
    }
    return S_OK;
  }
  HRESULT Show(UINT command) override {
    if (page_.m_hWnd == nullptr) return E_UNEXPECTED;
    page_.ShowWindow(static_cast<int>(command));
    return S_OK;
  }
  HRESULT Move(LPCRECT rect) override {
    if (rect == nullptr) return E_POINTER;
    if (page_.m_hWnd != nullptr) page_.MoveWindow(*rect);
    return S_OK;
  }
  // S_OK means there are changes to apply, S_FALSE that there are none.
  HRESULT IsPageDirty() override { return page_.modified_ ? S_OK : S_FALSE; }
  HRESULT Apply() override {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return page_.Apply();
  }
  HRESULT Help(LPCOLESTR) override { return E_NOTIMPL; }
  // S_FALSE tells the frame that the key was not used here.
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  // The template's size in pixels: the page made hidden once and measured.
  SIZE page_size() {
    // An active page is measured as it stands, since a second window cannot be created for it.
    if (page_.m_hWnd != nullptr) {
      RECT rect{};
      page_.GetWindowRect(&rect);
      return {rect.right - rect.left, rect.bottom - rect.top};
    }
    // A hidden window serves as parent while the page is measured. If the page cannot be created,
    // the size stays 0 by 0.
    HWND parking = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SIZE size{};
    if (page_.Create(parking)) {
      RECT rect{};
      page_.GetWindowRect(&rect);
      size = {rect.right - rect.left, rect.bottom - rect.top};
      page_.DestroyWindow();
    }
    ::DestroyWindow(parking);
    return size;
  }
  COlePropertyPage& page_;
};

COlePropertyPage::COlePropertyPage(UINT template_id, UINT caption_id)
    : CDialog(template_id), caption_id_(caption_id), interface_(std::make_unique<PageInterface>(*this)) {}

COlePropertyPage::~COlePropertyPage() = default;

void* COlePropertyPage::GetInterfaceHook(REFIID riid) {
  if (riid == IID_IPropertyPage) return static_cast<IPropertyPage*>(interface_.get());
  return CDialog::GetInterfaceHook(riid);
}

BOOL COlePropertyPage::OnInitDialog() {
  // Loading the controls sends change notifications that are no user's changes.
  loading_ = true;
  UpdateData(FALSE);
  loading_ = false;
  changed_controls_.clear();
  // The flag is set directly, not through SetModifiedFlag, so the site is not notified while the
  // page is still being set up.
  modified_ = false;
  return TRUE;
}

LRESULT COlePropertyPage::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  // A control's notification carries its window in lparam; for menu and accelerator commands
  // lparam is zero.
  if (msg == WM_COMMAND && lparam != 0 && !loading_) {
    const WORD code = HIWORD(static_cast<DWORD_PTR>(wparam));
    if (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
      // The set remembers which controls changed, and QueuePropertyWrite later uses it to pass
      // over the others.
      changed_controls_.insert(LOWORD(static_cast<DWORD_PTR>(wparam)));
      SetModifiedFlag(TRUE);
    }
  }
  // A page's OK and Cancel belong to its frame.
  if (msg == WM_COMMAND && lparam == 0) return FALSE;
  return CDialog::WindowProc(msg, wparam, lparam);
}

void COlePropertyPage::SetModifiedFlag(BOOL modified) {
  const bool was = modified_;
  modified_ = modified != FALSE;
  // The site hears only of a change of state: typing five letters into a clean page sends one
  // notification.
  if (was != modified_ && site_) site_->OnStatusChange(modified_ ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
}

BOOL COlePropertyPage::GetProperty(const std::string& name, VARTYPE type, VARIANT* value) {
  if (objects_.empty()) return FALSE;
  // With several objects selected, the page shows the first one's values.
  IDispatch* object = objects_.front().get();
  BSTR wide = norv::olecontrol::bstr_from_utf8(name);
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id);
  SysFreeString(wide);
  if (FAILED(found)) return FALSE;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr))) return FALSE;
  // VariantChangeType clears its destination first, so the caller must have initialised value.
  const HRESULT converted = VariantChangeType(value, &result, 0, type);
  VariantClear(&result);
  return SUCCEEDED(converted);
}

void COlePropertyPage::QueuePropertyWrite(int control_id, const std::string& name, std::function<VARIANT()> value) {
  // Controls the user left alone are not written. With several objects selected, each thus keeps
  // its own value for those properties.
  if (WasControlChanged(control_id)) pending_.push_back({name, std::move(value)});
}

HRESULT COlePropertyPage::Apply() {
  if (!modified_) return S_OK;
  pending_.clear();
  // The exchange fills pending_ through the DDP_ functions. If it fails, nothing has been written
  // to an object and the page stays modified.
  if (!UpdateData(TRUE)) {
    pending_.clear();
    return E_FAIL;
  }
  for (auto& write : pending_) {
    // The value is fetched only now, after the whole exchange, when the members hold what the
    // controls contain.
    VARIANT value = write.value();
    for (auto& object : objects_) {
      BSTR wide = norv::olecontrol::bstr_from_utf8(write.name);
      DISPID id = DISPID_UNKNOWN;
      const HRESULT found = object->GetIDsOfNames(IID_NULL, &wide, 1, 0, &id);
      SysFreeString(wide);
      // An object that does not know the name is passed over, and the others still get the value.
      if (FAILED(found)) continue;
      // Automation requires the new value of a property put to be passed as an argument named
      // DISPID_PROPERTYPUT.
      DISPID named = DISPID_PROPERTYPUT;
      DISPPARAMS params{&value, &named, 1, 1};
      object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    }
    // All the objects are given the same value, so it is cleared only after the last of them.
    VariantClear(&value);
  }
  pending_.clear();
  changed_controls_.clear();
  SetModifiedFlag(FALSE);
  return S_OK;
}

// ---- DDP ------------------------------------------------------------------------------------
namespace {

// Gives null when the dialog is not a property page, and bind then does nothing.
COlePropertyPage* page_of(CDataExchange* dx) { return dynamic_cast<COlePropertyPage*>(dx->m_pDlgWnd); }

// Loading reads the property into the member before its DDX_ puts the member into the control;
// saving queues the write of the member, which the DDX_ after it reads from the control.
template <class Member, class Load, class Store>
void bind(CDataExchange* dx, int id, Member& member, const char* property, VARTYPE type, Load load, Store store) {
  COlePropertyPage* page = page_of(dx);
  if (page == nullptr) return;
  if (!dx->m_bSaveAndValidate) {
    VARIANT value;
    VariantInit(&value);
    // If the property cannot be read, the member keeps the value it had, and its DDX_ shows that.
    if (page->GetProperty(property, type, &value)) load(value, member);
    VariantClear(&value);
    return;
  }
  // The write keeps the member's address, not its value. If the user changes 5 to 8, the member is
  // still 5 here and is 8 by the time Apply calls the function. The member must therefore live
  // until then.
  Member* held = &member;
  page->QueuePropertyWrite(id, property, [held, store] { return store(*held); });
}

VARIANT long_value(LONG number) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = number;
  return v;
}

VARIANT text_value(const CString& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // The string is newly allocated, and Apply's VariantClear frees it after the write.
  v.bstrVal = text.AllocSysString();
  return v;
}

template <class Number>
void bind_number(CDataExchange* dx, int id, Number& member, const char* property) {
  // Each numeric member travels as VT_I4, whatever its own type.
  bind(dx, id, member, property, VT_I4, [](const VARIANT& v, Number& m) { m = static_cast<Number>(v.lVal); },
       [](const Number& m) { return long_value(static_cast<LONG>(m)); });
}

void bind_text(CDataExchange* dx, int id, CString& member, const char* property) {
  bind(dx, id, member, property, VT_BSTR,
       [](const VARIANT& v, CString& m) { m = CString(norv::olecontrol::utf8_from_bstr(v.bstrVal)); },
       [](const CString& m) { return text_value(m); });
}

}  // namespace

void DDP_Text(CDataExchange* dx, int id, int& member, const char* property) { bind_number(dx, id, member, property); }
void DDP_Text(CDataExchange* dx, int id, SHORT& member, const char* property) { bind_number(dx, id, member, property); }
void DDP_Text(CDataExchange* dx, int id, UINT& member, const char* property) { bind_number(dx, id, member, property); }
void DDP_Text(CDataExchange* dx, int id, CString& member, const char* property) { bind_text(dx, id, member, property); }
void DDP_CBIndex(CDataExchange* dx, int id, int& member, const char* property) { bind_number(dx, id, member, property); }
void DDP_CBString(CDataExchange* dx, int id, CString& member, const char* property) { bind_text(dx, id, member, property); }

void DDP_Check(CDataExchange* dx, int id, int& member, const char* property) {
  // Automation's true is -1, so it is turned into the check box's 1. On saving, anything other
  // than 0 counts as true.
  bind(dx, id, member, property, VT_BOOL, [](const VARIANT& v, int& m) { m = v.boolVal ? 1 : 0; },
       [](const int& m) {
         VARIANT v;
         VariantInit(&v);
         v.vt = VT_BOOL;
         v.boolVal = m != 0 ? VARIANT_TRUE : VARIANT_FALSE;
         return v;
       });
}
