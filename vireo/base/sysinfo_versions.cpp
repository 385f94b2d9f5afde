// File versions in the system-information report: the engine's own file, its neighbours and
// the display and sound drivers.
#include <array>
#include <cstdio>
#include <new>
#include <vector>

#include "base/diagnostics.h"
#include "base/registry_helpers.h"
#include "base/sysinfo.h"
#include "vireo/vireo_codes.h"
#include "win/file.h"
#include "win/module.h"
#include "win/resource.h"

namespace vireo {
namespace {

constexpr const char* kModule = "SysInfo";

// The name of a string in the version resource and its label in the log. Labels are padded to 17
// characters so that the equals signs line up with the lines ReportFileVersion writes itself.
struct VersionString {
  const char* key;
  const char* label;
};

// The order here is the order in the log.
constexpr VersionString kVersionStrings[] = {
    {"Comments", "Comments         "},       {"FileVersion", "File_Version     "},
    {"FileDescription", "Description      "}, {"LegalCopyright", "Copyright        "},
    {"CompanyName", "Company_Name     "},    {"InternalName", "Internal_Name    "},
    {"OriginalFilename", "Original_Filename"}, {"ProductName", "Product_Name     "},
    {"ProductVersion", "Product_Version  "},
};

// Loads a file's whole version resource into block. Each failure takes GetLastError at once,
// before another call can change it. Sizing the block may throw std::bad_alloc, which
// ReportFileVersion turns into an error code.
bool ReadVersionBlock(const std::string& path, std::vector<std::uint8_t>& block, DWORD& error) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) {
    error = GetLastError();
    return false;
  }
  block.assign(size, 0);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) {
    error = GetLastError();
    return false;
  }
  return true;
}

// The result points into block and is good only while the block is neither resized nor destroyed.
// The query "\" asks for the root, the numeric version data; null means the file has none.
const VS_FIXEDFILEINFO* FixedInfo(const std::vector<std::uint8_t>& block) {
  void* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO)) return nullptr;
  return static_cast<const VS_FIXEDFILEINFO*>(fixed);
}

std::string WindowsFolder() {
  char buffer[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
  // Zero is a failure, and MAX_PATH or more is the size that would have been needed; both give an
  // empty string.
  return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string WithSeparator(std::string folder) {
  // An empty folder stays empty, because a lone backslash would name the root of the current
  // drive.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// The folders the system searches for a library: the program's folder, the current folder, the
// system folder and the Windows folder.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  char buffer[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  // A length of MAX_PATH means the program's path was cut short, so its folder is left out of the
  // search.
  if (length > 0 && length < MAX_PATH) {
    std::string program(buffer, length);
    const auto slash = program.find_last_of("\\/");
    if (slash != std::string::npos) folders.push_back(program.substr(0, slash + 1));
  }
  length = GetCurrentDirectoryA(MAX_PATH, buffer);
  if (length > 0 && length < MAX_PATH) folders.push_back(WithSeparator(std::string(buffer, length)));
  const UINT system = GetSystemDirectoryA(buffer, MAX_PATH);
  if (system > 0 && system < MAX_PATH) folders.push_back(WithSeparator(std::string(buffer, system)));
  const std::string windows = WindowsFolder();
  if (!windows.empty()) folders.push_back(WithSeparator(windows));
  return folders;
}

}  // namespace

std::string FormatFileVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
  char text[64];
  if (leastSignificant > 0xFFFF)
    std::snprintf(text, sizeof text, "%u.%02u.%03u.%03u", mostSignificant >> 16, mostSignificant & 0xFFFF,
                  leastSignificant >> 16, leastSignificant & 0xFFFF);
  else
    std::snprintf(text, sizeof text, "%u.%02u.%03u", mostSignificant >> 16, mostSignificant & 0xFFFF,
                  leastSignificant);
  return text;
}

