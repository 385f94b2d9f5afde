// The show file as it goes into a package: every file name points into the package's folders,
// and a name of the suite's own content that stays behind reaches the recipient's installed
// content from the unpacked show. Effect descriptions go the same way: each name in them points
// at the packed file, seen from the description's own place in the package.
#include <strings.h>

#include <functional>

#include "catalog/content_catalog.h"
#include "catalog/path_text.h"
#include "packager/kinds.h"
#include "reduction/temp_folder.h"
#include "showfile/show_keys.h"
#include "tellarion/packager.h"
#include "tellarion/show_content_file.h"
#include "win/file.h"

namespace tellarion {

namespace {

using catalog::PackageEntry;

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool read_all(const std::string& path, std::string* bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char block[8192];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, block, sizeof block, &read, nullptr) != FALSE) && read > 0) bytes->append(block, read);
  CloseHandle(file);
  return ok;
}

// The part of a shipped content path below the content root: after "\Norv\Content\" when the
// path has it, else the name without its leading "." and ".." steps.
std::string below_content_root(const std::string& resolved, const std::string& value) {
  std::string lower = resolved;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string root = "\\norv\\content\\";
  if (const std::size_t at = lower.find(root); at != std::string::npos) return resolved.substr(at + root.size());
  std::string rest = value;
  while (starts_with(rest, ".\\") || starts_with(rest, "..\\")) rest.erase(0, rest.find('\\') + 1);
  return rest;
}

// Each line of a text (CR LF or LF kept as they are) handed to `edit`, which may change it.
std::string edit_lines(const std::string& text, const std::function<void(std::string&)>& edit) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::size_t line_end = end;
    if (line_end > start && text[line_end - 1] == '\r') --line_end;
    std::string line = text.substr(start, line_end - start);
    edit(line);
    out += line;
    out.append(text, line_end, next - line_end);
    start = next;
  }
  return out;
}

// The path of the package file `to` as a name in the package file `from` takes it: relative to
// the folder `from` is unpacked into. Both begin with "\".
std::string package_relative(const std::string& from, const std::string& to) {
  std::size_t common = 0;  // length of the shared folders, up to and including a "\"
  for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(from[i])) != std::tolower(static_cast<unsigned char>(to[i]))) break;
    if (from[i] == '\\') common = i + 1;
  }
  std::string relative;
  for (std::size_t i = common; i < from.size(); ++i)
    if (from[i] == '\\') relative += "..\\";
  return relative + to.substr(common);
}

}  // namespace

const PackageEntry* PackageShowPackager::PackedFileAt(const std::string& resolved) const {
  if (resolved.empty()) return nullptr;
  const catalog::ContentCatalog& table = *file_table_;
  // A file named exactly wins over one whose name differs only in case: both are files of
  // their own, each packed apart.
  const PackageEntry* found = nullptr;
  for (std::size_t i = 0; i < table.used_count(); ++i) {
    const PackageEntry& packed = *table.GetEntry(i);
    // The show goes to its own name and installer files to the installer's folder: neither is
    // beside the unpacked show under its package name.
    if ((packed.kind & (catalog::kKindShow | catalog::kKindProgram)) != 0) continue;
    const std::string source = table.ResolveAgainstShow(packed.source_name);
    if (source == resolved) return &packed;
    if (found == nullptr && strcasecmp(source.c_str(), resolved.c_str()) == 0) found = &packed;
  }
  return found;
}

bool PackageShowPackager::WritePackedCopy(PackageEntry& entry, const std::string& text, const char* extension,
                                          reduction::PrivateTempFolder& temp) const {
  const std::string copy = temp.NewFileName(reduction::FileStem(entry.source_path), extension);
  if (copy.empty()) return false;
  HANDLE file = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  if (!CloseHandle(file) || !ok) return false;
  entry.source_path = copy;
  entry.size = static_cast<std::uint32_t>(text.size());
  return true;
}

bool PackageShowPackager::RewriteShowForPackage(PackageEntry& entry, reduction::PrivateTempFolder& temp) const {
  std::string text;
  if (!read_all(entry.source_path, &text)) return false;
  const catalog::ContentCatalog& table = *file_table_;
  const std::string out = edit_lines(text, [&](std::string& line) {
    const std::size_t equals = line.find_last_of('=');
    if (!(starts_with(line, "Filename") || starts_with(line, "SoundFilename")) || equals == std::string::npos ||
        equals + 1 >= line.size())
      return;
    const std::string value = line.substr(equals + 1);
    const std::string resolved = table.ResolveAgainstShow(value);
    std::string replacement;
    if (const PackageEntry* packed = PackedFileAt(resolved); packed != nullptr) {
      replacement = "." + packed->package_name;
    } else if (!include_suite_content_ && !resolved.empty() && table.IsShippedContent(resolved) &&
               !(value.size() > 1 && value[1] == ':') && !starts_with(value, "\\\\")) {
      replacement = "..\\..\\..\\" + below_content_root(resolved, value);
    }
    if (!replacement.empty()) line = line.substr(0, equals + 1) + replacement;
  });
  return WritePackedCopy(entry, out, ".tmp", temp);
}

bool PackageShowPackager::RewriteDescriptionForPackage(PackageEntry& entry,
                                                       reduction::PrivateTempFolder& temp) const {
  std::string text;
  const std::string description = entry.source_path;
  if (!read_all(description, &text)) return false;
  const std::string out = edit_lines(text, [&](std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 >= line.size()) return;
    const std::string_view key = std::string_view(line).substr(0, equals);
    bool names_file = showkeys::IsLeadingPart(key, "EffectFilename");
    for (int number = 1; number <= 4 && !names_file; ++number) names_file = showkeys::MatchesAux(key, number);
    if (!names_file) return;
    // The name as the player would find it here; a file the package carries is then named as
    // the unpacked description finds it beside itself. Others (the suite's own content left
    // behind) keep their name, which the recipient's content root answers.
    std::string resolved;
    if (!ResolveContentName(description, line.c_str() + equals + 1, &resolved)) return;
    if (const PackageEntry* packed = PackedFileAt(resolved); packed != nullptr)
      line = line.substr(0, equals + 1) + package_relative(entry.package_name, packed->package_name);
  });
  return WritePackedCopy(entry, out, ".dve", temp);
}

}  // namespace tellarion
