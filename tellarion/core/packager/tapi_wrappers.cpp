// The telephony calls the packaging panel uses for the modem speed, found by name in
// "TAPI32.DLL" on first use. A missing library or function is remembered and answered with
// LINEERR_OPERATIONUNAVAIL, so the panel falls back to its own transfer estimate.
#include <atomic>
#include <mutex>

#include "tellarion/packager.h"
#include "win/module.h"

namespace tellarion {

namespace {

constexpr long kOperationUnavailable = static_cast<long>(0x80000049);

struct Tapi {
  std::once_flag loaded;
  HMODULE library = nullptr;
};

Tapi& tapi() {
  static Tapi instance;
  return instance;
}

// The function's address, looked up once; null when the library or the function is missing.
template <typename Function>
Function resolve(const char* name, std::atomic<Function>& cache, std::atomic<bool>& looked_up) {
  if (looked_up.load()) return cache.load();
  Tapi& t = tapi();
  std::call_once(t.loaded, [&t] { t.library = LoadLibraryA("TAPI32.DLL"); });
  Function function = t.library != nullptr ? reinterpret_cast<Function>(GetProcAddress(t.library, name)) : nullptr;
  cache.store(function);
  looked_up.store(true);
  return function;
}

#define TLRN_TAPI_ENTRY(type, name)             \
  type entry_##name() {                         \
    static std::atomic<type> cache{nullptr};    \
    static std::atomic<bool> looked_up{false};  \
    return resolve<type>(#name, cache, looked_up); \
  }

using InitializeEx = long (*)(void*, void*, void*, const char*, DWORD*, DWORD*, void*);
using NegotiateVersion = long (*)(void*, DWORD, DWORD, DWORD, DWORD*, void*);
using GetDevCaps = long (*)(void*, DWORD, DWORD, DWORD, void*);
using Shutdown = long (*)(void*);

TLRN_TAPI_ENTRY(InitializeEx, lineInitializeExA)
TLRN_TAPI_ENTRY(NegotiateVersion, lineNegotiateAPIVersion)
TLRN_TAPI_ENTRY(GetDevCaps, lineGetDevCapsA)
TLRN_TAPI_ENTRY(Shutdown, lineShutdown)

#undef TLRN_TAPI_ENTRY

}  // namespace

long PackagerLineInitializeEx(void* line_app, void* instance, void* callback, const char* app_name,
                              DWORD* device_count, DWORD* api_version, void* parameters) {
  const InitializeEx function = entry_lineInitializeExA();
  return function == nullptr ? kOperationUnavailable
                             : function(line_app, instance, callback, app_name, device_count, api_version, parameters);
}

long PackagerLineNegotiateApiVersion(void* line_app, DWORD device, DWORD low, DWORD high, DWORD* version,
                                     void* extension_id) {
  const NegotiateVersion function = entry_lineNegotiateAPIVersion();
  return function == nullptr ? kOperationUnavailable : function(line_app, device, low, high, version, extension_id);
}

long PackagerLineGetDevCaps(void* line_app, DWORD device, DWORD api_version, DWORD extension_version, void* caps) {
  const GetDevCaps function = entry_lineGetDevCapsA();
  return function == nullptr ? kOperationUnavailable : function(line_app, device, api_version, extension_version, caps);
}

void PackagerLineShutdown(void* line_app) {
  if (const Shutdown function = entry_lineShutdown(); function != nullptr) function(line_app);
}

}  // namespace tellarion
