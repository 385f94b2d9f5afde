// Telephony: TAPI32 is absent until a test installs lines, which then answer their capabilities.
#include <gtest/gtest.h>

#include <string>

#include "norv/tapi_test.h"
#include "win/kernel.h"
#include "win/module.h"
#include "win/tapi.h"

namespace {

// Walks an application's path through telephony: load the library, initialise, agree on a version,
// read the lines' capabilities, shut down. The handle from lineInitializeExA and the negotiated
// version feed the later calls. Installed test lines are shared state, so the second test removes
// them at its end; otherwise TAPI32 would load in the first.
TEST(Telephony, AbsentWithoutLines) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("TAPI32.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Telephony, TestLinesAnswerTheirCapabilities) {
  // Lines are numbered by their place in this list: the modem is device 0, ISDN is device 1, and 2
  // is the first bad id.
  norv::tapi::install_test_lines({{"Fake Modem", 56000}, {"Fake ISDN", 128000}});
  HMODULE tapi = LoadLibraryA("tapi32.dll");
  ASSERT_NE(tapi, nullptr);
  for (const char* name : {"lineInitializeExA", "lineNegotiateAPIVersion", "lineGetDevCapsA", "lineShutdown"})
    EXPECT_NE(GetProcAddress(tapi, name), nullptr) << name;

  HLINEAPP app = nullptr;
  DWORD devices = 0, version = 0x20000;
  LINEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof params;
  params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
  ASSERT_EQ(lineInitializeExA(&app, nullptr, nullptr, "Tellarion   ", &devices, &version, &params), 0);
  EXPECT_EQ(devices, 2u);
  DWORD negotiated = 0;
  LINEEXTENSIONID extension{};
  ASSERT_EQ(lineNegotiateAPIVersion(app, 1, 0x10000, 0x20000, &negotiated, &extension), 0);
  EXPECT_EQ(negotiated, 0x20000u);
  EXPECT_EQ(lineNegotiateAPIVersion(app, 2, 0x10000, 0x20000, &negotiated, &extension), LINEERR_BADDEVICEID);
  // Device 0 exists, but the asked range lies wholly above the 0x20000 agreed on before.
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x30000, 0x30004, &negotiated, &extension),
            LINEERR_INCOMPATIBLEAPIVERSION);

  // The name is written behind the fixed structure, so room must follow caps directly; dwTotalSize
  // says how much of the record may be filled.
  struct {
    LINEDEVCAPS caps;
    char room[32];
  } record{};
  record.caps.dwTotalSize = sizeof(LINEDEVCAPS);
  ASSERT_EQ(lineGetDevCapsA(app, 0, negotiated, 0, &record.caps), 0);
  EXPECT_EQ(record.caps.dwMaxRate, 56000u);
  EXPECT_EQ(record.caps.dwLineNameSize, 0u);  // no room for the name: it is left out
  // "Fake Modem" takes 10 characters and its ending zero, which makes 11.
  EXPECT_EQ(record.caps.dwNeededSize, sizeof(LINEDEVCAPS) + 11);
  record.caps.dwTotalSize = sizeof record;
  ASSERT_EQ(lineGetDevCapsA(app, 1, negotiated, 0, &record.caps), 0);
  EXPECT_EQ(record.caps.dwMaxRate, 128000u);
  // The size counts the ending zero: 10 for "Fake ISDN", so 9 characters are compared.
  EXPECT_EQ(std::string(record.room, record.caps.dwLineNameSize - 1), "Fake ISDN");
  record.caps.dwTotalSize = 100;
  EXPECT_EQ(lineGetDevCapsA(app, 0, negotiated, 0, &record.caps), LINEERR_STRUCTURETOOSMALL);
  EXPECT_EQ(lineShutdown(app), 0);
  EXPECT_EQ(lineShutdown(app), LINEERR_INVALAPPHANDLE);
  FreeLibrary(tapi);
  norv::tapi::install_test_lines({});
  EXPECT_EQ(LoadLibraryA("TAPI32.DLL"), nullptr);
}

}  // namespace
