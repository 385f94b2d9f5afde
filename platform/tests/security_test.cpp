// The process token (groups, privileges) and ExitWindowsEx, which asks the windows and records
// the request without touching the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "norv/restart.h"
#include "user_test_support.h"
#include "win/process.h"
#include "win/security.h"
#include "win/shutdown.h"

namespace {

// The administrators check as the installer makes it: the token's groups against S-1-5-32-544.
bool token_has_administrators() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  // The first call passes no buffer, so it must fail with ERROR_INSUFFICIENT_BUFFER and leave the
  // number of bytes needed in size. The vector is then made exactly that long for the second call.
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(size);
  EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
  CloseHandle(token);
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // The count of 2 makes only the first two sub-authorities part of the SID, the built-in domain
  // (32) and the administrators alias (544). The six zeros after them are unused places.
  EXPECT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &administrators));
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  const SID_AND_ATTRIBUTES* entries = groups->Groups;
  bool found = false;
  // The SIDs are compared by content through EqualSid, because the entries hold pointers and equal
  // SIDs may sit at different addresses.
  for (DWORD i = 0; i < groups->GroupCount; ++i) found = found || EqualSid(entries[i].Sid, administrators);
  FreeSid(administrators);
  return found;
}

// All cases run in one process, so the setting has to take effect each time and can't be
// remembered from the first query. Unset counts as administrator, and "no" is matched without
// regard to case.
TEST(Token, AdministratorsMembershipFollowsTheSetting) {
  struct Case {
    const char* value;
    bool administrator;
  };
  const Case cases[] = {{nullptr, true}, {"yes", true}, {"no", false}, {"NO", false}, {"0", false}, {"1", true}};
  for (const Case& c : cases) {
    if (c.value) setenv("NORV_ADMIN", c.value, 1);
    else unsetenv("NORV_ADMIN");
    EXPECT_EQ(token_has_administrators(), c.administrator) << (c.value ? c.value : "unset");
  }
  // The environment belongs to the whole process, so the variable is removed for the tests that
  // run after this one.
  unsetenv("NORV_ADMIN");
}

