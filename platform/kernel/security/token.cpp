// The process token: the user's groups (Administrators by NORV_ADMIN) and the privileges that a
// user of that kind holds on a workstation, with the enabled state that AdjustTokenPrivileges
// keeps for the life of the process.
#include "kernel/security/token.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "core/handle_table.h"
#include "core/text_case.h"
#include "norv/settings.h"
#include "win/process.h"
#include "win/security.h"

namespace norv::platform::security {
namespace {

// Answers the token calls from a fixed privilege table, the administrator setting and one
// process-wide map of changed enabled states. A token object carries nothing but its access
// rights, so a change made through one handle shows through the others. Querying and adjusting
// first check those rights; privilege states are then read or changed under the shared mutex.
// Whether a privilege is held is worked out anew on each use, and one that is not held never
// counts as enabled, whatever the map says.
struct Privilege {
  const char* name;
  DWORD luid;
  bool administrators_only;
  bool enabled_by_default;
};

// Identifiers as Windows numbers them; which ones a user holds follows a workstation's policy.
constexpr Privilege kPrivileges[] = {
    {"SeCreateTokenPrivilege", 2, true, false},       {"SeAssignPrimaryTokenPrivilege", 3, true, false},
    {"SeLockMemoryPrivilege", 4, true, false},        {"SeIncreaseQuotaPrivilege", 5, true, false},
    {"SeMachineAccountPrivilege", 6, true, false},    {"SeTcbPrivilege", 7, true, false},
    {"SeSecurityPrivilege", 8, true, false},          {"SeTakeOwnershipPrivilege", 9, true, false},
    {"SeLoadDriverPrivilege", 10, true, false},       {"SeSystemProfilePrivilege", 11, true, false},
    {"SeSystemtimePrivilege", 12, true, false},       {"SeProfileSingleProcessPrivilege", 13, true, false},
    {"SeIncreaseBasePriorityPrivilege", 14, true, false}, {"SeCreatePagefilePrivilege", 15, true, false},
    {"SeCreatePermanentPrivilege", 16, true, false},  {"SeBackupPrivilege", 17, true, false},
    {"SeRestorePrivilege", 18, true, false},          {"SeShutdownPrivilege", 19, false, false},
    {"SeDebugPrivilege", 20, true, false},            {"SeAuditPrivilege", 21, true, false},
    {"SeSystemEnvironmentPrivilege", 22, true, false}, {"SeChangeNotifyPrivilege", 23, false, true},
    {"SeRemoteShutdownPrivilege", 24, true, false},   {"SeUndockPrivilege", 25, false, false},
};
// Held by nobody on a workstation, administrators included.
constexpr DWORD kNeverHeld[] = {2, 3, 4, 6, 7, 16, 21};

// The never-held list is checked first and beats administrator rights: identifier 7 is refused to
// everyone, 20 needs an administrator, and 19 is held by any user.
bool held(const Privilege& privilege) {
  if (std::find(std::begin(kNeverHeld), std::end(kNeverHeld), privilege.luid) != std::end(kNeverHeld)) return false;
  return !privilege.administrators_only || user_is_administrator();
}

// Returns a pointer into the static table, or null for an identifier outside it; a nonzero high
// part never matches.
const Privilege* find_by_luid(const LUID& luid) {
  for (const Privilege& p : kPrivileges)
    if (luid.HighPart == 0 && luid.LowPart == p.luid) return &p;
  return nullptr;
}

class TokenState {
 public:
  bool enabled(const Privilege& p) {
    std::lock_guard guard(lock_);
    return enabled_locked(p);
  }
  // The caller must already hold `lock()`. The mutex is not recursive, so code that holds it has
  // to use this instead of `enabled`.
  bool enabled_locked(const Privilege& p) const {
    auto it = changed_.find(p.luid);
    return held(p) && (it != changed_.end() ? it->second : p.enabled_by_default);
  }
  void set_locked(const Privilege& p, bool on) { changed_[p.luid] = on; }
  // Handed out so that a caller can keep several reads and writes together as one step.
  std::mutex& lock() { return lock_; }

