// The install medium builder: reads the manifest, finds every staged file, works out the sizes
// written "*", then writes the container and the filled-in Logfile.ini. Everything is checked
// before the first byte is written, and a failure while writing removes what was written.
#include "setup/medium_builder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "common/ascii.h"
#include "foundation/file_version.h"
#include "norv/file_access.h"
#include "norv/temporary_file.h"
#include "norv/whole_file.h"
#include "setup/disk_description.h"
#include "setup/install_paths.h"
#include "setup/logfile_text.h"
#include "setup/trn_writer.h"
#include "win/errors.h"
#include "win/file.h"

namespace setup {

namespace {

constexpr std::size_t kMaxManifestBytes = 4u << 20;

// One staged file: the first line that names it gives the container entry its spelling.
struct StagedFile {
  std::string path;
  TrnFileFacts facts;
  std::uint32_t size = 0;
};

// A size field of the manifest: its line and where its text stands, so it can be filled in.
struct SizeField {
  std::size_t line = 0;
  std::size_t at = 0;
  bool placeholder = false;
};

struct FileSection {
  std::string name;
  std::uint64_t bytes = 0;         // every file's size
  std::uint64_t system_bytes = 0;  // files bound for the Windows and system folders
};

// The first four words must be the whole macro. The last two may carry a folder, as in
// "SYSTEMDIR\Sub", which matches how ResolveDestination looks for them.
bool BoundForSystemDrive(std::string_view macro) {
  for (std::string_view word : {"FONTDIR", "DRIVERDIR", "SYSTEMNORVDIR", "NORVTHEMEDIR"})
    if (EqualsNoCase(macro, word)) return true;
  return ContainsNoCase(macro, "WINDOWSDIR") || ContainsNoCase(macro, "SYSTEMDIR");
}

// Also refuses an empty key, so "=5" is an error in the manifest.
std::optional<std::pair<std::string_view, std::string_view>> KeyValue(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  return std::pair{line.substr(0, equals), line.substr(equals + 1)};
}

std::string LineError(std::size_t line, const std::string& what) {
  return "Logfile.ini line " + std::to_string(line + 1) + ": " + what;
}

// Plan must succeed before Write, which relies on the staged files and filled-in sizes that Plan
// collects. Plan appends to the members without clearing them, so one builder serves one build.
// The caller's error string is held by reference and must outlive the builder.
class MediumBuilder {
 public:
  MediumBuilder(std::string manifest_text, std::string staging, std::string& error)
      : text_(std::move(manifest_text)), staging_(std::move(staging)), error_(error) {}

  // The order matters: the file sections are found through the names in the section information,
  // and the totals need both the copy groups and the finished file sections.
  bool Plan() { return ReadSectionInformation() && ReadCopyGroups() && ReadFileSections() && FillTotals(); }
  bool Write(const std::string& out);

 private:
  // Returns false so that a check can report and leave in one statement.
  bool Fail(std::size_t line, const std::string& what) {
    error_ = LineError(line, what);
    return false;
  }
  bool ReadSectionInformation();
  bool ReadCopyGroups();
  bool ReadFileSections();
  bool ReadFileLine(std::size_t index, FileSection& section);
  bool Stage(const LogfileFileLine& line, std::size_t index, std::uint32_t& size);
  bool FillTotals();
  // The pointer goes into sections_ and would dangle if that vector grew, so it is used only in
  // FillTotals, after the last section has been added.
  const FileSection* SectionNamed(std::string_view name) const {
    for (const FileSection& section : sections_)
      if (EqualsNoCase(section.name, name)) return &section;
    return nullptr;
  }
  std::string FilledText() const;