// Two handles are opened with one right each, and each is then used for what only the other may
// do. The remaining cases cover a foreign process, a handle of another kind and a missing request.
TEST(Token, HandlesGiveOnlyTheAccessAskedFor) {
  HANDLE query = nullptr, adjust = nullptr, other = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &query));
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &adjust));
  // One entry: the LUID with low part 19, which PrivilegesByName below expects for
  // SE_SHUTDOWN_NAME.
  TOKEN_PRIVILEGES wanted{1, {{{19, 0}, SE_PRIVILEGE_ENABLED}}};
  DWORD size = 0;
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;
  };
  // The calls are stored as lambdas so that each runs inside the loop, after the last error has
  // been reset.
  const Case cases[] = {
      {"adjusting through a query handle",
       [&] { return AdjustTokenPrivileges(query, FALSE, &wanted, 0, nullptr, nullptr); }, ERROR_ACCESS_DENIED},
      {"querying through an adjusting handle", [&] { return GetTokenInformation(adjust, TokenGroups, nullptr, 0, &size); },
       ERROR_ACCESS_DENIED},
      {"another process's token",
       [&] { return OpenProcessToken(reinterpret_cast<HANDLE>(0x1234), TOKEN_QUERY, &other); }, ERROR_ACCESS_DENIED},
      {"a handle that is no token",
       [&] { return GetTokenInformation(GetCurrentProcess(), TokenGroups, nullptr, 0, &size); }, ERROR_INVALID_HANDLE},
      {"nothing to adjust", [&] { return AdjustTokenPrivileges(adjust, FALSE, nullptr, 0, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Three cases in a row expect ERROR_ACCESS_DENIED. Without the reset, a call that failed
    // without setting an error would pass on the code its predecessor left.
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  CloseHandle(query);
  CloseHandle(adjust);
}

// Privilege names are matched without regard to case, and a lookup on another machine is refused
// with ERROR_INVALID_PARAMETER.
TEST(Token, PrivilegesByName) {
  struct Case {
    const char* system;
    const char* name;
    BOOL found;
    DWORD luid_or_error;
  };
  const Case cases[] = {
      {nullptr, SE_SHUTDOWN_NAME, TRUE, 19},
      {"", "seshutdownprivilege", TRUE, 19},
      {nullptr, "SeDebugPrivilege", TRUE, 20},
      {nullptr, "SeNoSuchPrivilege", FALSE, ERROR_NO_SUCH_PRIVILEGE},
      {"\\\\OTHER", SE_SHUTDOWN_NAME, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    LUID luid{0, 0};
    EXPECT_EQ(LookupPrivilegeValueA(c.system, c.name, &luid), c.found) << c.name;
    // The last column has two meanings: the LUID's low part when the name is found, otherwise the
    // expected last error.
    EXPECT_EQ(c.found ? luid.LowPart : GetLastError(), c.luid_or_error) << c.name;
  }
}

// The enabled state of one privilege as the token reports it (0 when not held).
DWORD privilege_state(DWORD luid) {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<BYTE> buffer(4096);
  DWORD size = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), DWORD(buffer.size()), &size));
  CloseHandle(token);
  const auto* list = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  const LUID_AND_ATTRIBUTES* entries = list->Privileges;
  // The top bit is added to a found entry to tell "held but disabled" from "not held". A held
  // privilege with attributes 0 gives 0x80000000, while a missing one gives 0.
  for (DWORD i = 0; i < list->PrivilegeCount; ++i)
    if (entries[i].Luid.LowPart == luid) return entries[i].Attributes | 0x80000000u;
  return 0;
}

TEST(Token, AdjustingReportsThePrivilegesNotHeldAndTheEarlierState) {
  setenv("NORV_ADMIN", "no", 1);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  // TOKEN_PRIVILEGES declares room for one entry, so this struct repeats its layout with two. The
  // count must stay first and the entries directly behind it, because the cast below relies on
  // that.
  struct {
    DWORD count;
    LUID_AND_ATTRIBUTES entries[2];
  } wanted{2, {{{19, 0}, SE_PRIVILEGE_ENABLED}, {{20, 0}, SE_PRIVILEGE_ENABLED}}};  // shutdown, debug
  auto* request = reinterpret_cast<TOKEN_PRIVILEGES*>(&wanted);

  // Too small a buffer for the earlier state: nothing changes.
  TOKEN_PRIVILEGES small{};
  DWORD needed = 0;
  // Four bytes hold only the count. The 16 needed are 4 for the count plus one entry of 12 (8 for
  // the LUID, 4 for the attributes). Two privileges are requested, but only number 19 would
  // change, so room for one is enough.
  EXPECT_FALSE(AdjustTokenPrivileges(token, FALSE, request, 4, &small, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, 16u);
  EXPECT_EQ(privilege_state(19), 0x80000000u);

  // A user who is no administrator holds the shutdown privilege, not the debug privilege.
  TOKEN_PRIVILEGES earlier{};
  // The call succeeds even though one of the two privileges is not held. Only the last error tells
  // a partial result from a full one, so it must be read after success too. The earlier state
  // lists just the changed entry, with its former attributes 0.
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, request, sizeof earlier, &earlier, &needed));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ALL_ASSIGNED);
  EXPECT_EQ(earlier.PrivilegeCount, 1u);
  EXPECT_EQ(earlier.Privileges[0].Luid.LowPart, 19u);
  EXPECT_EQ(earlier.Privileges[0].Attributes, 0u);
  EXPECT_EQ(privilege_state(19), 0x80000000u | SE_PRIVILEGE_ENABLED);
  EXPECT_EQ(privilege_state(20), 0u);

  // Enabling it again changes nothing; disabling all turns it off.
  wanted.count = 1;
  // With count 1 the request covers only privilege 19, which is already enabled. Nothing is left
  // out and nothing changes, hence ERROR_SUCCESS and an empty earlier state.
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, request, sizeof earlier, &earlier, &needed));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(earlier.PrivilegeCount, 0u);
  // With TRUE as second argument no request is needed, so null is accepted here, whereas
  // HandlesGiveOnlyTheAccessAskedFor expects null with FALSE to fail.
  ASSERT_TRUE(AdjustTokenPrivileges(token, TRUE, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(privilege_state(19), 0x80000000u);
  EXPECT_EQ(privilege_state(23), 0x80000000u | SE_PRIVILEGE_ENABLED_BY_DEFAULT);  // on by default, off now
  CloseHandle(token);
  unsetenv("NORV_ADMIN");
}

// Looks the privilege up by name and sets its attributes to enabled or 0. The change stays in the
// process's token after the handle is closed, so each test sets the state it needs. It returns
// void because the ASSERT macros need that, and a failed one leaves only this helper.
void set_shutdown_privilege(bool on) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  TOKEN_PRIVILEGES wanted{1, {{{0, 0}, on ? SE_PRIVILEGE_ENABLED : 0u}}};
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &wanted.Privileges[0].Luid));
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &wanted, 0, nullptr, nullptr));
  CloseHandle(token);
}