 private:
  std::mutex lock_;
  // Holds only privileges that were switched at some time, by identifier; one without an entry has
  // its table default.
  std::map<DWORD, bool> changed_;
};

TokenState& token_state() {
  static TokenState state;
  return state;
}

class TokenObject final : public KernelObject {
 public:
  explicit TokenObject(DWORD access) : access(access) {}
  const char* kind() const override { return "token"; }
  const DWORD access;
};

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Null means the handle gave no token or the token lacks a needed right. Every bit in `needed`
// must be present, and only a lacking right sets the error here.
std::shared_ptr<TokenObject> token_of(HANDLE handle, DWORD needed) {
  auto token = handle_get<TokenObject>(handle);
  if (token && (token->access & needed) != needed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return token;
}

struct GroupSid {
  SID_IDENTIFIER_AUTHORITY authority;
  std::vector<DWORD> subs;
};

std::vector<GroupSid> token_groups() {
  std::vector<GroupSid> groups = {{SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID}},
                                  {SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}}};
  if (user_is_administrator())
    groups.push_back({SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}});
  return groups;
}

BOOL answer_groups(LPVOID information, DWORD length, LPDWORD return_length) {
  const std::vector<GroupSid> groups = token_groups();
  const std::size_t list_size = offsetof(TOKEN_GROUPS, Groups) + groups.size() * sizeof(SID_AND_ATTRIBUTES);
  std::size_t needed = list_size;
  // Each identifier takes 8 bytes plus 4 per sub-authority and is stored behind the list. For a
  // user who is no administrator that is 12 + 16 = 28 bytes; the administrators group adds 16.
  for (const GroupSid& g : groups) needed += 8 + 4 * g.subs.size();
  // The size is reported before the buffer is checked, so a first call with a null buffer can
  // learn how much to allocate.
  if (return_length) *return_length = DWORD(needed);
  if (information == nullptr || length < needed) return fail(ERROR_INSUFFICIENT_BUFFER);
  auto* bytes = static_cast<BYTE*>(information);
  auto* list = static_cast<TOKEN_GROUPS*>(information);
  list->GroupCount = DWORD(groups.size());
  SID_AND_ATTRIBUTES* entries = list->Groups;  // as many as the count says
  std::size_t at = list_size;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    BYTE* sid = bytes + at;
    sid[0] = 1;
    sid[1] = BYTE(groups[i].subs.size());
    std::memcpy(sid + 2, groups[i].authority.Value, 6);
    std::memcpy(sid + 8, groups[i].subs.data(), 4 * groups[i].subs.size());
    // The pointer leads into the caller's own buffer, so the list is valid only while that buffer
    // stays where it is.
    entries[i].Sid = sid;
    entries[i].Attributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    at += 8 + 4 * groups[i].subs.size();
  }
  return TRUE;
}

BOOL answer_privileges(LPVOID information, DWORD length, LPDWORD return_length) {
  TokenState& state = token_state();
  // Held across the whole listing, so that it shows one state and not half of a concurrent
  // adjustment.
  std::lock_guard guard(state.lock());
  std::vector<LUID_AND_ATTRIBUTES> list;
  for (const Privilege& p : kPrivileges) {
    if (!held(p)) continue;
    // The two bits are independent: a privilege that is on by default keeps the default bit after
    // it has been disabled.
    DWORD attributes = (p.enabled_by_default ? SE_PRIVILEGE_ENABLED_BY_DEFAULT : 0) |
                       (state.enabled_locked(p) ? SE_PRIVILEGE_ENABLED : 0);
    list.push_back({{p.luid, 0}, attributes});
  }
  const std::size_t needed = offsetof(TOKEN_PRIVILEGES, Privileges) + list.size() * sizeof(LUID_AND_ATTRIBUTES);
  if (return_length) *return_length = DWORD(needed);
  if (information == nullptr || length < needed) return fail(ERROR_INSUFFICIENT_BUFFER);
  auto* out = static_cast<TOKEN_PRIVILEGES*>(information);
  out->PrivilegeCount = DWORD(list.size());
  std::memcpy(out->Privileges, list.data(), list.size() * sizeof(LUID_AND_ATTRIBUTES));
  return TRUE;
}

}  // namespace

// Names must match the table exactly, case included, unlike in LookupPrivilegeValueA; an unknown
// name counts as not enabled.
bool privilege_enabled(std::string_view name) {
  for (const Privilege& p : kPrivileges)
    if (name == p.name) return token_state().enabled(p);
  return false;
}

