// The show file as it goes into a package: every file name points into the package's folders,
// and a name of the suite's own content that stays behind reaches the recipient's installed
// content from the unpacked show.
#include <strings.h>

#include "catalog/content_catalog.h"
#include "catalog/path_text.h"
#include "packager/kinds.h"
#include "reduction/temp_folder.h"
#include "tellarion/packager.h"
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

}  // namespace

bool PackageShowPackager::RewriteShowForPackage(PackageEntry& entry, reduction::PrivateTempFolder& temp) const {
  std::string text;
  if (!read_all(entry.source_path, &text)) return false;
  const catalog::ContentCatalog& table = *file_table_;
  // The names each table entry was collected under, resolved the way the show resolves them.
  std::vector<std::string> resolved_sources;
  for (std::size_t i = 0; i < table.used_count(); ++i)
    resolved_sources.push_back(table.ResolveAgainstShow(table.GetEntry(i)->source_name));

  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::size_t line_end = end;
    if (line_end > start && text[line_end - 1] == '\r') --line_end;
    std::string line = text.substr(start, line_end - start);
    const std::size_t equals = line.find_last_of('=');
    if ((starts_with(line, "Filename") || starts_with(line, "SoundFilename")) && equals != std::string::npos &&
        equals + 1 < line.size()) {
      const std::string value = line.substr(equals + 1);
      const std::string resolved = table.ResolveAgainstShow(value);
      std::string replacement;
      for (std::size_t i = 0; i < resolved_sources.size() && !resolved.empty(); ++i) {
        const PackageEntry& packed = *table.GetEntry(i);
        if ((packed.kind & (catalog::kKindShow | catalog::kKindOther)) == 0 &&
            strcasecmp(resolved_sources[i].c_str(), resolved.c_str()) == 0) {
          replacement = "." + packed.package_name;
          break;
        }
      }
      if (replacement.empty() && !include_suite_content_ && !resolved.empty() && table.IsShippedContent(resolved) &&
          !(value.size() > 1 && value[1] == ':') && !starts_with(value, "\\\\")) {
        replacement = "..\\..\\..\\" + below_content_root(resolved, value);
      }
      if (!replacement.empty()) line = line.substr(0, equals + 1) + replacement;
    }
    out += line;
    out.append(text, line_end, next - line_end);
    start = next;
  }

  const std::string copy = temp.NewFileName(reduction::FileStem(entry.source_path), ".tmp");
  if (copy.empty()) return false;
  HANDLE file = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) && written == out.size();
  if (!CloseHandle(file) || !ok) return false;
  entry.source_path = copy;
  entry.size = static_cast<std::uint32_t>(out.size());
  return true;
}

}  // namespace tellarion