// Gives each test two popup windows and an empty message log. The handlers are cleared after the
// windows are destroyed, so no entry for an old window handle reaches the next test.
class ExitWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    user_test::received().clear();
    first_ = user_test::make_popup(0, 0, 50, 50);
    second_ = user_test::make_popup(60, 0, 50, 50);
  }
  void TearDown() override {
    DestroyWindow(first_);
    DestroyWindow(second_);
    user_test::handlers().clear();
  }
  HWND first_ = nullptr;
  HWND second_ = nullptr;
};

TEST_F(ExitWindows, ARestartNeedsTheShutdownPrivilegeAndIsOnlyRecorded) {
  set_shutdown_privilege(false);
  // EWX_FORCE is among the flags to show that forcing does not get round the privilege check.
  for (UINT flags : {EWX_REBOOT, EWX_SHUTDOWN, EWX_POWEROFF | EWX_FORCE}) {
    EXPECT_FALSE(ExitWindowsEx(flags, 0)) << flags;
    EXPECT_EQ(GetLastError(), ERROR_PRIVILEGE_NOT_HELD) << flags;
  }
  // An empty list shows that the privilege is checked before any window is asked.
  EXPECT_TRUE(user_test::messages_of(first_, WM_QUERYENDSESSION).empty());
  // The record grows over the life of the process, so the tests compare with the count taken here
  // and not with fixed numbers.
  const std::size_t recorded = norv::restart::recorded_exit_requests().size();

  set_shutdown_privilege(true);
  ASSERT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  for (HWND window : {first_, second_}) {
    ASSERT_EQ(user_test::messages_of(window, WM_QUERYENDSESSION).size(), 1u);
    const auto ends = user_test::messages_of(window, WM_ENDSESSION);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].wparam, WPARAM(TRUE));
    EXPECT_EQ(ends[0].lparam, 0);
  }
  ASSERT_TRUE(ExitWindowsEx(EWX_LOGOFF | EWX_FORCE, 0));
  EXPECT_EQ(user_test::messages_of(first_, WM_QUERYENDSESSION).size(), 1u);  // forced: not asked
  EXPECT_EQ(user_test::messages_of(first_, WM_ENDSESSION).back().lparam, ENDSESSION_LOGOFF);
  const auto requests = norv::restart::recorded_exit_requests();
  ASSERT_EQ(requests.size(), recorded + 2);
  EXPECT_EQ(requests[recorded].flags, EWX_REBOOT);
  EXPECT_EQ(requests[recorded + 1].flags, EWX_LOGOFF | EWX_FORCE);
  // The recorded program must contain the test binary's name, so renaming the binary breaks this
  // line.
  EXPECT_NE(requests[recorded].program.find("platform_security_test"), std::string::npos);
}

TEST_F(ExitWindows, AWindowThatRefusesCancelsTheSessionEnd) {
  set_shutdown_privilege(true);
  // Only second_ gets its own answer: FALSE to the query, and the default procedure for everything
  // else.
  user_test::handlers()[second_] = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    return message == WM_QUERYENDSESSION ? FALSE : DefWindowProcA(hwnd, message, wparam, lparam);
  };
  const std::size_t recorded = norv::restart::recorded_exit_requests().size();
  // The call reports success although a window refuses. The cancellation shows only in
  // WM_ENDSESSION with FALSE and in the unchanged record.
  EXPECT_TRUE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  EXPECT_EQ(user_test::messages_of(second_, WM_QUERYENDSESSION).size(), 1u);
  // Each window asked before the refusal (the refusing one too) hears that the session goes on.
  for (HWND window : {first_, second_}) {
    const auto ends = user_test::messages_of(window, WM_ENDSESSION);
    // The order in which windows are asked is left open. If first_ was asked it has one query and
    // one end message, otherwise none of either.
    ASSERT_EQ(ends.size(), user_test::messages_of(window, WM_QUERYENDSESSION).size());
    for (const auto& end : ends) EXPECT_EQ(end.wparam, WPARAM(FALSE));
  }
  EXPECT_EQ(norv::restart::recorded_exit_requests().size(), recorded);
}

}  // namespace
