// MAPI32: the twelve Simple MAPI calls. Logon, send and logoff do the work; the message goes to
// the outbox folder (NORV_MAIL_OUTBOX) or to the desktop's mail program.
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "kernel/process/process.h"
#include "mapi/mime_message.h"
#include "norv/builtin_modules.h"
#include "norv/settings.h"
#include "norv/temporary_file.h"
#include "win/file.h"
#include "win/mapi.h"
#include "win/registry.h"

namespace norv::mapi {
namespace {

constexpr const char* kMailProgram = "xdg-email";
constexpr DWORD kLargestAttachment = 0x7FFFFFFF;

// The lock guards both the set and the counter. Numbers start at 1 because MAPISendMail takes
// session 0 to mean "no logon".
struct Sessions {
  std::mutex lock;
  std::set<LHANDLE> open;
  LHANDLE next = 1;
};
Sessions& sessions() {
  static Sessions instance;
  return instance;
}

std::string outbox() { return norv::settings::get("MAIL_OUTBOX"); }

std::optional<std::filesystem::path> mail_program() {
  DWORD error = ERROR_SUCCESS;
  if (auto found = norv::platform::find_program(kMailProgram, &error)) return found;
  // With the start recorder on, the start counts even where the program is missing.
  if (!norv::settings::get("PROCESS_LOG").empty()) return std::filesystem::path(kMailProgram);
  return std::nullopt;
}

// The outbox is tested first, so with a folder set no program is searched for. MAPISendMail
// prefers the same route at its end.
bool route_exists() { return !outbox().empty() || mail_program().has_value(); }

bool known_session(LHANDLE session) {
  std::lock_guard guard(sessions().lock);
  return sessions().open.contains(session);
}

// The system's mark that a Simple MAPI client is installed.
bool mapi_installed() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  // Only a REG_SZ value with the text "1" counts as installed: a REG_DWORD of 1 does not, and data
  // longer than these 8 bytes makes the query fail.
  char value[8] = {};
  DWORD size = sizeof value, type = 0;
  LSTATUS status = RegQueryValueExA(key, "MAPI", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ && std::string(value) == "1";
}

std::string address_of(const MapiRecipDesc& recipient) {
  std::string address = recipient.lpszAddress ? recipient.lpszAddress : recipient.lpszName ? recipient.lpszName : "";
  if (address.size() > 5 && (address.compare(0, 5, "SMTP:") == 0 || address.compare(0, 5, "smtp:") == 0))
    address.erase(0, 5);
  return address;
}

// Gathers what either route needs: the bytes for the outbox message and the host path for the mail
// program. The name and the host path are set only on success, but the bytes may already have been
// resized when a read fails, so the caller must drop the attachment on an error.
ULONG read_attachment(const MapiFileDesc& file, Attachment* out, std::string* host_path) {
  if (file.lpszPathName == nullptr) return MAPI_E_ATTACHMENT_NOT_FOUND;
  std::string path = file.lpszPathName;
  DWORD error = ERROR_SUCCESS;
  // MAX_PATH (260) counts the closing null, so 259 characters is the longest path that is looked
  // up; a longer one is reported as not found.
  auto host = path.size() < MAX_PATH ? norv::platform::to_host_path(path, &error) : std::nullopt;
  if (!host) return MAPI_E_ATTACHMENT_NOT_FOUND;
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Read before any other call can replace it. A missing file or folder gets its own MAPI code;
    // other causes, such as a sharing conflict, become an open failure.
    DWORD why = GetLastError();
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? MAPI_E_ATTACHMENT_NOT_FOUND
                                                                       : MAPI_E_ATTACHMENT_OPEN_FAILURE;
  }
  DWORD size = GetFileSize(handle, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= kLargestAttachment;
  if (ok) {
    out->bytes.resize(size);
    DWORD read = 0;
    // An empty file is a valid attachment and needs no read. For others a short read is a failure,
    // so a file that shrinks after its size was taken is not sent cut off.
    ok = size == 0 || (ReadFile(handle, out->bytes.data(), size, &read, nullptr) && read == size);
  }
  CloseHandle(handle);
  if (!ok) return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  // A null or empty display name falls back to the path. "C:\docs\a.txt" becomes "a.txt", and a
  // name that ends in a slash leaves nothing and becomes "attachment".
  std::string name = file.lpszFileName && *file.lpszFileName ? file.lpszFileName : path;
  if (auto slash = name.find_last_of("\\/"); slash != std::string::npos) name.erase(0, slash + 1);
  out->name = name.empty() ? "attachment" : name;
  *host_path = host->string();
  return SUCCESS_SUCCESS;
}

// Writes the message into the outbox under a temporary name, then renames it: a mail program
// that watches the outbox sees only whole ".eml" files.
ULONG write_to_outbox(const Mail& mail) {
  static std::atomic<unsigned> counter{0};
  std::time_t now = std::time(nullptr);
  std::string id = std::to_string(now) + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) +
                   "@norv.localhost";
  std::string text = compose(mail, now, id);
  std::string folder = outbox();
  std::string stem = folder + "\\" + id.substr(0, id.find('@'));
  const std::string final_name = stem + ".eml";
  norv::TemporaryFile temporary(final_name, "eml");
  if (temporary.name().empty()) return MAPI_E_FAILURE;
  HANDLE handle = CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return MAPI_E_FAILURE;
  DWORD written = 0;
  bool ok = WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  // CloseHandle stands first so that the handle is closed even after a failed write; the other way
  // round, && would skip it.
  ok = CloseHandle(handle) && ok;
  // The rename comes after the close and only if every byte was written, so a failed write never
  // gets the final name.
  return ok && SUCCEEDED(temporary.replace(final_name)) ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

// Passes the attachments by host path, as the program opens them itself; the bytes in the mail go
// unused on this route.
ULONG hand_to_mail_program(const Mail& mail, const std::vector<std::string>& attachment_paths) {
  auto program = mail_program();
  if (!program) return MAPI_E_FAILURE;
  std::vector<std::string> arguments = {program->string()};
  if (!mail.subject.empty()) arguments.insert(arguments.end(), {"--subject", mail.subject});
  if (!mail.note.empty()) arguments.insert(arguments.end(), {"--body", mail.note});
  for (const auto& cc : mail.cc) arguments.insert(arguments.end(), {"--cc", cc});
  for (const auto& path : attachment_paths) arguments.insert(arguments.end(), {"--attach", path});
  // The recipients come last as bare arguments. MAPISendMail has put each through plain_address,
  // which refuses a leading "-", so none reads as an option.
  arguments.insert(arguments.end(), mail.to.begin(), mail.to.end());
  int error = 0;
  // Success means that the program was started, not that the mail went out.
  return norv::platform::start_process(*program, arguments, nullptr, nullptr, &error) ? SUCCESS_SUCCESS
                                                                                     : MAPI_E_FAILURE;
}

// USER set to "user1" gives "user1@localhost". If the name holds a space or another character that
// plain_address refuses, the fixed address is used, so the From header gets an address that passes
// the check.
std::string sender() {
  const char* user = std::getenv("USER");
  std::string name = user && *user ? user : "norv";
  return plain_address(name + "@localhost") ? name + "@localhost" : "norv@localhost";
}

}  // namespace
}  // namespace norv::mapi

