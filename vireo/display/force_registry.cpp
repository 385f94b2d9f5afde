/*
 * Changes the refresh rates of the display drivers and can undo that later from the registry
 * alone. Force walks the drivers below the display class key and, for each, writes the old rates
 * and the record of which keys existed as TempStash_ values before it sets a new rate. Restore
 * walks the same keys, and a missing stash value means that there is nothing to undo. No state is
 * held in the object, so a different CForceRegistry may do the restoring.
 */
#include "display/force_registry.h"

#include <string>

#include "base/diagnostics.h"
#include "base/registry_helpers.h"
#include "display/windows_identity.h"

namespace vireo {
namespace {

constexpr const char* kModule = "CForceRegistry";
constexpr const char* kRefreshRate = "RefreshRate";
constexpr const char* kPreviousRefresh = "TempStash_Previous_RefreshRate";
constexpr const char* kHadMode = "TempStash_Had_640,480";
constexpr const char* kNotSet = "(value not set)";
constexpr const char* kMode = "640,480";
constexpr const char* kDepths[] = {"8", "16"};

// Windows gives this error for a missing key as well as for a missing value, so both count as
// absent.
bool IsMissing(HRESULT hr) { return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }

// One driver's keys, below the display class key.
struct DriverKeys {
  // For a driver subkey "0000", base ends in "Display\0000" and Mode("16") in
  // "Display\0000\MODES\16\640,480".
  std::string base;
  std::string Key(const std::string& below) const { return below.empty() ? base : base + "\\" + below; }
  std::string Default() const { return Key("DEFAULT"); }
  std::string Modes() const { return Key("MODES"); }
  std::string Depth(const char* depth) const { return Modes() + "\\" + depth; }
  std::string Mode(const char* depth) const { return Depth(depth) + "\\" + kMode; }
};

HRESULT GetValue(const std::string& key, const char* name, std::string& value) {
  return RegGetString(HKEY_LOCAL_MACHINE, {key.c_str()}, name, value);
}
HRESULT SetValue(const std::string& key, const char* name, const std::string& value) {
  return RegSetString(HKEY_LOCAL_MACHINE, {key.c_str()}, name, value);
}
bool KeyExists(const std::string& key) { return RegKeyExists(HKEY_LOCAL_MACHINE, {key.c_str()}) == S_OK; }

// Copies "RefreshRate" of a key into its stash value ("(value not set)" when absent).
HRESULT StashRefresh(const std::string& key) {
  std::string value;
  const HRESULT hr = GetValue(key, kRefreshRate, value);
  if (IsMissing(hr)) {
    // The marker text keeps "there was no rate" apart from "nothing was stashed": the first makes
    // RestoreRefresh delete the rate, the second makes it leave the key alone.
    value = kNotSet;
  } else if (FAILED(hr)) {
    return hr;
  }
  return SetValue(key, kPreviousRefresh, value);
}

HRESULT ForceDriver(const DriverKeys& keys) {
  if (HRESULT hr = StashRefresh(keys.Default()); FAILED(hr)) return hr;
  for (const char* depth : kDepths) {
    const std::string hadDepth = std::string("TempStash_Had_") + depth;
    // Each existence test must come before the first write into the key it tests, because a write
    // creates the key. Tested later, the flag would read "1" and Restore would leave the made key
    // behind.
    if (HRESULT hr = SetValue(keys.Modes(), hadDepth.c_str(), KeyExists(keys.Depth(depth)) ? "1" : "0"); FAILED(hr))
      return hr;
    if (HRESULT hr = SetValue(keys.Depth(depth), kHadMode, KeyExists(keys.Mode(depth)) ? "1" : "0"); FAILED(hr))
      return hr;
    if (HRESULT hr = StashRefresh(keys.Mode(depth)); FAILED(hr)) return hr;
  }
  // Rates change only after the stashing for both depths has succeeded, so a failure up to here
  // leaves this driver's rates as they were.
  if (HRESULT hr = SetValue(keys.Default(), kRefreshRate, "0"); FAILED(hr)) return hr;
  if (HRESULT hr = SetValue(keys.Mode("16"), kRefreshRate, "60"); FAILED(hr)) return hr;
  return SetValue(keys.Mode("8"), kRefreshRate, "60");
}

void RestoreRefresh(const std::string& key) {
  std::string previous;
  if (FAILED(GetValue(key, kPreviousRefresh, previous))) return;
  if (previous == kNotSet)
    RegDeleteNamedValue(HKEY_LOCAL_MACHINE, {key.c_str()}, kRefreshRate);
  else
    SetValue(key, kRefreshRate, previous);
  RegDeleteNamedValue(HKEY_LOCAL_MACHINE, {key.c_str()}, kPreviousRefresh);
}

// Deletes `subkey` below `key` when the stash value `flag` of `flagKey` says it was made by Force.
void DeleteIfMade(const std::string& flagKey, const char* flag, const std::string& key, const char* subkey) {
  std::string had;
  if (FAILED(GetValue(flagKey, flag, had))) return;
  RegDeleteNamedValue(HKEY_LOCAL_MACHINE, {flagKey.c_str()}, flag);
  if (had == "0") RegDeleteSubkey(HKEY_LOCAL_MACHINE, {key.c_str()}, subkey);
}

void RestoreDriver(const DriverKeys& keys) {
  RestoreRefresh(keys.Default());
  // Works from the inner key outwards: the mode key's stash is read before that key may be
  // deleted, and the flag about the mode key lies in the depth key, which therefore goes last.
  for (const char* depth : kDepths) {
    RestoreRefresh(keys.Mode(depth));
    DeleteIfMade(keys.Depth(depth), kHadMode, keys.Depth(depth), kMode);
    const std::string hadDepth = std::string("TempStash_Had_") + depth;
    DeleteIfMade(keys.Modes(), hadDepth.c_str(), keys.Modes(), depth);
  }
}

template <class Visit>
HRESULT ForEachDriver(Visit visit) {
  return RegEnumSubkeys(HKEY_LOCAL_MACHINE, {kDisplayClassKey}, [&](const std::string& name, bool&) {
    return visit(DriverKeys{std::string(kDisplayClassKey) + "\\" + name});
  });
}

}  // namespace

HRESULT CForceRegistry::Force() {
  if (OnWindowsNT()) return S_OK;
  const HRESULT hr = ForEachDriver([](const DriverKeys& keys) { return ForceDriver(keys); });
  // A not-found answer passes as success, so a machine without the display class key is no error.
  return IsMissing(hr) ? S_OK : Report(hr, kModule, __LINE__);
}

HRESULT CForceRegistry::Restore() {
  if (OnWindowsNT()) return S_OK;
  ForEachDriver([](const DriverKeys& keys) {
    RestoreDriver(keys);
    return S_OK;
  });
  return S_OK;
}

}  // namespace vireo
