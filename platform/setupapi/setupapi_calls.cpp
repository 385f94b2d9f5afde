// The Setup API calls over open INF files kept in the handle table.
#include <cstring>
#include <memory>
#include <string>

#include "core/handle_table.h"
#include "core/text_case.h"
#include "kernel/files/path_map.h"
#include "setupapi/inf_install.h"
#include "win/file.h"
#include "win/setupapi.h"

namespace norv::platform::setupapi {
namespace {

// Opens INF files into objects kept in the handle table, then finds lines, reads fields, sets
// directory ids and runs install sections through the returned handle. Calls that take a handle
// resolve it with inf_of first and stop when that gives nothing. A line context carries only the
// handle and two indexes, so reading a field looks the file up again and checks both indexes.
// Directory ids live in the open object, so a caller sets them before the reads or installs that
// rely on them.
class InfObject final : public KernelObject {
 public:
  explicit InfObject(OpenInf inf) : inf(std::move(inf)) {}
  const char* kind() const override { return "inf"; }
  OpenInf inf;
};

std::shared_ptr<InfObject> inf_of(HINF handle) { return handle_get<InfObject>(static_cast<HANDLE>(handle)); }

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool is_win4_signature(const std::string& signature) {
  for (const char* known : {"$Windows NT$", "$Chicago$", "$Windows 95$"})
    if (equal_ignoring_case(signature, known)) return true;
  return false;
}

std::optional<std::string> read_file(LPCSTR name) {
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  DWORD got = 0;
  // Tells the two ends of the loop apart: a failed read leaves this false, while the end of the
  // file is a successful read of zero bytes.
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) bytes.append(buffer, got);
  // Saved before CloseHandle, which may change the last error, so a failed read reports its own
  // code.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) {
    SetLastError(error);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace
}  // namespace norv::platform::setupapi

using namespace norv::platform;
using namespace norv::platform::setupapi;

HINF SetupOpenInfFileA(LPCSTR file_name, LPCSTR, DWORD inf_style, UINT* error_line) {
  // Cleared up front, so a nonzero line comes only from a parse problem and not from a missing
  // file or a wrong style.
  if (error_line) *error_line = 0;
  if (file_name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!(inf_style & INF_STYLE_WIN4)) {
    SetLastError(ERROR_WRONG_INF_STYLE);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = ERROR_SUCCESS;
  // The folder is later cut from this path at its last backslash, which a bare name such as
  // `setup.inf` would not have.
  const auto full = full_windows_path(file_name, &error);
  if (!full) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  const auto bytes = read_file(full->c_str());
  // read_file has already left the reason in the last error.
  if (!bytes) return INVALID_HANDLE_VALUE;
  InfError problem;
  auto file = InfFile::parse(*bytes, problem);
  if (!file) {
    if (error_line) *error_line = problem.line;
    SetLastError(problem.code);
    return INVALID_HANDLE_VALUE;
  }
  if (!is_win4_signature(file->signature())) {
    SetLastError(ERROR_WRONG_INF_STYLE);
    return INVALID_HANDLE_VALUE;
  }
  OpenInf inf{std::move(*file), full->substr(0, full->find_last_of('\\')), {}};
  // `C:\a.inf` is cut to `C:`, which means the current folder on that drive; with the backslash
  // restored it names the root.
  if (inf.folder.size() == 2) inf.folder += '\\';  // a file at a drive's root
  return handle_insert(std::make_shared<InfObject>(std::move(inf)));
}

void SetupCloseInfFile(HINF inf) {
  if (inf_of(inf)) handle_close(static_cast<HANDLE>(inf));
}

BOOL SetupSetDirectoryIdA(HINF handle, DWORD id, LPCSTR folder) {
  auto inf = inf_of(handle);
  if (!inf) return FALSE;
  // Id 0 drops all the ids set so far, whatever `folder` holds.
  if (id == 0) {
    inf->inf.user_ids.clear();
    return TRUE;
  }
  if (id < DIRID_USER) return fail(ERROR_INVALID_PARAMETER);
  // A null folder takes back one id; erasing an id that was never set does nothing.
  if (folder == nullptr) inf->inf.user_ids.erase(long(id));
  else inf->inf.user_ids[long(id)] = folder;
  return TRUE;
}

BOOL SetupFindFirstLineA(HINF handle, LPCSTR section, LPCSTR key, PINFCONTEXT context) {
  auto inf = inf_of(handle);
  if (!inf) return FALSE;
  if (section == nullptr || context == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const int index = inf->inf.file.find_section(section);
  if (index < 0) return fail(ERROR_SECTION_NOT_FOUND);
  const auto& lines = inf->inf.file.sections()[std::size_t(index)].lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With a null key the section's first line matches; with a given key, lines that have none are
    // passed over.
    if (key != nullptr && !(lines[i].has_key && equal_ignoring_case(lines[i].key, key))) continue;
    *context = {handle, handle, UINT(index), UINT(i)};
    return TRUE;
  }
  return fail(ERROR_LINE_NOT_FOUND);
}

BOOL SetupGetStringFieldA(PINFCONTEXT context, DWORD index, LPSTR text, DWORD size, LPDWORD required) {
  if (context == nullptr) return fail(ERROR_INVALID_PARAMETER);
  auto inf = inf_of(context->Inf);
  if (!inf) return FALSE;
  const auto& sections = inf->inf.file.sections();
  if (context->Section >= sections.size() || context->Line >= sections[context->Section].lines.size())
    return fail(ERROR_INVALID_PARAMETER);
  const InfLine& line = sections[context->Section].lines[context->Line];
  // Fields count from 1 and 0 asks for the key, so a line with three fields accepts 0 to 3.
  if (index > line.fields.size()) return fail(ERROR_INVALID_PARAMETER);
  const std::string value = index == 0 ? inf->inf.substitute(line.key) : inf->inf.substitute(line.fields[index - 1]);
  // Stored before the buffer is looked at, so a null or short buffer still tells the caller the
  // size: `abc` needs 4 with its zero.
  if (required) *required = DWORD(value.size() + 1);
  if (text == nullptr) return TRUE;
  if (size < value.size() + 1) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(text, value.c_str(), value.size() + 1);
  return TRUE;
}

BOOL SetupInstallFromInfSectionA(HWND, HINF handle, LPCSTR section, UINT flags, HKEY relative_key_root,
                                 LPCSTR source_root, UINT copy_flags, PSP_FILE_CALLBACK_A, PVOID, PVOID, PVOID) {
  auto inf = inf_of(handle);
  if (!inf) return FALSE;
  if (section == nullptr) return fail(ERROR_INVALID_PARAMETER);
  const int index = inf->inf.file.find_section(section);
  if (index < 0) return fail(ERROR_SECTION_NOT_FOUND);
  InstallRequest request;
  request.flags = flags;
  request.relative_root = relative_key_root;
  request.copy_flags = copy_flags;
  if (source_root != nullptr) {
    DWORD error = ERROR_SUCCESS;
    const auto full = full_windows_path(source_root, &error);
    if (!full) return fail(error);
    // The loop below turns `D:\setup\` into `D:\setup` but stops at three characters, so `D:\`
    // stays a root.
    request.source_root = *full;
    while (request.source_root.size() > 3 && request.source_root.back() == '\\') request.source_root.pop_back();
  }
  const DWORD error = install_section(inf->inf, inf->inf.file.sections()[std::size_t(index)], request);
  return error == ERROR_SUCCESS ? TRUE : fail(error);
}
