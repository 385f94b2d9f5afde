// Reading the disk description's sections.
#include "setup/disk_description.h"

#include <cstdio>

#include "common/ascii.h"
#include "norv/whole_file.h"
#include "setup/logfile_text.h"
#include "win/errors.h"
#include "win/sysinfo.h"

namespace setup {

namespace {

// Larger files are not a disk description.
constexpr std::size_t kMaxLogfileBytes = 4u << 20;
// What the system drive needs beyond the sections' files outside Windows NT.
constexpr std::uint64_t kSystemDriveExtra = 15'728'640;

// A failed version query counts as not Windows NT, so ReadSystemDriveSize then adds the extra
// space.
bool IsWindowsNt() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// The lines of `name`: nullopt when the section is missing; `too_long` when one of them is
// longer than `max_line` (or holds a NUL), which makes the section malformed.
struct SectionLines {
  std::vector<std::string_view> lines;
  bool malformed = false;
};
// The returned views point into the string that `text` owns, so `text` must outlive the result.
// The readers below hold both as locals of one call.
std::optional<SectionLines> Lines(const LogfileText& text, std::string_view name, std::size_t max_line) {
  const auto section = text.Find(name);
  if (!section) return std::nullopt;
  SectionLines out;
  for (std::size_t i = section->first; i < section->end; ++i) {
    const std::string_view line = text.lines()[i];
    // A bad line only sets the flag, so that each reader can choose its own error:
    // ReadDiskIdentification answers kDiskIdMissing where the others answer E_FAIL.
    if (line.size() > max_line || line.find('\0') != std::string_view::npos) out.malformed = true;
    out.lines.push_back(line);
  }
  return out;
}

// "key=value": nullopt without "=".
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
  // The first "=" splits, so "a=b=c" gives "a" and "b=c". The key may come back empty; callers
  // that mind must check.
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return std::pair{line.substr(0, equals), line.substr(equals + 1)};
}

// Empty pieces are dropped: "a,,b," gives "a" and "b", and an empty text gives an empty list.
std::vector<std::string> SplitValues(std::string_view text) {
  std::vector<std::string> values;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view value = text.substr(0, comma);
    if (!value.empty()) values.emplace_back(value);
    // Must come before the prefix is removed: npos + 1 wraps to 0, which would remove nothing and
    // loop forever.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return values;
}

// No "0x" and no padding: E_FAIL gives "80004005". A 32-bit code needs eight digits at most, so
// the buffer suffices.
std::string Hex(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

HRESULT DiskDescription::Open() { return Open("Logfile.ini"); }

// A failed read returns before OpenText, so a text opened earlier stays in use.
HRESULT DiskDescription::Open(const std::string& path) {
  auto text = norv::read_whole_text(path, kMaxLogfileBytes);
  if (!text) return E_FAIL;
  OpenText(std::move(*text));
  return S_OK;
}

// Only stores the text; each reader splits it anew. Lists read from an earlier text stay until
// their own reader succeeds again.
void DiskDescription::OpenText(std::string text) {
  text_ = std::move(text);
  open_ = true;
}

HRESULT DiskDescription::ReadDiskIdentification() {
  if (!open_) return E_FAIL;
  const LogfileText text(text_);
  const auto section = Lines(text, "DiskIdentification", kMaxLogfileLine);
  if (!section) return DISP_E_PARAMNOTFOUND;
  if (section->lines.empty() || section->malformed) return kDiskIdMissing;
  // Only the first line counts, and its key must match in exact case, although the section's name
  // is found in any case.
  const auto pair = KeyValue(section->lines.front());
  if (!pair || pair->first != "DiskID") return kDiskIdMissing;
  disk_id_ = pair->second;
  return S_OK;
}

HRESULT DiskDescription::ReadDiskInformation() {
  if (!open_) return E_FAIL;
  const LogfileText text(text_);
  const auto section = Lines(text, "DiskInformation", kMaxLogfileLine);
  if (!section) return DISP_E_PARAMNOTFOUND;
  if (section->malformed) return E_FAIL;
  std::vector<std::string> labels;
  for (std::string_view line : section->lines) {
    // The label runs from the first quote to the last, so 1="Disk 1" gives Disk 1 and inner quotes
    // are kept. A single quote makes both positions equal and is refused.
    const std::size_t first = line.find('"');
    const std::size_t last = line.rfind('"');
    if (first == std::string_view::npos || last == first) return E_FAIL;
    labels.emplace_back(line.substr(first + 1, last - first - 1));
  }
  // Stored only once every line has passed, so a bad line leaves the earlier labels as they were.
  // The section and value lists are replaced in the same way.
  disk_labels_ = std::move(labels);
  return S_OK;
}

HRESULT DiskDescription::ReadSectionInformation() {
  if (!open_) return E_FAIL;
  const LogfileText text(text_);
  const auto section = Lines(text, "SectionInformation", kMaxLogfileLine);
  if (!section) return DISP_E_PARAMNOTFOUND;
  if (section->malformed) return E_FAIL;
  std::vector<SectionSize> sections;
  for (std::string_view line : section->lines) {
    const auto pair = KeyValue(line);
    // ParseDecimal takes digits only, up to 4294967295, so a "*" that was never filled in fails
    // here.
    const auto size = pair ? ParseDecimal(pair->second) : std::nullopt;
    if (!size || pair->first.empty()) return E_FAIL;
    sections.push_back({std::string(pair->first), *size});
  }
  sections_ = std::move(sections);
  return S_OK;
}

// The figures go by position, not by key: the first line is the software, the second the content,
// and further lines are ignored. Outputs and members are set only when both lines parse.
HRESULT DiskDescription::ReadSystemDriveSize(std::uint64_t& software, std::uint64_t& content) {
  if (!open_) return E_FAIL;
  const LogfileText text(text_);
  const auto section = Lines(text, "SystemDriveSize", kMaxLogfileLine);
  if (!section) return DISP_E_PARAMNOTFOUND;
  if (section->malformed || section->lines.size() < 2) return E_FAIL;
  std::uint64_t figures[2] = {};
  for (int i = 0; i < 2; ++i) {
    const auto pair = KeyValue(section->lines[std::size_t(i)]);
    const auto bytes = pair ? ParseDecimal(pair->second) : std::nullopt;
    if (!bytes) return E_FAIL;
    // Added in 64 bits, since a figure near the 32-bit limit would otherwise wrap: 4294967295
    // becomes 4310695935.
    figures[i] = *bytes + (IsWindowsNt() ? 0 : kSystemDriveExtra);
  }
  system_drive_software_ = software = figures[0];
  system_drive_content_ = content = figures[1];
  return S_OK;
}

// Every key must already be in sections_, so ReadSectionInformation has to succeed first; without
// it any line here gives E_FAIL. The values after the "=" are not checked against sections_.
HRESULT DiskDescription::ReadValueLists(std::string_view name, std::size_t max_line, std::vector<ValueList>& into) {
  if (!open_) return E_FAIL;
  const LogfileText text(text_);
  const auto section = Lines(text, name, max_line);
  if (!section) return DISP_E_PARAMNOTFOUND;
  if (section->malformed) return E_FAIL;
  std::vector<ValueList> lists;
  for (std::string_view line : section->lines) {
    const auto pair = KeyValue(line);
    if (!pair || !IsKnownSection(pair->first)) return E_FAIL;
    lists.push_back({std::string(pair->first), SplitValues(pair->second)});
  }
  into = std::move(lists);
  return S_OK;
}

HRESULT DiskDescription::ReadSectionDependencies() {
  return ReadValueLists("SectionDependencies", kMaxLogfileLine, dependencies_);
}
HRESULT DiskDescription::ReadCopyGroups() { return ReadValueLists("CopyGroups", kMaxLogfileListLine, copy_groups_); }
HRESULT DiskDescription::ReadVersionInfo() { return ReadValueLists("VersionInfo", kMaxLogfileListLine, version_info_); }
HRESULT DiskDescription::ReadTransparentUninstallInfo() {
  return ReadValueLists("TransparentSectionUninstallInfo", kMaxLogfileLine, transparent_uninstall_);
}

// Stops at the first result other than S_OK, a missing section included. What earlier steps stored
// stays in place.
HRESULT DiskDescription::ReadAll(std::string* message) {
  struct Step {
    HRESULT (DiskDescription::*read)();
    const char* what;
  };
  // The system drive figures belong to the section information.
  const auto system_drive = [](DiskDescription& self) {
    // The two outputs are dropped here because ReadSystemDriveSize also keeps the figures in
    // members.
    std::uint64_t software = 0, content = 0;
    return self.ReadSystemDriveSize(software, content);
  };
  // The section information has to precede the dependencies, copy groups and version information,
  // whose keys are checked against it. The null entry stands for the lambda, as
  // ReadSystemDriveSize takes arguments and does not fit the pointer type.
  const Step steps[] = {
      {&DiskDescription::ReadDiskIdentification, "disk identification"},
      {&DiskDescription::ReadDiskInformation, "disk information"},
      {&DiskDescription::ReadSectionInformation, "section information"},
      {nullptr, "section information"},
      {&DiskDescription::ReadSectionDependencies, "section dependencies"},
      {&DiskDescription::ReadCopyGroups, "section components"},
      {&DiskDescription::ReadVersionInfo, "version information"},
  };
  for (const Step& step : steps) {
    const HRESULT result = step.read ? (this->*step.read)() : system_drive(*this);
    if (result != S_OK) {
      if (message) *message = std::string("Failed to get ") + step.what + " from the disk " + Hex(result) + "\n";
      return result;
    }
  }
  // The result is not looked at, so a disk without this section still reads successfully.
  ReadTransparentUninstallInfo();
  return S_OK;
}

bool DiskDescription::IsKnownSection(std::string_view name) const {
  for (const SectionSize& section : sections_)
    if (EqualsNoCase(section.name, name)) return true;
  return false;
}

// The first match wins when a name is listed twice. 0 means either an unknown section or one
// listed with size 0; IsKnownSection tells them apart.
std::uint32_t DiskDescription::SectionBytes(std::string_view name) const {
  for (const SectionSize& section : sections_)
    if (EqualsNoCase(section.name, name)) return section.size;
  return 0;
}

}  // namespace setup