HRESULT ReportFileVersion(const std::string& path, const char* prefix) {
  std::vector<std::uint8_t> block;
  DWORD error = ERROR_SUCCESS;
  try {
    if (!ReadVersionBlock(path, block, error)) {
      // A file that is not there is noted in the log and counts as success, so an absent driver
      // does not fail the report.
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        Print("\n   Unable to find file \"%s\"\n", path.c_str());
        return S_OK;
      }
      return Report(HRESULT_FROM_WIN32(error), kModule, __LINE__);
    }
  } catch (const std::bad_alloc&) {
    return Report(VIREO_E_OUT_OF_MEMORY, kModule, __LINE__);
  }
  Print("\n   %sFile              = %s\n", prefix, path.c_str());
  for (const VersionString& entry : kVersionStrings) {
    // The two tables are US English with Unicode and with code page 1252. The first one holding
    // the string is used, and a string in neither gets no line.
    for (const char* table : {"040904B0", "040904E4"}) {
      const std::string query = std::string("\\StringFileInfo\\") + table + "\\" + entry.key;
      void* text = nullptr;
      UINT length = 0;
      if (!VerQueryValueA(block.data(), query.c_str(), &text, &length) || text == nullptr) continue;
      Print("   %s%s = %s\n", prefix, entry.label, static_cast<const char*>(text));
      break;
    }
  }
  if (const VS_FIXEDFILEINFO* fixed = FixedInfo(block)) {
    Print("   %sFileVersion_ID    = %04X-%04X-%04X-%04X\n", prefix, static_cast<unsigned>(fixed->dwFileVersionMS >> 16),
          static_cast<unsigned>(fixed->dwFileVersionMS & 0xFFFF), static_cast<unsigned>(fixed->dwFileVersionLS >> 16),
          static_cast<unsigned>(fixed->dwFileVersionLS & 0xFFFF));
    Print("   %sProductVersion_ID = %04X-%04X-%04X-%04X\n\n", prefix,
          static_cast<unsigned>(fixed->dwProductVersionMS >> 16),
          static_cast<unsigned>(fixed->dwProductVersionMS & 0xFFFF),
          static_cast<unsigned>(fixed->dwProductVersionLS >> 16),
          static_cast<unsigned>(fixed->dwProductVersionLS & 0xFFFF));
  }
  return S_OK;
}

HRESULT ReportDriverFileVersion(const std::string& fileName, bool inSystemFolder, const char* prefix) {
  // Without a name the path would be the folder itself.
  if (fileName.empty()) return S_OK;
  std::string path = WithSeparator(WindowsFolder());
  if (inSystemFolder) path += "System\\";
  return ReportFileVersion(path + fileName, prefix);
}

bool FileVersionText(const char* name, const char* extension, std::string& text) {
  text.clear();
  const std::string file = std::string(name != nullptr ? name : "") + (extension != nullptr ? extension : "");
  // The first folder holding the file decides. If that copy has no readable version the answer is
  // false, and later folders are not tried, just as a library search would stop at that copy.
  for (const std::string& folder : SearchFolders()) {
    const std::string path = folder + file;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    std::vector<std::uint8_t> block;
    DWORD error = ERROR_SUCCESS;
    if (!ReadVersionBlock(path, block, error)) return false;
    const VS_FIXEDFILEINFO* fixed = FixedInfo(block);
    if (fixed == nullptr) return false;
    text = FormatFileVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    return true;
  }
  return false;
}

std::uint32_t SuiteBuildNumber() {
  const RegistryPath key{"SOFTWARE\\Norv\\Wexlo"};
  std::string uninstall;
  // This value serves only as the sign that the suite is installed; its text is not used.
  if (FAILED(RegGetString(HKEY_LOCAL_MACHINE, key, "Uninstall", uninstall)) || uninstall.empty()) return 0;
  std::string build;
  if (FAILED(RegGetString(HKEY_LOCAL_MACHINE, key, "Build", build))) return 0;
  unsigned long number = 0;
  // Leading digits are enough: "1234b" gives 1234, while text that does not begin with a number
  // gives 0.
  if (std::sscanf(build.c_str(), "%lu", &number) != 1) return 0;
  return static_cast<std::uint32_t>(number);
}

}  // namespace vireo
