// Use counts of shared files, kept under HKEY_LOCAL_MACHINE as REG_DWORD values named by the
// file's full path: the system's count (share mode WinShared), the maker's count (NorvShared)
// and the maker's per-component counts (NorvSharedComponent), one subkey per component key.
// A file may be deleted only when all three stores report it free.
#pragma once

#include <string>

namespace setup {

inline constexpr char kSystemCountsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
inline constexpr char kMakerCountsKey[] = "Software\\Norv\\SharedDlls";
inline constexpr char kComponentCountsKey[] = "Software\\Norv\\SharedComponents";

// The store a file's use count is kept in.
enum class CountStore { none, system, maker, component };

// Raises a count by one, creating it with 1 when missing (and its key, which on a Windows system
// always holds the system's counts). True when stored.
bool RaiseSystemCount(const std::string& path);
bool RaiseMakerCount(const std::string& path);
bool RaiseComponentCount(const std::string& path, const std::string& component);

// Takes back one raise of the count named `path` in `store` (`component`: the component
// store's key), as an install that is cancelled does: a count above 1 is lowered, a count of 1
// deleted, whatever the store (the system store's floor of 1 is for releases by uninstalls, not
// for a raise that never should have been). A missing count is left alone.
void TakeBackRaise(CountStore store, const std::string& path, const std::string& component = {});

// Release: true when the store no longer counts the file (free), false while it is in use.
// A missing value, or a store whose key is missing, counts as free; a key that is there but
// cannot be opened keeps the file in use (the component store: free).
// The system count never falls below 1: a count of 1 stays and reports in use.
bool ReleaseSystemCount(const std::string& path);
// The maker's count: a count of 1 is deleted and reports free.
bool ReleaseMakerCount(const std::string& path);
// The first component subkey, in enumeration order, that counts the file is released like the
// maker's count; a failed store or delete reports free.
bool ReleaseComponentCount(const std::string& path);

// Releases `path` in the order system, maker, component, stopping at the first store that keeps
// it in use; true when all three report it free.
bool ReleasePath(const std::string& path);

}  // namespace setup
