// Simple MAPI: the module's presence follows the system's mark, the twelve calls are there, a
// message with attachments reaches the outbox intact (read back with Python's email parser) or
// the desktop's mail program as an argument list, and bad input is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/mapi.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets the "MAPI" value that the module's presence depends on, or deletes it when value is null.
// It returns void because ASSERT_EQ needs that; a failed assertion leaves this helper but not its
// caller.
void mark_installed(const char* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The byte count includes the closing zero, so "1" is stored as two bytes.
  if (value) RegSetValueExA(key, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(std::strlen(value) + 1));
  else RegDeleteValueA(key, "MAPI");
  RegCloseKey(key);
}

// Gives a test its own folder with an outbox, two files to attach and the installed mark. The
// environment and the registry value outlast a test, so TearDown clears what the tests set there.
class Mail : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("mail");
    fs::create_directory(folder_ / "outbox");
    setenv("NORV_MAIL_OUTBOX", to_windows_path(folder_ / "outbox").c_str(), 1);
    mark_installed("1");
    // Every byte value, so nothing of the attachment can be lost in its encoding.
    for (int i = 0; i < 3 * 256 + 1; ++i) show_.push_back(char(i & 0xFF));
    // show_ has 3 * 256 + 1 = 769 bytes, which is not a multiple of three, so a base64 form of it
    // must end in padding.
    std::ofstream(folder_ / "demo.tlv", std::ios::binary) << show_;
    // Written in binary so that the CR LF ending is part of what the attachment has to keep.
    std::ofstream(folder_ / "notes.txt", std::ios::binary) << "notes\r\n";
  }
  void TearDown() override {
    unsetenv("NORV_MAIL_OUTBOX");
    unsetenv("NORV_PROCESS_LOG");
    mark_installed(nullptr);
  }
  // Runs a whole session: logon, one message, logoff. The result is the logon's error if that
  // fails, otherwise that of MAPISendMail. At most two files may be asked for, since the array
  // below holds two.
  ULONG send(const std::string& subject, const std::string& to, ULONG files = 2, FLAGS flags = MAPI_DIALOG) {
    path_a_ = to_windows_path(folder_ / "demo.tlv");
    path_b_ = to_windows_path(folder_ / "notes.txt");
    // The descriptors hold bare pointers, so the paths live in members that outlast the call. The
    // first file is given a name of its own; the second has none and must go by the last part of
    // its path, notes.txt. Position -1 ties a file to no place in the text.
    MapiFileDesc attachments[2] = {{0, 0, ULONG(-1), path_a_.data(), name_.data(), nullptr},
                                   {0, 0, ULONG(-1), path_b_.data(), nullptr, nullptr}};
    std::string address = to;
    MapiRecipDesc recipient{0, MAPI_TO, address.data(), address.data(), 0, nullptr};
    std::string subject_text = subject, note = "Here is the show.\nEnjoy.";
    MapiMessage message{};
    message.lpszSubject = subject_text.data();
    message.lpszNoteText = note.data();
    // An empty address means a message without recipients; lpRecips is still set, but the count is
    // zero.
    message.nRecipCount = to.empty() ? 0 : 1;
    message.lpRecips = &recipient;
    message.nFileCount = files;
    message.lpFiles = attachments;
    LHANDLE session = 0;
    ULONG logon = MAPILogon(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &session);
    if (logon != SUCCESS_SUCCESS) return logon;
    ULONG result = MAPISendMail(session, 0, &message, flags, 0);
    EXPECT_EQ(MAPILogoff(session, 0, 0, 0), SUCCESS_SUCCESS);
    return result;
  }
  std::vector<fs::path> outbox() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder_ / "outbox")) files.push_back(entry.path());
    return files;
  }
  fs::path folder_;
  std::string show_, path_a_, path_b_, name_ = "Größe show.tlv";
};

