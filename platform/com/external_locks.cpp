// CoLockObjectExternal: the references that external locks hold, counted per object identity.
#include <map>
#include <mutex>

#include "win/ole.h"

namespace {

std::mutex& locks_lock() {
  static std::mutex lock;
  return lock;
}

std::map<IUnknown*, int>& lock_counts() {
  static std::map<IUnknown*, int> counts;
  return counts;
}

}  // namespace

HRESULT CoLockObjectExternal(LPUNKNOWN object, BOOL lock, BOOL) {
  if (object == nullptr) return E_INVALIDARG;
  IUnknown* identity = nullptr;
  HRESULT hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  if (FAILED(hr)) return hr;
  int releases = 1;  // the query's reference
  {
    std::lock_guard guard(locks_lock());
    auto& counts = lock_counts();
    if (lock) {
      ++counts[identity];
      releases = 0;  // the query's reference is the lock's
    } else if (auto it = counts.find(identity); it != counts.end()) {
      if (--it->second == 0) counts.erase(it);
      releases = 2;  // and the lock's
    }
  }
  // Outside the lock: the last release runs the object's destructor, which may lock or unlock
  // other objects.
  while (releases-- > 0) identity->Release();
  return S_OK;
}
