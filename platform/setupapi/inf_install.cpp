/*
 * Carries out an install section of a parsed INF file: copies files, edits ini files and changes
 * the registry. install_section picks the steps by the request's flags, and named_sections gives
 * the sections each directive lists. File copies go through copy_files, while the other steps run
 * each line through each_line and one action function. Lines are read through Fields, which makes
 * the %...% substitutions on access with OpenInf::directory answering the folder ids. The first
 * error ends the whole installation and is returned; what was done before it stays done.
 */
#include "setupapi/inf_install.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "core/text_case.h"
#include "kernel/files/path_map.h"
#include "kernel/files/special_folders.h"
#include "win/file.h"
#include "win/profile.h"
#include "win/setupapi.h"

namespace norv::platform::setupapi {
namespace {

constexpr DWORD kAddRegBinary = 0x00000001;
constexpr DWORD kAddRegNoClobber = 0x00000002;
constexpr DWORD kAddRegDeleteValue = 0x00000004;
constexpr DWORD kAddRegAppend = 0x00000008;
constexpr DWORD kAddRegKeyOnly = 0x00000010;
constexpr DWORD kAddRegOverwriteOnly = 0x00000020;
// The value type is the upper word plus the binary bit; the other low bits say how to write.
// 0x00010008 is thus type 0x00010000 with the append flag.
constexpr DWORD kAddRegTypeMask = 0xFFFF0000 | kAddRegBinary;
constexpr DWORD kCopyNoOverwrite = 0x00000010;  // the flag field of a CopyFiles line

std::string system_folder(UINT (*get)(LPSTR, UINT)) {
  char folder[MAX_PATH];
  const UINT length = get(folder, MAX_PATH);
  // A length of MAX_PATH or more means the path did not fit, so the buffer is not used and the
  // result is empty.
  return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// A field of a line, substituted; empty when the line is shorter.
class Fields {
 public:
  // Keeps references, so it must not outlive the line or the OpenInf. size() counts the fields as
  // parsed, which lets callers tell a missing field from an empty one; operator[] gives "" for
  // both.
  Fields(const OpenInf& inf, const InfLine& line, const std::string* source)
      : inf_(inf), line_(line), source_(source) {}
  std::size_t size() const { return line_.fields.size(); }
  std::string operator[](std::size_t i) const {
    return i < line_.fields.size() ? inf_.substitute(line_.fields[i], source_) : std::string();
  }

 private:
  const OpenInf& inf_;
  const InfLine& line_;
  const std::string* source_;
};

// An empty field is 0. Base 0 takes "16" and "0x10" alike. "12x" is refused for its tail, and "-1"
// because it wraps to a 64-bit value above the limit.
bool parse_number(const std::string& text, DWORD& value) {
  if (text.empty()) {
    value = 0;
    return true;
  }
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  value = DWORD(parsed);
  return true;
}

DWORD root_key(const std::string& name, HKEY relative, HKEY& root) {
  struct Root {
    const char* short_name;
    const char* long_name;
    HKEY key;
  };
  const Root roots[] = {{"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                        {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                        {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}};
  for (const Root& r : roots)
    if (equal_ignoring_case(name, r.short_name) || equal_ignoring_case(name, r.long_name)) {
      root = r.key;
      return ERROR_SUCCESS;
    }
  // HKR has a meaning only when the caller supplied a key for it; otherwise it ends as an invalid
  // parameter.
  if (equal_ignoring_case(name, "HKR") && relative != nullptr) {
    root = relative;
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_PARAMETER;
}

bool value_exists(HKEY key, const std::string& name) {
  return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::vector<std::string> multi_strings(HKEY key, const std::string& name) {
  DWORD type = 0, size = 0;
  std::vector<std::string> strings;
  // The first query fetches only type and size. A missing value, or one of another type, counts as
  // an empty list.
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
    return strings;
  std::string data(size, '\0');
  if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return strings;
  for (std::size_t start = 0; start < data.size();) {
    const std::size_t end = data.find('\0', start);
    const std::string item = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty string ends the list: "a\0b\0\0" gives "a" and "b".
    if (item.empty()) break;
    strings.push_back(item);
    start = end == std::string::npos ? data.size() : end + 1;
  }
  return strings;
}

DWORD value_data(const Fields& f, DWORD type_flags, DWORD& type, std::string& data) {
  switch (type_flags) {
    case 0x00000000: type = REG_SZ; break;
    case 0x00020000: type = REG_EXPAND_SZ; break;
    case 0x00010000: type = REG_MULTI_SZ; break;
    case 0x00010001: type = REG_DWORD; break;
    case 0x00000001: type = REG_BINARY; break;
    case 0x00020001: type = REG_NONE; break;
    default: return ERROR_INVALID_DATA;
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // The terminator is part of the stored data, so it is added explicitly and counted in the
    // size.
    data = f[4] + '\0';
  } else if (type == REG_MULTI_SZ) {
    for (std::size_t i = 4; i < f.size(); ++i) data += f[i] + '\0';
    data += '\0';
  } else if (type == REG_DWORD && f.size() <= 5) {
    DWORD value = 0;
    if (!parse_number(f[4], value)) return ERROR_INVALID_DATA;
    // Low byte first: 0x12345678 is stored as 78 56 34 12. A DWORD line with more than five fields
    // takes the byte branch below instead.
    for (int shift = 0; shift < 32; shift += 8) data += char((value >> shift) & 0xFF);
  } else {
    // Bytes in hexadecimal, one a field.
    for (std::size_t i = 4; i < f.size(); ++i) {
      DWORD byte = 0;
      // The field "ff" is read as "0xff", 255. An empty field leaves a bare "0x", which
      // parse_number refuses.
      if (!parse_number("0x" + f[i], byte) || byte > 0xFF) return ERROR_INVALID_DATA;
      data += char(byte);
    }
  }
  return ERROR_SUCCESS;
}

// Fields are root, subkey, value name, flags and, from index 4 on, data. Root and flags are
// checked before the registry is touched.
DWORD add_reg_line(const Fields& f, HKEY relative) {
  HKEY root = nullptr;
  if (DWORD error = root_key(f[0], relative, root); error != ERROR_SUCCESS) return error;
  DWORD flags = 0;
  if (!parse_number(f[3], flags)) return ERROR_INVALID_DATA;
  const std::string subkey = f[1], name = f[2];
  HKEY key = nullptr;
  // Deletion takes precedence over the other flags. A key or value that is not there leaves
  // nothing to do and is a success.
  if (flags & kAddRegDeleteValue) {
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, name.c_str());
      RegCloseKey(key);
    }
    return ERROR_SUCCESS;
  }
  LSTATUS status = RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return DWORD(status);
  DWORD error = ERROR_SUCCESS;
  // Two fields, or three with an empty name, ask for the key alone. `HKLM,Software\X,,,v` has five
  // fields and an empty name, so it sets the key's default value to "v".
  const bool key_only = (flags & kAddRegKeyOnly) || f.size() <= 2 || (f.size() <= 3 && name.empty());
  const bool exists = !key_only && value_exists(key, name);
  if (!key_only && !((flags & kAddRegNoClobber) && exists) && !((flags & kAddRegOverwriteOnly) && !exists)) {
    DWORD type = REG_SZ;
    std::string data;
    error = value_data(f, flags & kAddRegTypeMask, type, data);
    // value_data has already checked the type; here its data is replaced by the stored strings
    // plus those not yet present, compared without case. Stored "a", "b" with the fields "B", "c"
    // gives "a", "b", "c".
    if (error == ERROR_SUCCESS && type == REG_MULTI_SZ && (flags & kAddRegAppend)) {
      std::vector<std::string> strings = multi_strings(key, name);
      for (std::size_t i = 4; i < f.size(); ++i) {
        bool present = false;
        for (const std::string& s : strings) present = present || equal_ignoring_case(s, f[i]);
        if (!present) strings.push_back(f[i]);
      }
      data.clear();
      for (const std::string& s : strings) data += s + '\0';
      data += '\0';
    }
    if (error == ERROR_SUCCESS)
      error = DWORD(RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   DWORD(data.size())));
  }
  RegCloseKey(key);
  return error;
}

// Deletes a key with everything below it; a missing key is no failure.
DWORD delete_tree(HKEY root, const std::string& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return ERROR_SUCCESS;
  // The names are collected first, since deleting subkeys while enumerating by index would shift
  // the rest. Children then go before their parent, because RegDeleteKeyA does not delete a key
  // that still has subkeys.
  std::vector<std::string> children;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, size);
  }
  RegCloseKey(key);
  for (const std::string& child : children)
    if (DWORD error = delete_tree(root, subkey + "\\" + child); error != ERROR_SUCCESS) return error;
  const LSTATUS status = RegDeleteKeyA(root, subkey.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : DWORD(status);
}

DWORD del_reg_line(const Fields& f, HKEY relative) {
  HKEY root = nullptr;
  if (DWORD error = root_key(f[0], relative, root); error != ERROR_SUCCESS) return error;
  const std::string subkey = f[1];
  // The field count decides how much goes: `HKLM,Software\X` deletes the whole key, while
  // `HKLM,Software\X,` has a third, empty field and deletes only the default value. An empty
  // subkey is refused here, as it would mean the root itself.
  if (f.size() <= 2) return subkey.empty() ? ERROR_INVALID_PARAMETER : delete_tree(root, subkey);
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return ERROR_SUCCESS;
  RegDeleteValueA(key, f[2].c_str());
  RegCloseKey(key);
  return ERROR_SUCCESS;
}

struct IniEntry {
  std::string key;
  std::optional<std::string> value;
};

// "a = 1" gives the key "a" and the value "1"; "a" alone gives no value, which update_ini_line
// treats differently from the empty value of "a=".
IniEntry ini_entry(const std::string& text) {
  const std::size_t equals = text.find('=');
  const auto trimmed = [](std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
    return s;
  };
  if (equals == std::string::npos) return {trimmed(text), std::nullopt};
  return {trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

DWORD update_ini_line(const Fields& f) {
  const std::string file = f[0], section = f[1], old_text = f[2], new_text = f[3];
  if (file.empty() || section.empty()) return ERROR_INVALID_DATA;
  if (!old_text.empty()) {
    const IniEntry old = ini_entry(old_text);
    char current[4096];
    // A default that stands for "no such key", so that a key with an empty value still counts as
    // present.
    const char* kMissing = "\x01";
    GetPrivateProfileStringA(section.c_str(), old.key.c_str(), kMissing, current, sizeof current, file.c_str());
    const bool present = std::string(current) != kMissing;
    // An old entry without a value, or with "*", matches whatever the key holds; otherwise the
    // values must agree, ignoring case. Passing a null value to the write call deletes the key.
    const bool matches = present && (!old.value || *old.value == "*" || equal_ignoring_case(*old.value, current));
    if (matches && !WritePrivateProfileStringA(section.c_str(), old.key.c_str(), nullptr, file.c_str()))
      return GetLastError();
  }
  // Runs after the removal, so a line may delete a key and write it anew. It runs even when the
  // old entry did not match.
  if (!new_text.empty()) {
    const IniEntry added = ini_entry(new_text);
    if (!WritePrivateProfileStringA(section.c_str(), added.key.c_str(), added.value ? added.value->c_str() : "",
                                    file.c_str()))
      return GetLastError();
  }
  return ERROR_SUCCESS;
}

// The folder of [DestinationDirs] for a copy section ("DefaultDestDir", else the system folder).
std::optional<std::string> destination_folder(const OpenInf& inf, const std::string& section, const std::string* source) {
  const int dirs = inf.file.find_section("DestinationDirs");
  const InfLine* chosen = nullptr;
  if (dirs >= 0) {
    for (const InfLine& line : inf.file.sections()[std::size_t(dirs)].lines) {
      if (!line.has_key || line.fields.empty()) continue;
      // A line for the section itself replaces a default chosen earlier, and the default is taken
      // only while nothing is chosen, so the order of the lines does not matter.
      if (equal_ignoring_case(line.key, section)) chosen = &line;
      else if (chosen == nullptr && equal_ignoring_case(line.key, "DefaultDestDir")) chosen = &line;
    }
  }
  if (chosen == nullptr) return inf.directory(11);
  const Fields f(inf, *chosen, source);
  DWORD id = 0;
  if (!parse_number(f[0], id)) return std::nullopt;
  // The casts turn the unsigned number back into a signed id: 4294967295 becomes -1.
  auto folder = inf.directory(long(int(id)), source);
  if (folder && !f[1].empty()) {
    *folder += '\\';
    *folder += f[1];
  }
  return folder;
}

DWORD copy_one(const std::string& from, const std::string& to_folder, const std::string& name, bool keep_existing) {
  const std::string target = to_folder + "\\" + name;
  if (keep_existing && GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) return ERROR_SUCCESS;
  // The folder with its parents.
  for (std::size_t at = to_folder.find('\\', 3); ; at = to_folder.find('\\', at + 1)) {
    // The search starts past "C:\": for "C:\A\B" this creates "C:\A", then the full path once no
    // backslash is left. Failures are ignored, as the folder usually exists; a folder that is
    // really missing makes CopyFileA fail.
    CreateDirectoryA(to_folder.substr(0, at).c_str(), nullptr);
    if (at == std::string::npos) break;
  }
  return CopyFileA(from.c_str(), target.c_str(), FALSE) ? ERROR_SUCCESS : GetLastError();
}

DWORD copy_files(const OpenInf& inf, const std::string& directive, const InstallRequest& request) {
  const std::string source_folder = request.source_root.empty() ? inf.folder : request.source_root;
  const std::string* source = &source_folder;
  const bool keep_existing = (request.copy_flags & SP_COPY_NOOVERWRITE) != 0;
  // "@name" copies that one file, with no copy section. The empty section name makes
  // destination_folder fall back on DefaultDestDir.
  if (!directive.empty() && directive.front() == '@') {
    const std::string name = inf.substitute(std::string_view(directive).substr(1), source);
    const auto folder = destination_folder(inf, "", source);
    if (!folder) return ERROR_INVALID_DATA;
    return copy_one(source_folder + "\\" + name, *folder, name, keep_existing);
  }
  const int index = inf.file.find_section(directive);
  if (index < 0) return ERROR_SECTION_NOT_FOUND;
  const auto folder = destination_folder(inf, directive, source);
  if (!folder) return ERROR_INVALID_DATA;
  for (const InfLine& line : inf.file.sections()[std::size_t(index)].lines) {
    if (line.has_key) continue;
    const Fields f(inf, line, source);
    const std::string target = f[0];
    // The second field is the name in the source folder; when empty, the file has the same name on
    // both sides.
    const std::string from = f[1].empty() ? target : f[1];
    DWORD flags = 0;
    if (target.empty() || !parse_number(f[3], flags)) return ERROR_INVALID_DATA;
    if (DWORD error = copy_one(source_folder + "\\" + from, *folder, target, keep_existing || (flags & kCopyNoOverwrite));
        error != ERROR_SUCCESS)
      return error;
  }
  return ERROR_SUCCESS;
}

// The sections that the install section's lines of `directive` name, in order.
std::vector<std::string> named_sections(const InfSection& section, const char* directive) {
  std::vector<std::string> names;
  for (const InfLine& line : section.lines)
    if (line.has_key && equal_ignoring_case(line.key, directive))
      for (const std::string& name : line.fields)
        if (!name.empty()) names.push_back(name);
  return names;
}

using LineAction = DWORD (*)(const Fields&, HKEY);

DWORD each_line(const OpenInf& inf, const std::vector<std::string>& sections, HKEY relative, LineAction action) {
  for (const std::string& name : sections) {
    const int index = inf.file.find_section(name);
    if (index < 0) return ERROR_SECTION_NOT_FOUND;
    for (const InfLine& line : inf.file.sections()[std::size_t(index)].lines) {
      if (line.has_key) continue;
      // With no source given, directory id 1 in these lines means the INF file's own folder.
      if (DWORD error = action(Fields(inf, line, nullptr), relative); error != ERROR_SUCCESS) return error;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::optional<std::string> OpenInf::directory(long id, const std::string* source) const {
  // The caller's ids are looked up first, so they can also override the built-in ones.
  if (auto it = user_ids.find(id); it != user_ids.end()) return it->second;
  const std::string windows = system_folder(GetWindowsDirectoryA);
  switch (id) {
    case 1: return source ? *source : folder;
    case 10: return windows;
    case 11: return system_folder(GetSystemDirectoryA);
    case 12: return system_folder(GetSystemDirectoryA) + "\\Drivers";
    case 17: return windows + "\\Inf";
    case 20: return windows + "\\Fonts";
    case 24: return windows.substr(0, 2);
    case 16422: return to_windows_path(special_folder(SpecialFolder::program_files));
    default: return std::nullopt;
  }
}

std::string OpenInf::substitute(std::string_view raw, const std::string* source) const {
  return file.substitute(raw, [&](long id) { return directory(id, source); });
}

DWORD install_section(const OpenInf& inf, const InfSection& section, const InstallRequest& request) {
  if (request.flags & SPINST_FILES)
    for (const std::string& directive : named_sections(section, "CopyFiles"))
      if (DWORD error = copy_files(inf, directive, request); error != ERROR_SUCCESS) return error;
  if (request.flags & SPINST_INIFILES) {
    const auto update = [](const Fields& f, HKEY) { return update_ini_line(f); };
    if (DWORD error = each_line(inf, named_sections(section, "UpdateInis"), nullptr, update); error != ERROR_SUCCESS)
      return error;
  }
  if (request.flags & SPINST_REGISTRY) {
    // DelReg comes before AddReg, so that a section can clear a key and fill it anew; the other
    // way round would delete what was just written.
    if (DWORD error = each_line(inf, named_sections(section, "DelReg"), request.relative_root, del_reg_line);
        error != ERROR_SUCCESS)
      return error;
    if (DWORD error = each_line(inf, named_sections(section, "AddReg"), request.relative_root, add_reg_line);
        error != ERROR_SUCCESS)
      return error;
  }
  return ERROR_SUCCESS;
}

}  // namespace norv::platform::setupapi
