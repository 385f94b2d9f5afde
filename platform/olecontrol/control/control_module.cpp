// The library's module object, the class factories and what registration writes.
#include "olecontrol/control_module.h"

#include <cstdio>

#include "olecontrol/module_state.h"
#include "olecontrol/ole_control.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

// This is one count for the whole library, raised by class factory references, by LockServer and
// by other callers of AfxOleLockApp. It is atomic because those calls may come from different
// threads.
std::atomic<LONG> lock_count{0};

// The list is a local static so that it exists when the first factory registers, even if that
// factory is a global in another source file built earlier. It is also destroyed after such
// factories, whose destructors still use it.
std::vector<COleObjectFactory*>& factories() {
  static std::vector<COleObjectFactory*> list;
  return list;
}

// A Win32 error becomes a failing HRESULT: ERROR_ACCESS_DENIED, 5, turns into 0x80070005.
HRESULT from_status(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status)); }

// Creates `path` under HKEY_CLASSES_ROOT and sets its default value (when given) and one more
// named value (when given).
HRESULT write_key(const std::string& path, const char* text, const char* name = nullptr,
                  const char* named_text = nullptr) {
  HKEY key = nullptr;
  // An existing key is opened instead, so registering twice overwrites the values. Missing keys
  // along the path are created too, which lets callers write a deep path in one call.
  LONG status = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return from_status(status);
  // The size counts the terminating zero, as REG_SZ requires: "Apartment" is stored with 10 bytes.
  const auto set = [&](const char* value_name, const char* value) {
    return RegSetValueExA(key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
  };
  // A null value name means the key's default value. If this write fails the named one is skipped,
  // but the key is still closed. A caller that gives `name` must give `named_text` too, as its
  // length is taken unchecked.
  if (text != nullptr) status = set(nullptr, text);
  if (status == ERROR_SUCCESS && name != nullptr) status = set(name, named_text);
  RegCloseKey(key);
  return from_status(status);
}

// Removes `path` and everything below it; a missing key is no error.
void delete_tree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
  // The names are collected before anything is deleted. Deleting during the enumeration would
  // shift the indexes: with child 0 gone, the old child 1 becomes 0 and the loop would step past
  // it.
  std::vector<std::string> children;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites the length with that of the name found, so the full buffer size has to
    // be set again on each round.
    DWORD length = sizeof(name);
    if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, length);
  }
  RegCloseKey(key);
  for (const auto& child : children) delete_tree(root, path + "\\" + child);
  // RegDeleteKeyA refuses a key that still has subkeys, hence the children go first.
  RegDeleteKeyA(root, path.c_str());
}

// The same text names the version key of the type library and fills the Version values that refer
// to it, so both must come from here. 1 and 0 give "1.0".
std::string version_text(WORD major, WORD minor) { return std::to_string(major) + "." + std::to_string(minor); }

std::string library_path() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(AfxGetInstanceHandle(), path, MAX_PATH);
  // A length equal to MAX_PATH means the path was cut off. It is treated like a failure and
  // answered with an empty string, on which register_server stops.
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

