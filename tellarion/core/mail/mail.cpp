#include "tellarion/mail.h"

#include <vector>

#include "tellarion/packager.h"
#include "tellarion/program_base.h"
#include "win/module.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sysinfo.h"

namespace tellarion {

namespace {

// The Simple MAPI records as the mail program reads them.
struct MapiRecipient {
  unsigned long reserved;
  unsigned long recipient_class;  // 1: to
  char* name;
  char* address;
  unsigned long entry_id_size;
  void* entry_id;
};
struct MapiFile {
  unsigned long reserved;
  unsigned long flags;
  unsigned long position;  // -1: not placed in the text
  char* path;
  char* file_name;
  void* file_type;
};
struct MapiMessage {
  unsigned long reserved;
  char* subject;
  char* note_text;
  char* message_type;
  char* date_received;
  char* conversation_id;
  unsigned long flags;
  MapiRecipient* originator;
  unsigned long recipient_count;
  MapiRecipient* recipients;
  unsigned long file_count;
  MapiFile* files;
};

using LogonFunction = unsigned long (*)(ULONG_PTR, char*, char*, unsigned long, unsigned long, ULONG_PTR*);
using LogoffFunction = unsigned long (*)(ULONG_PTR, ULONG_PTR, unsigned long, unsigned long);
using SendFunction = unsigned long (*)(ULONG_PTR, ULONG_PTR, MapiMessage*, unsigned long, unsigned long);

constexpr const char* kEntryNames[12] = {"MAPILogon",      "MAPILogoff",     "MAPISendMail",  "MAPISendDocuments",
                                         "MAPIFindNext",   "MAPIReadMail",   "MAPISaveMail",  "MAPIDeleteMail",
                                         "MAPIFreeBuffer", "MAPIAddress",    "MAPIDetails",   "MAPIResolveName"};
constexpr unsigned long kLogonUi = 0x1;
constexpr unsigned long kDialog = 0x8;
constexpr unsigned long kRecipientTo = 1;
constexpr const char* kFunction = "CMail::SendWithFile";

char* text(const char* value) { return const_cast<char*>(value); }

}  // namespace

HRESULT MapiResultCode(unsigned long mapi_result) {
  // A failure for the caller; the reports take the Simple MAPI result itself.
  return static_cast<HRESULT>(0x80040000u | (mapi_result & 0xFFFFu));
}

CMail::~CMail() {
  if (library_ != nullptr) FreeLibrary(library_);
}

bool CMail::IsMapiAvailable() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  if (info.dwMajorVersion < 3 || (info.dwMajorVersion == 3 && info.dwMinorVersion <= 51))
    return GetProfileIntA("Mail", "MAPI", 0) != 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  char value[8] = {};
  DWORD size = sizeof value - 1, type = 0;
  const bool set = RegQueryValueExA(key, "MAPI", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) == ERROR_SUCCESS &&
                   type == REG_SZ && std::string(value, size).c_str() == std::string("1");
  RegCloseKey(key);
  return set;
}

bool CMail::LoadMapi() {
  if (!IsMapiAvailable()) return false;
  if (library_ == nullptr) {
    const UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    library_ = LoadLibraryA("MAPI32.DLL");
    SetErrorMode(previous);
  }
  if (library_ == nullptr) return false;
  for (std::size_t i = 0; i < 12; ++i) {
    entries_[i] = GetProcAddress(library_, kEntryNames[i]);
    if (entries_[i] == nullptr) return false;
  }
  return true;
}

HRESULT CMail::SendWithFile(const char* path1, const char* name1, const char* path2, const char* name2,
                            const char* recipient, const char* note, bool show_dialog) {
  if (!IsMapiAvailable() || !LoadMapi()) return static_cast<HRESULT>(kPackageMailUnavailable);
  std::vector<MapiFile> files;
  if (path1 != nullptr && *path1 != '\0') {
    files.push_back({0, 0, 0xFFFFFFFFul, text(path1), text(name1), nullptr});
    if (path2 != nullptr && *path2 != '\0') files.push_back({0, 0, 0xFFFFFFFFul, text(path2), text(name2), nullptr});
  }
  MapiRecipient to{0, kRecipientTo, text(recipient), text(recipient), 0, nullptr};
  const bool has_recipient = recipient != nullptr && *recipient != '\0';
  MapiMessage message{};
  message.note_text = text(note != nullptr ? note : "\n");
  message.recipient_count = has_recipient ? 1 : 0;
  message.recipients = has_recipient ? &to : nullptr;
  message.file_count = static_cast<unsigned long>(files.size());
  message.files = files.empty() ? nullptr : files.data();

  const auto report = [](unsigned long result) {
    if (ProgramBase* program = ProgramBase::Instance(); program != nullptr)
      program->ReportError(static_cast<HRESULT>(result), kFunction, "cmail", 0, nullptr, true, false, true);
    return MapiResultCode(result);
  };
  ULONG_PTR session = 0;
  const unsigned long logon = reinterpret_cast<LogonFunction>(entries_[0])(0, nullptr, nullptr, kLogonUi, 0, &session);
  if (logon != 0) return report(logon);
  const unsigned long sent =
      reinterpret_cast<SendFunction>(entries_[2])(session, 0, &message, show_dialog ? kDialog : 0, 0);
  reinterpret_cast<LogoffFunction>(entries_[1])(session, 0, 0, 0);
  return sent == 0 ? S_OK : report(sent);
}

}  // namespace tellarion