bool user_is_administrator() {
  const std::string value = settings::get("ADMIN", "yes");
  // Only "no", "false" (in any case) and "0" deny membership; any other value grants it.
  return !equal_ignoring_case(value, "no") && value != "0" && !equal_ignoring_case(value, "false");
}

}  // namespace norv::platform::security

using namespace norv::platform;
using namespace norv::platform::security;

BOOL OpenProcessToken(HANDLE process, DWORD desired_access, HANDLE* token) {
  if (token == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // Compares handle values, so only the handle that GetCurrentProcess returns is accepted.
  if (process != GetCurrentProcess()) return fail(ERROR_ACCESS_DENIED);
  *token = handle_insert(std::make_shared<TokenObject>(desired_access));
  return TRUE;
}

BOOL LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid) {
  if (name == nullptr || luid == nullptr) return fail(ERROR_INVALID_PARAMETER);
  // Only the local system can be asked: null or an empty name.
  if (system != nullptr && *system != '\0') return fail(ERROR_INVALID_PARAMETER);
  for (const Privilege& p : kPrivileges) {
    if (!equal_ignoring_case(name, p.name)) continue;
    *luid = LUID{p.luid, 0};
    return TRUE;
  }
  return fail(ERROR_NO_SUCH_PRIVILEGE);
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disable_all, PTOKEN_PRIVILEGES new_state, DWORD buffer_length,
                           PTOKEN_PRIVILEGES previous, LPDWORD return_length) {
  if (!token_of(token, TOKEN_ADJUST_PRIVILEGES)) return FALSE;
  if (!disable_all && new_state == nullptr) return fail(ERROR_INVALID_PARAMETER);
  TokenState& state = token_state();
  std::lock_guard guard(state.lock());
  struct Change {
    const Privilege* privilege;
    bool on;
  };
  // Changes are gathered first and applied last, because the earlier state must be written out,
  // and may fail to fit, before anything is switched.
  std::vector<Change> changes;
  bool all_assigned = true;
  if (disable_all) {
    for (const Privilege& p : kPrivileges)
      if (held(p) && state.enabled_locked(p)) changes.push_back({&p, false});
  } else {
    const LUID_AND_ATTRIBUTES* asked = new_state->Privileges;  // as many as the count says
    for (DWORD i = 0; i < new_state->PrivilegeCount; ++i) {
      const Privilege* p = find_by_luid(asked[i].Luid);
      if (p == nullptr || !held(*p)) {
        // A privilege that is unknown or not held does not stop the call; the remaining ones are
        // still adjusted.
        all_assigned = false;
        continue;
      }
      const bool on = (asked[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
      // Requests that match the current state are dropped, so the list holds only real switches.
      if (on != state.enabled_locked(*p)) changes.push_back({p, on});
    }
  }
  if (previous != nullptr) {
    const std::size_t needed = offsetof(TOKEN_PRIVILEGES, Privileges) + changes.size() * sizeof(LUID_AND_ATTRIBUTES);
    if (return_length) *return_length = DWORD(needed);
    // Too small a buffer for the earlier state changes nothing.
    if (buffer_length < needed) return fail(ERROR_INSUFFICIENT_BUFFER);
    previous->PrivilegeCount = DWORD(changes.size());
    LUID_AND_ATTRIBUTES* earlier = previous->Privileges;
    // Since each change is a switch, the earlier state is its opposite: one now turned on is
    // written with attributes 0. Passing this list back as the new state undoes the call.
    for (std::size_t i = 0; i < changes.size(); ++i)
      earlier[i] = {{changes[i].privilege->luid, 0}, changes[i].on ? 0u : SE_PRIVILEGE_ENABLED};
  }
  for (const Change& change : changes) state.set_locked(*change.privilege, change.on);
  // The call returns TRUE even when some privileges were skipped, so a caller learns of that only
  // from the last error.
  SetLastError(all_assigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS information_class, LPVOID information, DWORD length,
                         LPDWORD return_length) {
  if (!token_of(token, TOKEN_QUERY)) return FALSE;
  switch (information_class) {
    case TokenGroups: return answer_groups(information, length, return_length);
    case TokenPrivileges: return answer_privileges(information, length, return_length);
  }
  return fail(ERROR_INVALID_PARAMETER);
}