HRESULT update_type_library(BOOL register_library, const COleControlModule::TypeLibrary& library,
                            const std::string& path) {
  // An id of all zeros stands for a module without a type library, which counts as success.
  if (library.id == GUID{}) return S_OK;
  const std::string id = norv::guid_to_string(library.id);
  const std::string version = version_text(library.major, library.minor);
  const std::string root = "TypeLib\\" + id;
  if (!register_library) {
    delete_tree(HKEY_CLASSES_ROOT, root);
    for (const auto& iface : library.interfaces)
      delete_tree(HKEY_CLASSES_ROOT, "Interface\\" + norv::guid_to_string(iface.iid));
    return S_OK;
  }
  // The separator is kept: "C:\Apps\a.ocx" gives "C:\Apps\". Without a separator npos + 1 wraps to
  // 0 and the folder is empty.
  const std::string folder = path.substr(0, path.find_last_of("\\/") + 1);
  // From here on each write runs only if the ones before it succeeded, so hr keeps the first
  // error. Keys already written are not taken back.
  HRESULT hr = write_key(root + "\\" + version, library.help_string.c_str());
  if (SUCCEEDED(hr)) hr = write_key(root + "\\" + version + "\\0\\win32", path.c_str());
  if (SUCCEEDED(hr)) hr = write_key(root + "\\" + version + "\\FLAGS", "0");
  if (SUCCEEDED(hr)) hr = write_key(root + "\\" + version + "\\HELPDIR", folder.c_str());
  for (const auto& iface : library.interfaces) {
    const std::string key = "Interface\\" + norv::guid_to_string(iface.iid);
    if (SUCCEEDED(hr)) hr = write_key(key, iface.name.c_str());
    if (SUCCEEDED(hr)) hr = write_key(key + "\\TypeLib", id.c_str(), "Version", version.c_str());
  }
  return hr;
}

}  // namespace

// ---- Module ---------------------------------------------------------------------------------
namespace {
COleControlModule* module_instance = nullptr;
}  // namespace

// The handle is copied from the module state, so the state must already hold it when the module
// object is built.
COleControlModule::COleControlModule() {
  module_instance = this;
  AfxGetStaticModuleState()->m_pModule = this;
  m_hInstance = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
}

COleControlModule::~COleControlModule() {
  if (module_instance == this) module_instance = nullptr;
  AfxGetStaticModuleState()->m_pModule = nullptr;
}

// Null until a module object has been built and again after it is gone, which is why
// register_server and UpdateRegistry test the answer.
COleControlModule* AfxGetModule() { return module_instance; }

void AfxOleLockApp() { ++lock_count; }
void AfxOleUnlockApp() { --lock_count; }
LONG AfxOleLockCount() { return lock_count.load(); }

// ---- Factories ------------------------------------------------------------------------------
COleObjectFactory::COleObjectFactory(REFCLSID clsid, std::string prog_id, std::string user_type, Creator create,
                                     ObjectKind kind, DWORD misc_status)
    : clsid_(clsid),
      prog_id_(std::move(prog_id)),
      user_type_(std::move(user_type)),
      create_(create),
      kind_(kind),
      misc_status_(misc_status) {
  // The list holds the bare address and does not own the factory, so a factory must not be moved
  // while it is listed.
  factories().push_back(this);
}

COleObjectFactory::~COleObjectFactory() { std::erase(factories(), this); }

// The first factory with the class id wins; null means this library does not make that class.
COleObjectFactory* COleObjectFactory::Find(REFCLSID clsid) {
  for (COleObjectFactory* factory : factories())
    if (factory->clsid_ == clsid) return factory;
  return nullptr;
}

const std::vector<COleObjectFactory*>& COleObjectFactory::All() { return factories(); }

HRESULT COleObjectFactory::CreateInstance(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // A missing creator and a creator that returns null are both reported as E_OUTOFMEMORY.
  CCmdTarget* object = create_ != nullptr ? create_() : nullptr;
  if (object == nullptr) return E_OUTOFMEMORY;
  // The control learns its class id before the first interface query, so it is known by the time a
  // caller can reach the control. Other objects, such as property pages, fail the cast and are
  // left alone.
  if (auto* control = dynamic_cast<COleControl*>(object)) control->SetClassID(clsid_);
  // The object is made with one reference: the caller's answer takes another, then it goes.
  const HRESULT hr = object->ExternalQueryInterface(riid, ppv);
  // If the query failed, this gives back the only reference and the object is destroyed.
  object->ExternalRelease();
  return hr;
}

