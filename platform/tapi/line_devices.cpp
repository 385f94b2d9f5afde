// TAPI32: line devices that only tests install; without them the module is absent.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "norv/builtin_modules.h"
#include "norv/tapi_test.h"
#include "win/tapi.h"

namespace norv::tapi {
namespace {

// The major version is in the high word and the minor in the low one: 1.0 to 2.0.
constexpr DWORD kLowestVersion = 0x00010000, kHighestVersion = 0x00020000;

// One lock guards all the fields. Application handles are plain numbers from next_app, which
// starts at 1 so that the first is not null and only counts up, so a closed handle is not soon
// mistaken for a new one.
struct Lines {
  std::mutex lock;
  std::vector<TestLine> lines;
  std::set<std::uintptr_t> apps;
  std::uintptr_t next_app = 1;
};
// Built on first use, so it is ready even for a call made while other static objects are being
// constructed.
Lines& state() {
  static Lines instance;
  return instance;
}

// Takes the lock itself, so it must not be called with the lock held: std::mutex cannot be locked
// twice by one thread.
bool installed() {
  std::lock_guard guard(state().lock);
  return !state().lines.empty();
}

// The caller must hold the lock.
bool known_app(HLINEAPP app) { return state().apps.contains(reinterpret_cast<std::uintptr_t>(app)); }

}  // namespace

// Replaces the whole list and leaves application handles valid; their device numbers then index
// the new list. An empty list makes installed() false.
void install_test_lines(std::vector<TestLine> lines) {
  std::lock_guard guard(state().lock);
  state().lines = std::move(lines);
}

}  // namespace norv::tapi

using namespace norv::tapi;

// The version goes both ways: the caller passes the highest it knows and gets back the one to use,
// so 0x00030000 comes back as 0x00020000. Each success hands out a new handle, to be given to
// lineShutdown.
LONG lineInitializeExA(LPHLINEAPP app, HINSTANCE, LINECALLBACK, LPCSTR, LPDWORD device_count, LPDWORD api_version,
                       LPLINEINITIALIZEEXPARAMS params) {
  if (app == nullptr || device_count == nullptr || api_version == nullptr) return LINEERR_INVALPOINTER;
  // Only the part before hEvent is required, so a caller may pass a structure without the later
  // fields.
  if (params && params->dwTotalSize < offsetof(LINEINITIALIZEEXPARAMS, hEvent)) return LINEERR_STRUCTURETOOSMALL;
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (*api_version < kLowestVersion) return LINEERR_INCOMPATIBLEAPIVERSION;
  *api_version = std::min(*api_version, kHighestVersion);
  std::uintptr_t handle = s.next_app++;
  s.apps.insert(handle);
  *app = reinterpret_cast<HLINEAPP>(handle);
  *device_count = DWORD(s.lines.size());
  if (params) params->dwNeededSize = params->dwUsedSize = DWORD(sizeof(LINEINITIALIZEEXPARAMS));
  return 0;
}

LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low_version, DWORD high_version, LPDWORD api_version,
                             LPLINEEXTENSIONID extension) {
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (!known_app(app)) return LINEERR_INVALAPPHANDLE;
  if (device >= s.lines.size()) return LINEERR_BADDEVICEID;
  if (api_version == nullptr) return LINEERR_INVALPOINTER;
  // The caller's range must overlap the supported one. A range of 0x00010003 to 0x00030000 passes
  // and yields 0x00020000, the highest version both sides know.
  if (high_version < kLowestVersion || low_version > kHighestVersion || low_version > high_version)
    return LINEERR_INCOMPATIBLEAPIVERSION;
  *api_version = std::min(high_version, kHighestVersion);
  if (extension) *extension = {};
  return 0;
}

// Succeeds even when the name does not fit: the caller compares dwNeededSize with its dwTotalSize
// and calls again with a larger buffer.
LONG lineGetDevCapsA(HLINEAPP app, DWORD device, DWORD api_version, DWORD, LPLINEDEVCAPS caps) {
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (!known_app(app)) return LINEERR_INVALAPPHANDLE;
  if (device >= s.lines.size()) return LINEERR_BADDEVICEID;
  if (api_version < kLowestVersion || api_version > kHighestVersion) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (caps == nullptr) return LINEERR_INVALPOINTER;
  DWORD total = caps->dwTotalSize;
  if (total < sizeof(LINEDEVCAPS)) return LINEERR_STRUCTURETOOSMALL;
  const TestLine& line = s.lines[device];
  // Clearing starts after the first field, dwTotalSize, which is the caller's input and must
  // survive.
  std::memset(reinterpret_cast<std::uint8_t*>(caps) + sizeof(DWORD), 0, sizeof(LINEDEVCAPS) - sizeof(DWORD));
  // Includes the closing null: a name of 6 characters takes 7 bytes.
  DWORD name_size = DWORD(line.name.size() + 1);
  caps->dwNeededSize = DWORD(sizeof(LINEDEVCAPS)) + name_size;
  caps->dwUsedSize = DWORD(sizeof(LINEDEVCAPS));
  // Counts from 1, so device 0 has a nonzero permanent ID.
  caps->dwPermanentLineID = device + 1;
  caps->dwStringFormat = STRINGFORMAT_ASCII;
  caps->dwNumAddresses = 1;
  caps->dwMaxRate = line.max_rate;
  caps->dwMaxNumActiveCalls = 1;
  // If the name does not fit, its offset and size stay 0 from the clearing above and dwUsedSize
  // covers the fixed part alone.
  if (total >= caps->dwNeededSize) {
    // The name goes right after the fixed part, inside the size the caller gave.
    std::memcpy(reinterpret_cast<char*>(caps) + sizeof(LINEDEVCAPS), line.name.c_str(), name_size);
    caps->dwLineNameOffset = DWORD(sizeof(LINEDEVCAPS));
    caps->dwLineNameSize = name_size;
    caps->dwUsedSize = caps->dwNeededSize;
  }
  return 0;
}

// erase returns how many handles it removed, so a second shutdown of the same handle gives
// LINEERR_INVALAPPHANDLE.
LONG lineShutdown(HLINEAPP app) {
  auto& s = state();
  std::lock_guard guard(s.lock);
  return s.apps.erase(reinterpret_cast<std::uintptr_t>(app)) ? 0 : LINEERR_INVALAPPHANDLE;
}

namespace {

const norv::builtin::Exports tapi32_exports(
    "TAPI32", {{"lineInitializeExA", reinterpret_cast<FARPROC>(&lineInitializeExA)},
               {"lineNegotiateAPIVersion", reinterpret_cast<FARPROC>(&lineNegotiateAPIVersion)},
               {"lineGetDevCapsA", reinterpret_cast<FARPROC>(&lineGetDevCapsA)},
               {"lineShutdown", reinterpret_cast<FARPROC>(&lineShutdown)}});
// Hands over the function and not its result, because tests install and remove lines while the
// program runs.
const norv::builtin::Presence tapi32_presence("TAPI32", &norv::tapi::installed);

}  // namespace