TEST_F(Mail, TheModuleIsThereWhileTheSystemSaysSo) {
  // Loaded here in capitals and below in small letters: the module's name matches without case.
  HMODULE mapi = LoadLibraryA("MAPI32.DLL");
  ASSERT_NE(mapi, nullptr);
  for (const char* name : {"MAPILogon", "MAPILogoff", "MAPISendMail", "MAPISendDocuments", "MAPIFindNext",
                           "MAPIReadMail", "MAPISaveMail", "MAPIDeleteMail", "MAPIFreeBuffer", "MAPIAddress",
                           "MAPIDetails", "MAPIResolveName"})
    EXPECT_NE(GetProcAddress(mapi, name), nullptr) << name;
  FreeLibrary(mapi);
  // The cast gives both list elements the type const char*; a bare nullptr beside a string would
  // leave the list without a common type. Null stands for the value being absent, as opposed to
  // "0".
  for (const char* value : {"0", static_cast<const char*>(nullptr)}) {
    mark_installed(value);
    // Cleared first, so the code read afterwards must come from this load.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("mapi32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
}

TEST_F(Mail, TheOutboxMessageParsesWithItsAttachmentsIntact) {
  // The literal is split after \x9C because the D and e of "Demo" are hex digits and would be read
  // into the escape. The subject carries a line break and what looks like a header, which must
  // stay subject text.
  ASSERT_EQ(send("Show \xE2\x80\x9C" "Demo\xE2\x80\x9D\r\nBcc: victim@example.org", "SMTP:friend@example.org"),
            SUCCESS_SUCCESS);
  auto files = outbox();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".eml");
  fs::path saved = folder_ / "attachment.bin";
  // Prints one fact a line for the comparison below and writes the first attachment, decoded, to
  // the second path.
  const std::string script =
      "import sys, email, email.policy\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
      "print(m['To']); print(repr(str(m['Subject']))); print(m['Bcc']); print(m.defects == [])\n"
      "print(m.get_body(('plain',)).get_content().replace('\\n', '|'))\n"
      "parts = list(m.iter_attachments())\n"
      "print(len(parts)); print(parts[0].get_filename()); print(parts[1].get_filename())\n"
      "open(sys.argv[2], 'wb').write(parts[0].get_content())\n"
      "print(parts[1].get_content() == b'notes\\r\\n')\n";
  std::string output;
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", script, files[0].string(), saved.string()}, &output), 0)
      << output;
  // The "SMTP:" prefix is gone from the address. repr shows the subject's line break as escapes,
  // and None for Bcc proves that no such header was made.
  EXPECT_EQ(output,
            "friend@example.org\n'Show \xE2\x80\x9C" "Demo\xE2\x80\x9D\\r\\nBcc: victim@example.org'\nNone\nTrue\n"
            "Here is the show.|Enjoy.\n2\nGröße show.tlv\nnotes.txt\nTrue\n");
  EXPECT_EQ(read_text(saved), show_);
}

TEST_F(Mail, WithoutAnOutboxTheMailProgramGetsAnArgumentList) {
  unsetenv("NORV_MAIL_OUTBOX");
  fs::path log = folder_ / "starts.log";
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  ASSERT_EQ(send("Demo; rm -rf ~", "friend@example.org", 1, 0), SUCCESS_SUCCESS);
  std::string line = read_text(log);
  // The log line is the program's path, then its arguments, with tabs between. The path's folder
  // may differ between systems, so just its last part is compared.
  auto tab = line.find('\t');
  ASSERT_NE(tab, std::string::npos);
  EXPECT_EQ(fs::path(line.substr(0, tab)).filename(), "xdg-email");
  // The subject stays one argument despite its spaces and semicolon. The attachment was given as a
  // Windows path and arrives as the host's path, and the recipient comes last.
  EXPECT_EQ(line.substr(tab), "\t--subject\tDemo; rm -rf ~\t--body\tHere is the show.\\nEnjoy.\t--attach\t" +
                                  (folder_ / "demo.tlv").string() + "\tfriend@example.org\n");
  EXPECT_TRUE(outbox().empty());
}

TEST_F(Mail, BadInputIsRefused) {
  // Refused are an address starting with a dash, which a program could take for an option, one
  // with a line break, and one wrapped in a display name.
  EXPECT_EQ(send("x", "-oProxyCommand=evil"), MAPI_E_INVALID_RECIPS);
  EXPECT_EQ(send("x", "a@example.org\r\nBcc: b@example.org"), MAPI_E_INVALID_RECIPS);
  EXPECT_EQ(send("x", "Friend <a@example.org>"), MAPI_E_INVALID_RECIPS);
  // With the second of two attachments gone the whole message is refused, and the outbox check
  // below shows that no part of it was left there.
  fs::remove(folder_ / "notes.txt");
  EXPECT_EQ(send("x", "a@example.org"), MAPI_E_ATTACHMENT_NOT_FOUND);
  EXPECT_TRUE(outbox().empty());
  // No logon gave out 12345. The message is null as well, but the session error is the one
  // reported.
  EXPECT_EQ(MAPISendMail(12345, 0, nullptr, 0, 0), MAPI_E_INVALID_SESSION);
  EXPECT_EQ(MAPILogoff(12345, 0, 0, 0), MAPI_E_INVALID_SESSION);

  // With a valid session the reading calls still find nothing, and the null pointer passed to
  // MAPIReadMail stays null.
  LHANDLE session = 0;
  ASSERT_EQ(MAPILogon(0, nullptr, nullptr, 0, 0, &session), SUCCESS_SUCCESS);
  char id[64] = {};
  lpMapiMessage read = nullptr;
  EXPECT_EQ(MAPIFindNext(session, 0, nullptr, nullptr, 0, 0, id), MAPI_E_NO_MESSAGES);
  EXPECT_EQ(MAPIReadMail(session, 0, id, 0, 0, &read), MAPI_E_INVALID_MESSAGE);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(MAPIResolveName(session, 0, id, 0, 0, nullptr), MAPI_E_UNKNOWN_RECIPIENT);
  EXPECT_EQ(MAPIFreeBuffer(nullptr), SUCCESS_SUCCESS);
  EXPECT_EQ(MAPILogoff(session, 0, 0, 0), SUCCESS_SUCCESS);

  // Neither an outbox nor a mail program: no logon.
  unsetenv("NORV_MAIL_OUTBOX");
  // With this search path the mail program can't be found either.
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(MAPILogon(0, nullptr, nullptr, 0, 0, &session), MAPI_E_LOGIN_FAILURE);
}

}  // namespace