// Each kind of object gets its name and InprocServer32. Property pages stop there, other kinds add
// the ProgID, and controls also add Control, MiscStatus and the type library. Unregistering
// removes whole trees and reports success whatever was there.
HRESULT COleObjectFactory::UpdateRegistry(BOOL register_class, const std::string& path) const {
  const std::string clsid = norv::guid_to_string(clsid_);
  const std::string key = "CLSID\\" + clsid;
  if (!register_class) {
    delete_tree(HKEY_CLASSES_ROOT, key);
    if (!prog_id_.empty()) delete_tree(HKEY_CLASSES_ROOT, prog_id_);
    return S_OK;
  }
  HRESULT hr = write_key(key, user_type_.c_str());
  if (SUCCEEDED(hr)) hr = write_key(key + "\\InprocServer32", path.c_str(), "ThreadingModel", "Apartment");
  if (FAILED(hr) || kind_ == ObjectKind::property_page) return hr;
  if (!prog_id_.empty()) {
    // The link runs both ways: from the class to its ProgID here, and from the ProgID back to the
    // class below.
    hr = write_key(key + "\\ProgID", prog_id_.c_str());
    if (SUCCEEDED(hr)) hr = write_key(prog_id_, user_type_.c_str());
    if (SUCCEEDED(hr)) hr = write_key(prog_id_ + "\\CLSID", clsid.c_str());
  }
  if (kind_ != ObjectKind::control) return hr;
  const COleControlModule* module = AfxGetModule();
  // This key has no value; its presence alone marks the class as a control.
  if (SUCCEEDED(hr)) hr = write_key(key + "\\Control", nullptr);
  if (SUCCEEDED(hr)) hr = write_key(key + "\\MiscStatus", "0");
  // The subkey 1 is DVASPECT_CONTENT, and the flags are written as decimal text. Aspects without a
  // subkey fall back to the 0 above.
  if (SUCCEEDED(hr)) hr = write_key(key + "\\MiscStatus\\1", std::to_string(misc_status_).c_str());
  if (module != nullptr && module->GetTypeLibrary().id != GUID{}) {
    const auto& library = module->GetTypeLibrary();
    if (SUCCEEDED(hr)) hr = write_key(key + "\\TypeLib", norv::guid_to_string(library.id).c_str());
    if (SUCCEEDED(hr)) hr = write_key(key + "\\Version", version_text(library.major, library.minor).c_str());
  }
  return hr;
}

HRESULT COleObjectFactory::ClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// The factory lives as long as the library; its references keep the library loaded.
ULONG COleObjectFactory::ClassFactory::AddRef() {
  AfxOleLockApp();
  // The answer is a constant and not the real count, which is kept for the library as a whole.
  // Release likewise answers 1, as the factory is never destroyed by it.
  return 2;
}

ULONG COleObjectFactory::ClassFactory::Release() {
  AfxOleUnlockApp();
  return 1;
}

HRESULT COleObjectFactory::ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  // The result is cleared before the aggregation test, so the caller finds null on that failure
  // too. A null ppv is passed on and refused with E_POINTER by the factory.
  if (ppv != nullptr) *ppv = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return factory_.CreateInstance(riid, ppv);
}

// Locks and factory references share one counter, so each TRUE needs its matching FALSE before the
// count can return to zero.
HRESULT COleObjectFactory::ClassFactory::LockServer(BOOL lock) {
  if (lock) AfxOleLockApp();
  else AfxOleUnlockApp();
  return S_OK;
}

namespace norv::olecontrol {

HRESULT register_server(BOOL register_classes) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const std::string path = library_path();
  // Without a path nothing is written or removed.
  if (path.empty()) return SELFREG_E_CLASS;
  HRESULT hr = S_OK;
  if (const COleControlModule* module = AfxGetModule())
    hr = update_type_library(register_classes, module->GetTypeLibrary(), path);
  for (const COleObjectFactory* factory : factories()) {
    const HRESULT one = factory->UpdateRegistry(register_classes, path);
    // One failing factory does not stop the others. An error from the type library is kept;
    // otherwise a failure here is reported as SELFREG_E_CLASS.
    if (FAILED(one) && SUCCEEDED(hr)) hr = SELFREG_E_CLASS;
  }
  RegFlushKey(HKEY_CLASSES_ROOT);
  return hr;
}

}  // namespace norv::olecontrol
