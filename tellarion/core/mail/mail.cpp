/*
 * Sends a message with up to two attached files through Simple MAPI, whose functions are fetched
 * from a library loaded at run time. SendWithFile fills the message structures on its own stack,
 * then logs on, sends and logs off in that order. A MAPI failure is reported with its plain result
 * and returned to the caller as an HRESULT.
 */
#include "tellarion/mail.h"

#include <vector>

#include "tellarion/packager.h"
#include "tellarion/program_base.h"
#include "win/mapi.h"

namespace tellarion {

using norv::foundation::MapiLibrary;

namespace {

using LogonFunction = decltype(&MAPILogon);
using LogoffFunction = decltype(&MAPILogoff);
using SendFunction = decltype(&MAPISendMail);

constexpr const char* kFunction = "CMail::SendWithFile";

char* text(const char* value) { return const_cast<char*>(value); }

}  // namespace

// Keeps the low 16 bits under a failure prefix: result 2 becomes 0x80040002. Zero would come out
// as a failure as well, so success must be sorted out before the call.
HRESULT MapiResultCode(unsigned long mapi_result) {
  // A failure for the caller; the reports take the Simple MAPI result itself.
  return static_cast<HRESULT>(0x80040000u | (mapi_result & 0xFFFFu));
}

bool CMail::IsMapiAvailable() { return MapiLibrary::IsInstalled(); }

bool CMail::LoadMapi() { return library_.Load(); }

HRESULT CMail::SendWithFile(const char* path1, const char* name1, const char* path2, const char* name2,
                            const char* recipient, const char* note, bool show_dialog) {
  if (!IsMapiAvailable() || !LoadMapi()) return static_cast<HRESULT>(kPackageMailUnavailable);
  std::vector<MapiFileDesc> files;
  if (path1 != nullptr && *path1 != '\0') {
    // Position 0xFFFFFFFF means the attachment has no place in the note text. A second file counts
    // only when there is a first.
    files.push_back({0, 0, 0xFFFFFFFFu, text(path1), text(name1), nullptr});
    if (path2 != nullptr && *path2 != '\0') files.push_back({0, 0, 0xFFFFFFFFu, text(path2), text(name2), nullptr});
  }
  MapiRecipDesc to{0, MAPI_TO, text(recipient), text(recipient), 0, nullptr};
  const bool has_recipient = recipient != nullptr && *recipient != '\0';
  MapiMessage message{};
  message.lpszNoteText = text(note != nullptr ? note : "\n");
  message.nRecipCount = has_recipient ? 1 : 0;
  message.lpRecips = has_recipient ? &to : nullptr;
  message.nFileCount = static_cast<ULONG>(files.size());
  // Taken after the last push_back, since growth of the vector moves its elements.
  message.lpFiles = files.empty() ? nullptr : files.data();

  const auto report = [](ULONG result) {
    if (ProgramBase* program = ProgramBase::Instance(); program != nullptr)
      program->ReportError(static_cast<HRESULT>(result), kFunction, "cmail", 0, nullptr, true, false, true);
    return MapiResultCode(result);
  };
  LHANDLE session = 0;
  const ULONG logon = library_.Get<LogonFunction>(MapiLibrary::kLogon)(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &session);
  if (logon != 0) return report(logon);
  const ULONG sent =
      library_.Get<SendFunction>(MapiLibrary::kSendMail)(session, 0, &message, show_dialog ? MAPI_DIALOG : 0, 0);
  // Logs off before the send result is looked at, so a failed send does not leave the session
  // open.
  library_.Get<LogoffFunction>(MapiLibrary::kLogoff)(session, 0, 0, 0);
  return sent == 0 ? S_OK : report(sent);
}

}  // namespace tellarion
