// Mail through Simple MAPI and the telephony look-ups: whether a client is named decides, a
// message that could not be handed over is never answered as sent, and missing telephony gives
// the panel its fall-back answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "tellarion/mail.h"
#include "tellarion/packager.h"
#include "win/module.h"
#include "test_paths.h"
#include "win/registry.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows Messaging Subsystem";

// Creates the key when it is missing and leaves it in place. A failed ASSERT returns from this
// helper only, so the calling test goes on.
void set_mapi_value(const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The length of a REG_SZ value counts the terminating zero, hence the + 1.
  ASSERT_EQ(RegSetValueExA(key, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(MailTest, OnlyTheTextOneInTheRegistryNamesAClient) {
  // This has to run before the loop, because set_mapi_value creates the key and nothing here
  // removes it.
  EXPECT_FALSE(tellarion::CMail::IsMapiAvailable());  // no key
  struct Case {
    const char* value;
    bool available;
  };
  // "11" shows that the whole text is compared and not just its first character.
  for (const Case& c : {Case{"0", false}, Case{"yes", false}, Case{"11", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.value);
    set_mapi_value(c.value);
    EXPECT_EQ(tellarion::CMail::IsMapiAvailable(), c.available);
  }
}

TEST(MailTest, WithoutAClientNothingIsSentAndTheAnswerSaysSo) {
  // Written explicitly because the test above leaves the value at "1".
  set_mapi_value("0");
  tellarion::CMail mail;
  EXPECT_FALSE(mail.LoadMapi());
  EXPECT_EQ(mail.SendWithFile("C:\\show.exe", "show.exe", nullptr, nullptr, nullptr, nullptr, true),
            static_cast<HRESULT>(tellarion::kPackageMailUnavailable));
}

TEST(MailTest, OutboxMessageCarriesThePackageByteForByte) {
  const std::filesystem::path folder = norv::test::fresh_dir("mail");
  const std::filesystem::path outbox = folder / "outbox";
  std::filesystem::create_directories(outbox);
  std::string bytes;
  // 131 is odd, so i * 131 runs through every remainder modulo 2048, and after the shift every
  // byte value occurs. Zeros and line-end bytes are therefore included, and a transfer that stops
  // at a zero or translates line ends would show.
  for (int i = 0; i < 70000; ++i) bytes += char((i * 131) >> 3);
  tellarion::test::WriteBytes(folder / "trip.exe", bytes);
  // The outbox variable takes a Windows path and has to be set before the message is sent.
  setenv("NORV_MAIL_OUTBOX", tellarion::test::WinPath(outbox).c_str(), 1);
  set_mapi_value("1");
  tellarion::CMail mail;
  ASSERT_EQ(mail.SendWithFile(tellarion::test::WinPath(folder / "trip.exe").c_str(), "trip.exe", nullptr, nullptr,
                              nullptr, nullptr, true),
            S_OK);
  std::vector<std::filesystem::path> messages;
  for (const auto& entry : std::filesystem::directory_iterator(outbox)) messages.push_back(entry.path());
  ASSERT_EQ(messages.size(), 1u);
  // Python's own mail parser reads the message back, so the check does not depend on the code that
  // wrote it. The script insists on one named attachment and writes its decoded bytes to the
  // second argument.
  const std::string script =
      "import email,sys\n"
      "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
      "parts=[p for p in m.walk() if p.get_filename()]\n"
      "assert len(parts)==1 and parts[0].get_filename()=='trip.exe'\n"
      "open(sys.argv[2],'wb').write(parts[0].get_payload(decode=True))\n";
  std::string output;
  // With -c, sys.argv[0] is "-c" itself, so the message is argv[1] and the output file argv[2].
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", script, messages[0].string(), (folder / "attached").string()},
                                 &output),
            0)
      << output;
  EXPECT_EQ(tellarion::test::ReadBytes(folder / "attached"), bytes);
}

TEST(MailTest, MapiResultsBecomeFailures) {
  // FAILED looks at the sign bit, which is clear in these small positive numbers; passed on
  // unconverted, they would read as success.
  for (unsigned long result : {1ul, 2ul, 26ul}) EXPECT_TRUE(FAILED(tellarion::MapiResultCode(result)));
}

}  // namespace

namespace {

TEST(TelephonyTest, MissingTelephonyAnswersOperationUnavailableEveryTime) {
  // The library alone is not enough to count as telephony: it must also export lineInitializeExA.
  // Where it does, the fall-back answers below cannot be expected.
  if (HMODULE library = LoadLibraryA("TAPI32.DLL");
      library != nullptr && GetProcAddress(library, "lineInitializeExA") != nullptr) {
    GTEST_SKIP() << "this system has telephony";
  }
  // The second round checks that a failed look-up gives the same answer when it is repeated.
  for (int call = 0; call < 2; ++call) {
    DWORD devices = 0, version = 0x00020000;
    EXPECT_EQ(tellarion::PackagerLineInitializeEx(nullptr, nullptr, nullptr, "Tellarion", &devices, &version, nullptr),
              static_cast<long>(0x80000049));
    EXPECT_EQ(tellarion::PackagerLineNegotiateApiVersion(nullptr, 0, 0x10003, 0x20000, &version, nullptr),
              static_cast<long>(0x80000049));
    EXPECT_EQ(tellarion::PackagerLineGetDevCaps(nullptr, 0, version, 0, nullptr), static_cast<long>(0x80000049));
    // There is no result to compare; the call only has to return when no line was ever
    // initialized.
    tellarion::PackagerLineShutdown(nullptr);
  }
}

}  // namespace
