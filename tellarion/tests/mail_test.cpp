// Mail through Simple MAPI and the telephony look-ups: whether a client is named decides, a
// message that could not be handed over is never answered as sent, and missing telephony gives
// the panel its fall-back answer.
#include <gtest/gtest.h>

#include <cstring>

#include "tellarion/mail.h"
#include "tellarion/packager.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows Messaging Subsystem";

void set_mapi_value(const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(MailTest, OnlyTheTextOneInTheRegistryNamesAClient) {
  EXPECT_FALSE(tellarion::CMail::IsMapiAvailable());  // no key
  struct Case {
    const char* value;
    bool available;
  };
  for (const Case& c : {Case{"0", false}, Case{"yes", false}, Case{"11", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.value);
    set_mapi_value(c.value);
    EXPECT_EQ(tellarion::CMail::IsMapiAvailable(), c.available);
  }
}

TEST(MailTest, WithoutAClientNothingIsSentAndTheAnswerSaysSo) {
  set_mapi_value("0");
  tellarion::CMail mail;
  EXPECT_FALSE(mail.LoadMapi());
  EXPECT_EQ(mail.SendWithFile("C:\\show.exe", "show.exe", nullptr, nullptr, nullptr, nullptr, true),
            static_cast<HRESULT>(tellarion::kPackageMailUnavailable));
}

TEST(MailTest, IncompleteMapiLibrarySendsNothingAndTheAnswerSaysSo) {
  HMODULE library = LoadLibraryA("MAPI32.DLL");
  if (library != nullptr && GetProcAddress(library, "MAPISendMail") != nullptr)
    GTEST_SKIP() << "this system's Simple MAPI library is complete";
  set_mapi_value("1");
  tellarion::CMail mail;
  EXPECT_FALSE(mail.LoadMapi());
  EXPECT_EQ(mail.SendWithFile("C:\\show.exe", "show.exe", nullptr, nullptr, nullptr, nullptr, true),
            static_cast<HRESULT>(tellarion::kPackageMailUnavailable));
}

TEST(MailTest, MapiResultsBecomeFailures) {
  for (unsigned long result : {1ul, 2ul, 26ul}) EXPECT_TRUE(FAILED(tellarion::MapiResultCode(result)));
}

}  // namespace

namespace {

TEST(TelephonyTest, MissingTelephonyAnswersOperationUnavailableEveryTime) {
  if (HMODULE library = LoadLibraryA("TAPI32.DLL");
      library != nullptr && GetProcAddress(library, "lineInitializeExA") != nullptr) {
    GTEST_SKIP() << "this system has telephony";
  }
  for (int call = 0; call < 2; ++call) {
    DWORD devices = 0, version = 0x00020000;
    EXPECT_EQ(tellarion::PackagerLineInitializeEx(nullptr, nullptr, nullptr, "Tellarion", &devices, &version, nullptr),
              static_cast<long>(0x80000049));
    EXPECT_EQ(tellarion::PackagerLineNegotiateApiVersion(nullptr, 0, 0x10003, 0x20000, &version, nullptr),
              static_cast<long>(0x80000049));
    tellarion::PackagerLineGetDevCaps(nullptr, 0, version, 0, nullptr);  // nothing to call: no crash
    tellarion::PackagerLineShutdown(nullptr);
  }
}

}  // namespace