  LogfileText text_;
  std::string staging_;
  std::string& error_;
  std::vector<std::pair<std::string, SizeField>> section_sizes_;  // SectionInformation, in order
  std::vector<std::pair<std::string, std::vector<std::string>>> copy_groups_;
  std::vector<FileSection> sections_;
  std::map<std::string, StagedFile> staged_;  // by lower-case tag and name
  // The keys in the order first met. The map sorts by key, so without this list the packing order
  // would be lost.
  std::vector<std::string> staged_order_;
  std::map<std::size_t, std::uint64_t> filled_;  // line -> the size that replaces its "*"
};

// A name here may be a file section or a copy group; FillTotals decides which when it has a "*" to
// fill.
bool MediumBuilder::ReadSectionInformation() {
  const auto found = text_.Find("SectionInformation");
  // There is no line to point at, so the message names the first one.
  if (!found) return Fail(0, "no [SectionInformation]");
  for (std::size_t i = found->first; i < found->end; ++i) {
    const std::string_view line = text_.lines()[i];
    const auto pair = KeyValue(line);
    if (line.size() > kMaxLogfileLine || !pair) return Fail(i, "expected section=size");
    const bool placeholder = pair->second == "*";
    if (!placeholder && !ParseDecimal(pair->second)) return Fail(i, "a size must be a decimal number or *");
    section_sizes_.push_back({std::string(pair->first), {i, std::size_t(pair->second.data() - line.data()), placeholder}});
  }
  return true;
}

bool MediumBuilder::ReadCopyGroups() {
  const auto found = text_.Find("CopyGroups");
  // Copy groups are optional, but without them a "*" in SystemDriveSize has nothing to be measured
  // by and fails in FillTotals.
  if (!found) return true;
  for (std::size_t i = found->first; i < found->end; ++i) {
    const auto pair = KeyValue(text_.lines()[i]);
    if (text_.lines()[i].size() > kMaxLogfileListLine || !pair) return Fail(i, "expected group=section,...");
    std::vector<std::string> members;
    std::string_view rest = pair->second;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      // A comma at position 0 marks an empty piece, which is skipped: "a,,b" gives "a" and "b".
      // Without a comma the position is npos and the whole rest is taken.
      if (comma != 0) members.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    copy_groups_.push_back({std::string(pair->first), std::move(members)});
  }
  return true;
}

bool MediumBuilder::ReadFileSections() {
  // Files are packed in the order the manifest lists them.
  std::map<std::size_t, std::pair<std::string, LogfileSection>> in_file_order;
  for (const auto& [name, field] : section_sizes_)
    if (const auto found = text_.Find(name)) in_file_order.emplace(found->header, std::pair{name, *found});
  for (const auto& [header, named] : in_file_order) {
    FileSection section{named.first};
    for (std::size_t i = named.second.first; i < named.second.end; ++i)
      if (!ReadFileLine(i, section)) return false;
    sections_.push_back(std::move(section));
  }
  return true;
}

bool MediumBuilder::ReadFileLine(std::size_t index, FileSection& section) {
  const std::string_view line = text_.lines()[index];
  if (line.size() > kMaxLogfileLine) return Fail(index, "longer than 259 characters");
  const auto parsed = ParseFileLine(line, true);
  if (!parsed) return Fail(index, "malformed file line (eight fields; plain names and folders below their base, fewer than 260 characters)");
  std::uint32_t staged_size = 0;
  // Runs even when the line states a size, so every listed file has to exist in the staging
  // folder.
  if (!Stage(*parsed, index, staged_size)) return false;
  // A size written in the manifest wins over the staged file's; only a "*" takes the real size and
  // is noted for filling in.
  const std::uint32_t size = parsed->size.value_or(staged_size);
  if (!parsed->size) filled_[index] = size;
  // Counted for each line: a file named by two lines is packed once but adds its size twice.
  section.bytes += size;
  if (BoundForSystemDrive(parsed->destination_macro)) section.system_bytes += size;
  return true;
}

bool MediumBuilder::Stage(const LogfileFileLine& line, std::size_t index, std::uint32_t& size) {
  // Lines were split at '\n', so neither part can contain it and the key is unambiguous. Plain
  // joining would make "ab" with "c" equal to "a" with "bc".
  const std::string key = Lower(line.source_tag) + '\n' + Lower(line.file_name);
  // A later line for the same file reuses the known size and adds no second container entry.
  if (const auto known = staged_.find(key); known != staged_.end()) {
    size = known->second.size;
    return true;
  }
  std::string folder = WithSlash(staging_);
  // An empty tag or a single space means the staging folder itself.
  if (!line.source_tag.empty() && line.source_tag != " ") folder += WithSlash(line.source_tag);
  StagedFile file;
  file.path = folder + line.file_name;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(file.path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Fail(index, "no staged file " + file.path);
  // Only the low half of the size is kept below, which is the full size just when the high half is
  // 0.
  if (data.nFileSizeHigh != 0) return Fail(index, "the staged file " + file.path + " is 4 GB or larger");
  file.size = data.nFileSizeLow;
  file.facts = {line.file_name, line.source_tag, data.ftLastWriteTime,
                norv::foundation::GetFileProductVersion(file.path), norv::owner_may_run(file.path)};
  size = file.size;
  staged_order_.push_back(key);
  staged_.emplace(key, std::move(file));
  return true;
}

bool MediumBuilder::FillTotals() {
  // nullopt means no such group. Members without a file section add nothing, so a group of only
  // such names totals 0.
  auto group_bytes = [&](std::string_view group, bool system_only) -> std::optional<std::uint64_t> {
    for (const auto& [name, members] : copy_groups_) {
      if (!EqualsNoCase(name, group)) continue;
      std::uint64_t total = 0;
      for (const std::string& member : members)
        if (const FileSection* section = SectionNamed(member)) total += system_only ? section->system_bytes : section->bytes;
      return total;
    }
    return std::nullopt;
  };
  for (const auto& [name, field] : section_sizes_) {
    if (!field.placeholder) continue;
    std::optional<std::uint64_t> total;
    // A file section takes precedence over a copy group of the same name.
    if (const FileSection* section = SectionNamed(name)) total = section->bytes;
    else total = group_bytes(name, false);
    if (!total) return Fail(field.line, name + " is neither a file section nor a copy group");
    filled_[field.line] = *total;
  }
  if (const auto drive = text_.Find("SystemDriveSize")) {
    for (std::size_t i = drive->first; i < drive->end; ++i) {
      const auto pair = KeyValue(text_.lines()[i]);
      if (!pair) return Fail(i, "expected key=bytes");
      if (pair->second != "*") continue;
      // Lines and copy groups are matched by position: the first line is measured by the first
      // group, the second by the second. Reordering [CopyGroups] therefore changes the figures.
      const std::size_t group = i - drive->first;
      if (group >= copy_groups_.size()) return Fail(i, "no copy group to measure the system drive by");
      // The name comes from copy_groups_ itself, so the lookup finds a group and the dereference
      // holds.
      filled_[i] = *group_bytes(copy_groups_[group].first, true);
    }
  }
  // Totals are summed in 64 bits and checked here once. Two files of 3,000,000,000 bytes make
  // 6,000,000,000, which ParseDecimal would refuse when the disk is read.
  for (const auto& [line, bytes] : filled_)
    if (bytes > 0xFFFFFFFFu) return Fail(line, "the size does not fit in 32 bits");
  return true;
}

std::string MediumBuilder::FilledText() const {
  std::string out;
  for (std::size_t i = 0; i < text_.lines().size(); ++i) {
    std::string_view line = text_.lines()[i];
    if (const auto filled = filled_.find(i); filled != filled_.end()) {
      // The "*" is the line's last character in every place a size may stand.
      out.append(line.substr(0, line.size() - 1));
      // With 1200 filled in, "Main=*" becomes "Main=1200".
      out += std::to_string(filled->second);
    } else {
      out.append(line);
    }
    // Every line, the last included, gets CR LF, whatever ending the manifest used.
    out += "\r\n";
  }
  return out;
}

bool MediumBuilder::Write(const std::string& out) {
  std::uint32_t build = 0;
  // The "time" file is optional: if it cannot be read, or holds no number that fits 32 bits, the
  // build is 0. Only the first run of digits counts, so "v12.34" gives 12.
  if (const auto time = norv::read_whole_text(WithSlash(staging_) + "time", 64)) {
    std::string digits;
    for (char c : *time)
      if (c >= '0' && c <= '9') digits += c;
      else if (!digits.empty()) break;
    build = ParseDecimal(digits).value_or(0);
  }
  const std::string container = WithSlash(out) + "Data.trn";
  TrnWriter writer(container);
  for (const std::string& key : staged_order_) {
    const StagedFile& file = staged_.at(key);
    if (!writer.AddFile(file.facts, file.path)) {
      error_ = "cannot pack " + file.path;
      return false;
    }
  }
  if (!writer.Finish(build)) {
    error_ = "cannot write " + container;
    return false;
  }
  // The text goes to a temporary file first and replaces Logfile.ini only when complete, so a
  // failed write does not leave a partial one under the final name.
  const std::string logfile = WithSlash(out) + "Logfile.ini";
  norv::TemporaryFile temporary(logfile, "log");
  const std::string filled = FilledText();
  HANDLE file = temporary.name().empty() ? INVALID_HANDLE_VALUE
                                         : CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr,
                                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  // A short write counts as a failure too, hence the comparison of the byte counts.
  bool ok = file != INVALID_HANDLE_VALUE &&
            WriteFile(file, filled.data(), DWORD(filled.size()), &written, nullptr) && written == filled.size();
  // The handle was opened without sharing, so it has to be closed before the file can be moved
  // into place. CloseHandle stands first in the condition so that it also runs after a failed
  // write.
  if (file != INVALID_HANDLE_VALUE) ok = CloseHandle(file) && ok;
  ok = ok && SUCCEEDED(temporary.replace(logfile));
  if (!ok) {
    // The container is already finished at this point; it is removed so that it does not stay
    // behind without its Logfile.ini.
    DeleteFileA(container.c_str());
    error_ = "cannot write " + logfile;
  }
  return ok;
}

}  // namespace

bool BuildMedium(const std::string& manifest, const std::string& staging, const std::string& out, std::string& error) {
  auto text = norv::read_whole_text(manifest, kMaxManifestBytes);
  if (!text) {
    error = "cannot read " + manifest;
    return false;
  }
  MediumBuilder builder(std::move(*text), staging, error);
  return builder.Plan() && builder.Write(out);
}

}  // namespace setup
