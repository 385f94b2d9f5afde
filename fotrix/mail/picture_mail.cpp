/*
 * Exports the current picture or movie to a temporary file and mails it as an attachment through
 * Simple MAPI. EmailPicture makes the file, works out the name the recipient sees and adds the
 * sound note where there is one; SendWithFile then builds the message, logs on, sends and logs
 * off. The temporary file must last until the send returns, so EmailPicture holds it throughout.
 * Logon and send failures reach only the debug output.
 */
#include "mail/picture_mail.h"

#include <strings.h>

#include <vector>

#include "ctlkit/com_ref.h"
#include "files/path_parts.h"
#include "files/temp_file.h"
#include "win/debug.h"
#include "win/mapi.h"
#include "win/user.h"

namespace fotrix {

using norv::foundation::MapiLibrary;

namespace {

using LogonFunction = decltype(&MAPILogon);
using LogoffFunction = decltype(&MAPILogoff);
using SendFunction = decltype(&MAPISendMail);

// The name the file of a mail takes in the temporary folder, before its extension.
constexpr char kMailFileName[] = "FtxMail";

// MAPI's structures declare their texts as char*; the cast only meets that type.
char* Text(const char* value) { return const_cast<char*>(value); }

const char* MapiErrorName(ULONG result) {
  switch (result) {
    case MAPI_E_FAILURE: return "MAPI_E_FAILURE";
    case MAPI_E_LOGIN_FAILURE: return "MAPI_E_LOGIN_FAILURE";
    case MAPI_E_INSUFFICIENT_MEMORY: return "MAPI_E_INSUFFICIENT_MEMORY";
    case MAPI_E_ATTACHMENT_NOT_FOUND: return "MAPI_E_ATTACHMENT_NOT_FOUND";
    case MAPI_E_ATTACHMENT_OPEN_FAILURE: return "MAPI_E_ATTACHMENT_OPEN_FAILURE";
    case MAPI_E_UNKNOWN_RECIPIENT: return "MAPI_E_UNKNOWN_RECIPIENT";
    case MAPI_E_INVALID_MESSAGE: return "MAPI_E_INVALID_MESSAGE";
    case MAPI_E_INVALID_SESSION: return "MAPI_E_INVALID_SESSION";
    case MAPI_E_INVALID_RECIPS: return "MAPI_E_INVALID_RECIPS";
    case MAPI_E_NOT_SUPPORTED: return "MAPI_E_NOT_SUPPORTED";
    default: return "MAPI error";
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void CMail::SendWithFile(const char* file, const char* name, const char* file2, const char* name2,
                         const char* recipient, const char* note, bool dialog) {
  if (!IsMapiInstalled()) {
    MessageBoxA(nullptr, no_mail_text_.c_str(), no_mail_caption_.c_str(), MB_OK);
    return;
  }
  if (!LoadMapi()) return;
  std::vector<MapiFileDesc> files;
  if (file != nullptr && *file != '\0') {
    // The position 0xFFFFFFFF leaves the attachment's place in the text unset. A second file goes
    // only with a first.
    files.push_back({0, 0, 0xFFFFFFFFu, Text(file), Text(name), nullptr});
    if (file2 != nullptr && *file2 != '\0') files.push_back({0, 0, 0xFFFFFFFFu, Text(file2), Text(name2), nullptr});
  }
  const bool has_recipient = recipient != nullptr && *recipient != '\0';
  MapiRecipDesc to{0, MAPI_TO, Text(recipient), Text(recipient), 0, nullptr};
  MapiMessage message{};
  message.lpszNoteText = Text(note != nullptr && *note != '\0' ? note : " ");
  message.nRecipCount = has_recipient ? 1 : 0;
  message.lpRecips = has_recipient ? &to : nullptr;
  message.nFileCount = ULONG(files.size());
  // Taken once the list is complete, since a push_back can move the vector's storage and leave an
  // earlier pointer dangling.
  message.lpFiles = files.empty() ? nullptr : files.data();

  LHANDLE session = 0;
  // MAPI_LOGON_UI lets MAPI ask the user for the account. Once a session is open, control must
  // reach the logoff at the end, whatever the send returns.
  const ULONG logon = library_.Get<LogonFunction>(MapiLibrary::kLogon)(0, nullptr, nullptr, MAPI_LOGON_UI, 0, &session);
  if (logon != SUCCESS_SUCCESS) {
    OutputDebugStringA("*** Couldn't LogIn!!! ***\n");
    OutputDebugStringA((std::string(MapiErrorName(logon)) + "\n").c_str());
    return;
  }
  const ULONG sent =
      library_.Get<SendFunction>(MapiLibrary::kSendMail)(session, 0, &message, dialog ? MAPI_DIALOG : 0, 0);
  // Cancelling the mail window is reported as an outcome of its own, not as an error.
  if (sent == SUCCESS_SUCCESS)
    OutputDebugStringA("Message Sent.\n");
  else if (sent == MAPI_USER_ABORT)
    OutputDebugStringA("Message Send Aborted.\n");
  else
    OutputDebugStringA((std::string("*** Message Not Sent ") + MapiErrorName(sent) + " ***\n").c_str());
  library_.Get<LogoffFunction>(MapiLibrary::kLogoff)(session, 0, 0, 0);
}

// Drops drive and folder: "Beach.bmp" stays as it is, while "Beach" with the extension "jpg"
// becomes "Beach.jpg".
std::string AttachmentName(const std::string& save_name, const std::string& extension) {
  const PathParts parts = PathParts::Split(save_name);
  const std::string file = parts.name + parts.extension;
  if (save_name.find('.') != std::string::npos) return file;
  return file + "." + extension;
}

bool EmailPicture(SaveHost& host, FileTypeCatalog& catalog, IPixvertFormat4* format, CMail& mail) {
  const bool movie = static_cast<bool>(host.MovieFile());
  // A file of its own in the temporary folder, in the type's extension, gone once sent.
  const std::string extension = movie ? "avi" : Lower(host.SaveFileType());
  const std::shared_ptr<TempFile> file = TempFile::InTempFolder(std::string(kMailFileName) + "." + extension);
  IFotrixProgress* progress = host.Progress();
  // When the export fails, returning releases the only holder of the temporary file, which deletes
  // anything already written there.
  if (!file || !PictureSaver(host, catalog).ExportPicture(file->path(), format)) {
    if (progress != nullptr) progress->EndProgress();
    return false;
  }
  if (progress != nullptr) progress->EndProgress();
  char text[256] = {};
  // The size passed leaves the last of the 256 bytes at zero. With no format, or when the call
  // fails, the extension is empty.
  if (format == nullptr || FAILED(format->GetExtensionText(sizeof text - 1, text))) text[0] = '\0';
  const std::string name = AttachmentName(host.SaveFileName(), text);
  const std::shared_ptr<TempFile> sound = host.SoundFile();
  // The sound note goes along as a second attachment, except when the extension is "avi" in
  // capitals or small letters.
  const bool with_sound = sound && !sound->path().empty() && strcasecmp(text, "avi") != 0;
  mail.SendWithFile(file->path().c_str(), name.c_str(), with_sound ? sound->path().c_str() : nullptr,
                    with_sound ? "Sound.wav" : nullptr, nullptr, nullptr, true);
  if (progress != nullptr) progress->EndProgress();
  // True means the file was exported and passed to the mail step; SendWithFile returns nothing, so
  // a refused logon or send also ends here.
  return true;
}

}  // namespace fotrix
