// The service control manager's interrogation and the system's message texts.
#include <gtest/gtest.h>

#include <cstring>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/message.h"
#include "win/registry.h"
#include "win/service.h"

namespace {

// Prepares services as plain registry keys and asks the service calls about them, then checks
// system message texts separately. A service's state follows from its Start value alone: 0 to 2
// count as running, 3 and 4 as stopped. The keys must therefore exist before the services are
// opened.
void MakeService(const char* name, DWORD start) {
  HKEY key = nullptr;
  const std::string path = std::string("System\\CurrentControlSet\\Services\\") + name;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
  RegSetValueExA(key, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&start), sizeof start);
  RegCloseKey(key);
}

TEST(ServiceControl, ServicesTheSystemStartsRun) {
  for (DWORD start : {0u, 1u, 2u, 3u, 4u}) MakeService(("svc" + std::to_string(start)).c_str(), start);
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  ASSERT_NE(manager, nullptr);
  for (DWORD start : {0u, 1u, 2u, 3u, 4u}) {
    SC_HANDLE service = OpenServiceA(manager, ("svc" + std::to_string(start)).c_str(), SERVICE_INTERROGATE);
    ASSERT_NE(service, nullptr) << start;
    SERVICE_STATUS status{};
    const BOOL runs = ControlService(service, SERVICE_CONTROL_INTERROGATE, &status);
    EXPECT_EQ(runs != FALSE, start <= 2) << start;
    // The status must be filled in even when the call fails: for Start 3 it returns FALSE with
    // ERROR_SERVICE_NOT_ACTIVE and still reports SERVICE_STOPPED.
    EXPECT_EQ(status.dwCurrentState, start <= 2 ? SERVICE_RUNNING : SERVICE_STOPPED) << start;
    if (!runs) {
      EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
    }
    EXPECT_TRUE(CloseServiceHandle(service));
  }
  EXPECT_EQ(OpenServiceA(manager, "nosuchservice", SERVICE_INTERROGATE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  // A manager on another machine is refused, so no handle needs closing here.
  EXPECT_EQ(OpenSCManagerA("\\\\other", nullptr, SC_MANAGER_CONNECT), nullptr);
  EXPECT_TRUE(CloseServiceHandle(manager));
}

TEST(FormatMessage, SystemTextsEndInALineBreak) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED,
                                0, text, sizeof text, nullptr);
  EXPECT_EQ(std::string(text, length), "Access is denied.\r\n");
  // A code without a text gives length 0 and error 317.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xBEEF, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), 317u);
  // The text has 17 characters plus the line break, 19 in all, so it can't fit into 10 bytes. The
  // call fails instead of cutting it short.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, text, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
