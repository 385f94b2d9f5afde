// The module's class list and what each entry does for its class.
#include <new>

#include "foundation/comutils.h"

namespace {
// Newest first. Built during static construction (the loader runs constructors one at a time)
// and read-only afterwards.
ComUtilsClassEntry* g_first_class = nullptr;
}  // namespace

ComUtilsClassEntry::ComUtilsClassEntry(const CLSID* clsid, ComUtilsCreateFunction create,
                                       ComUtilsClassInitFunction class_init,
                                       ComUtilsRegisterFunction register_callback)
    : clsid_(clsid),
      create_(create),
      class_init_(class_init),
      register_callback_(register_callback),
      next_(g_first_class),
      object_list_(new ComUtilsObjectList) {
  g_first_class = this;
}

ComUtilsClassEntry::~ComUtilsClassEntry() {
  // Unlink, so a walk after this entry's destruction (a later entry's) never reaches it.
  for (ComUtilsClassEntry** link = &g_first_class; *link; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
  delete object_list_;
}

ComUtilsObject* ComUtilsClassEntry::CreateObject(IUnknown* outer, HRESULT* hr) {
  ComUtilsInitClasses(TRUE);
  ComUtilsObject* object = create_(outer, hr);
  if (!object) return nullptr;
  InterlockedIncrement(&live_count_);
  object->SetClassEntry(this);
  object_list_->Add(reinterpret_cast<std::uintptr_t>(object));
  return object;
}

HRESULT ComUtilsClassEntry::GetClassObject(REFCLSID /*rclsid*/, REFIID riid, void** ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  auto* factory = new (std::nothrow) ComUtilsClassFactory(this);
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  *ppv = static_cast<IClassFactory*>(factory);
  return S_OK;
}

void ComUtilsClassEntry::ObjectDestroyed(ComUtilsObject* object) {
  object_list_->Remove(reinterpret_cast<std::uintptr_t>(object));
  InterlockedDecrement(&live_count_);
}

ComUtilsClassEntry* ComUtilsGetFirstClass() { return g_first_class; }

ComUtilsClassEntry* ComUtilsFindClass(REFCLSID clsid) {
  for (ComUtilsClassEntry* entry = g_first_class; entry; entry = entry->GetNext())
    if (*entry->GetClsid() == clsid) return entry;
  return nullptr;
}