using namespace norv::mapi;

// Opens no connection and ignores the profile name and password: a session is just a number in the
// set. The handle is zeroed before the route check, so a failed logon leaves 0 behind.
ULONG MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE session) {
  if (session == nullptr) return MAPI_E_FAILURE;
  *session = 0;
  if (!route_exists()) return MAPI_E_LOGIN_FAILURE;
  auto& all = sessions();
  std::lock_guard guard(all.lock);
  *session = all.next++;
  all.open.insert(*session);
  return SUCCESS_SUCCESS;
}

ULONG MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
  auto& all = sessions();
  std::lock_guard guard(all.lock);
  // erase returns how many handles it removed, so a second logoff with the same handle gets
  // MAPI_E_INVALID_SESSION.
  return all.open.erase(session) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

// Checks every recipient and reads every attachment before it writes or starts anything, so a
// refused message leaves nothing behind.
ULONG MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage message, FLAGS, ULONG) {
  if (session != 0 && !known_session(session)) return MAPI_E_INVALID_SESSION;
  if (message == nullptr) return MAPI_E_FAILURE;
  // A logged-on session had its route checked in MAPILogon; a send without a session has to check
  // here.
  if (session == 0 && !route_exists()) return MAPI_E_LOGIN_FAILURE;
  Mail mail;
  mail.from = sender();
  mail.subject = message->lpszSubject ? message->lpszSubject : "";
  mail.note = message->lpszNoteText ? message->lpszNoteText : "";
  // A count with a null array is taken as no recipients; the attachment loop below does the same.
  for (ULONG i = 0; i < message->nRecipCount && message->lpRecips; ++i) {
    const MapiRecipDesc& recipient = message->lpRecips[i];
    std::string address = address_of(recipient);
    if (!plain_address(address)) return MAPI_E_INVALID_RECIPS;
    if (recipient.ulRecipClass == MAPI_TO) mail.to.push_back(address);
    else if (recipient.ulRecipClass == MAPI_CC) mail.cc.push_back(address);
    else if (recipient.ulRecipClass != MAPI_BCC) return MAPI_E_INVALID_RECIPS;
  }
  std::vector<std::string> paths;
  for (ULONG i = 0; i < message->nFileCount && message->lpFiles; ++i) {
    Attachment attachment;
    std::string host;
    if (ULONG result = read_attachment(message->lpFiles[i], &attachment, &host); result != SUCCESS_SUCCESS)
      return result;
    paths.push_back(host);
    mail.attachments.push_back(std::move(attachment));
  }
  // The route is chosen anew for each send, not remembered from the logon.
  return outbox().empty() ? hand_to_mail_program(mail, paths) : write_to_outbox(mail);
}

