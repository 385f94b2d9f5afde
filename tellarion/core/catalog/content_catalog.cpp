/*
 * Keeps two lists: the content names read from Contents.dat at construction, and the file table of
 * one package. ResetTable must run before files are added, because the capacity starts at zero and
 * a full table takes nothing more. Entries then come from AddFile or, for the player archive, from
 * AddEntry, and both raise the same overall totals.
 */
#include "catalog/content_catalog.h"

#include <algorithm>

#include "catalog/path_text.h"
#include "show/show_paths.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/module.h"

namespace tellarion::catalog {

namespace {

constexpr std::size_t kCompared = 260;
constexpr const char* kContentRoot = "\\Norv\\Content\\";

// Orders names by at most their first 260 characters, as if in lower case, so "_" comes before the
// letters. Contents.dat must be sorted the same way, or the halving search misses names.
bool less_ignoring_case(const std::string& a, const std::string& b) {
  return _strnicmp(a.c_str(), b.c_str(), kCompared) < 0;
}

std::string running_program_folder() {
  char name[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
  // For a path that does not fit, GetModuleFileNameA returns the buffer size, so a length of
  // MAX_PATH means a cut name.
  if (length == 0 || length >= MAX_PATH) return {};
  return FolderOf(name);
}

// The lines of a text file, CR LF or LF, long lines cut into pieces; empty lines dropped.
bool read_lines(const std::string& path, std::size_t most_lines, std::size_t longest, std::vector<std::string>* lines) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string line;
  auto keep = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && lines->size() < most_lines) lines->push_back(line);
    line.clear();
  };
  char block[4096];
  DWORD read = 0;
  while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) {
    for (DWORD i = 0; i < read; ++i) {
      if (block[i] == '\n') {
        keep();
        continue;
      }
      line += block[i];
      // A line of exactly `longest` characters is stored here; its CR LF then makes an empty line,
      // which is dropped.
      if (line.size() == longest) keep();
    }
  }
  keep();
  CloseHandle(file);
  return true;
}

}  // namespace

ContentCatalog::ContentCatalog(std::string program_folder) : program_folder_(std::move(program_folder)) {
  if (program_folder_.empty()) program_folder_ = running_program_folder();
  LoadContentsList();
}

bool ContentCatalog::LoadContentsList() {
  contents_.clear();
  // A missing list means that every file is the user's own.
  read_lines(program_folder_ + "Contents.dat", kMostContentLines, kLongestContentLine, &contents_);
  return true;
}

// For "C:\Norv\Content\Sounds\a.wav" the first 16 characters are skipped and "Sounds\a.wav" is
// looked up.
bool ContentCatalog::IsShippedContent(const std::string& path) const {
  std::string key = path;
  if (path.size() > 2 && _strnicmp(path.c_str() + 2, kContentRoot, std::strlen(kContentRoot)) == 0)
    key = path.substr(2 + std::strlen(kContentRoot));
  // The list is sorted without regard to case, so a halving search finds a name.
  const auto found = std::lower_bound(contents_.begin(), contents_.end(), key, less_ignoring_case);
  // lower_bound gives the first name not below the key, so a comparison the other way round must
  // tell a match from a mere neighbour.
  return found != contents_.end() && !less_ignoring_case(key, *found);
}

// AddFile and AddEntry stop at capacity_, so the reserved vector does not move while they fill it,
// and pointers from GetEntry hold until the next reset. The content list and the picture reduction
// settings are kept.
void ContentCatalog::ResetTable(const std::string& show_path, std::size_t capacity, IPixvertManager* manager,
                                bool include_suite_content) {
  show_path_ = show_path;
  manager_ = manager;
  include_suite_content_ = include_suite_content;
  entries_.clear();
  entries_.shrink_to_fit();
  entries_.reserve(capacity);
  capacity_ = capacity;
  player_entries_ = 0;
  total_source_ = total_estimated_ = player_estimated_ = player_source_ = 0;
}

const PackageEntry* ContentCatalog::GetEntry(std::size_t index) const {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

PackageEntry* ContentCatalog::GetEntry(std::size_t index) {
  return index < entries_.size() ? &entries_[index] : nullptr;
}

const PackageEntry* ContentCatalog::FindEntry(const std::string& source_name) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const PackageEntry& e) { return e.source_name == source_name; });
  return found != entries_.end() ? &*found : nullptr;
}

bool ContentCatalog::IsNameTaken(const std::string& name, std::size_t index) const {
  const std::string wanted = FileNameOf(name);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (i != index && _stricmp(FileNameOf(entries_[i].package_name).c_str(), wanted.c_str()) == 0) return true;
  return false;
}

std::string ContentCatalog::ResolveAgainstShow(const std::string& name) const {
  const std::string folder = FolderOf(show_path_);
  const std::size_t drive = folder.size() >= 2 && folder[1] == ':' ? 2 : 0;
  std::string resolved;
  if (!ResolveAgainst(folder.substr(0, drive), folder.substr(drive), name.c_str(), &resolved)) return {};
  return resolved;
}

bool ContentCatalog::AddEntry(const PackageEntry& record) {
  if (entries_.size() >= capacity_) return false;
  PackageEntry copy = record;
  // Data positions run on from the previous entry: after one at 1000 with 200 compressed bytes
  // comes 1200. An entry added to an empty table keeps its own position.
  if (!entries_.empty()) copy.data_position = entries_.back().data_position + entries_.back().compressed_size;
  entries_.push_back(std::move(copy));
  total_source_ += record.size;
  total_estimated_ += record.compressed_size;
  // Player bytes count in both pairs of totals, so the player totals are a share of the overall
  // ones.
  player_source_ += record.size;
  player_estimated_ += record.compressed_size;
  ++player_entries_;
  return true;
}

}  // namespace tellarion::catalog