ULONG MAPISendDocuments(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG) { return MAPI_E_NOT_SUPPORTED; }

// A caller that walks the inbox stops at its first call, as no message is ever found.
ULONG MAPIFindNext(LHANDLE session, ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPSTR) {
  return known_session(session) ? MAPI_E_NO_MESSAGES : MAPI_E_INVALID_SESSION;
}

// The pointer is cleared before the session check, so the caller finds null on either error.
// MAPIFindNext gives out no message ids, so no id can be valid here.
ULONG MAPIReadMail(LHANDLE session, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiMessage* message) {
  if (message) *message = nullptr;
  return known_session(session) ? MAPI_E_INVALID_MESSAGE : MAPI_E_INVALID_SESSION;
}

ULONG MAPISaveMail(LHANDLE session, ULONG_PTR, lpMapiMessage, FLAGS, ULONG, LPSTR) {
  return known_session(session) ? MAPI_E_NOT_SUPPORTED : MAPI_E_INVALID_SESSION;
}

ULONG MAPIDeleteMail(LHANDLE session, ULONG_PTR, LPSTR, FLAGS, ULONG) {
  return known_session(session) ? MAPI_E_INVALID_MESSAGE : MAPI_E_INVALID_SESSION;
}

// Nothing this module hands out is allocated, so there is nothing to free.
ULONG MAPIFreeBuffer(LPVOID) { return SUCCESS_SUCCESS; }

// Clears both results, so a caller that ignores the error walks an empty list.
ULONG MAPIAddress(LHANDLE, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, lpMapiRecipDesc, FLAGS, ULONG, ULONG* count,
                  lpMapiRecipDesc* recipients) {
  if (count) *count = 0;
  if (recipients) *recipients = nullptr;
  return MAPI_E_NOT_SUPPORTED;
}

ULONG MAPIDetails(LHANDLE, ULONG_PTR, lpMapiRecipDesc, FLAGS, ULONG) { return MAPI_E_NOT_SUPPORTED; }

// Names are not looked up. A caller can still put an address in lpszName, which address_of uses
// when lpszAddress is null.
ULONG MAPIResolveName(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiRecipDesc* recipient) {
  if (recipient) *recipient = nullptr;
  return MAPI_E_UNKNOWN_RECIPIENT;
}

namespace {

const norv::builtin::Exports mapi32_exports(
    "MAPI32", {{"MAPILogon", reinterpret_cast<FARPROC>(&MAPILogon)},
               {"MAPILogoff", reinterpret_cast<FARPROC>(&MAPILogoff)},
               {"MAPISendMail", reinterpret_cast<FARPROC>(&MAPISendMail)},
               {"MAPISendDocuments", reinterpret_cast<FARPROC>(&MAPISendDocuments)},
               {"MAPIFindNext", reinterpret_cast<FARPROC>(&MAPIFindNext)},
               {"MAPIReadMail", reinterpret_cast<FARPROC>(&MAPIReadMail)},
               {"MAPISaveMail", reinterpret_cast<FARPROC>(&MAPISaveMail)},
               {"MAPIDeleteMail", reinterpret_cast<FARPROC>(&MAPIDeleteMail)},
               {"MAPIFreeBuffer", reinterpret_cast<FARPROC>(&MAPIFreeBuffer)},
               {"MAPIAddress", reinterpret_cast<FARPROC>(&MAPIAddress)},
               {"MAPIDetails", reinterpret_cast<FARPROC>(&MAPIDetails)},
               {"MAPIResolveName", reinterpret_cast<FARPROC>(&MAPIResolveName)}});
// Hands over the function rather than its answer, so the receiver decides when the registry is
// read.
const norv::builtin::Presence mapi32_presence("MAPI32", &mapi_installed);

}  // namespace
