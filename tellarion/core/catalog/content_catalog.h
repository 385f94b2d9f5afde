// The packager's lists: the suite's own content files ("Contents.dat", left out of packages
// unless asked for) and the file table of one package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/package_entry.h"
#include "reduction/picture_reduction.h"

struct IPixvertManager;

namespace tellarion::catalog {

class ContentCatalog {
 public:
  static constexpr std::size_t kMostContentLines = 5000;
  static constexpr std::size_t kLongestContentLine = 998;

  // Reads "Contents.dat" of `program_folder` (the running program's folder when empty).
  explicit ContentCatalog(std::string program_folder = {});

  // Reads the content list afresh; false (and an empty list) when a line cannot be kept.
  bool LoadContentsList();
  void FreeContentsList() { contents_.clear(); }
  const std::vector<std::string>& contents() const { return contents_; }
  // True when the path is one of the suite's content files: a path on a drive's
  // "\Norv\Content\" folder is looked up by its part after that folder, any other path whole.
  bool IsShippedContent(const std::string& path) const;

  // A new empty table for the show at `show_path` with room for exactly `capacity` files.
  void ResetTable(const std::string& show_path, std::size_t capacity, IPixvertManager* manager,
                  bool include_suite_content);
  // What GetJpegQuality needs besides the picture quality (the switches and the private folder).
  void SetPictureReduction(const reduction::PictureReduction& reduction) { reduction_ = reduction; }

  const PackageEntry* GetEntry(std::size_t index) const;
  PackageEntry* GetEntry(std::size_t index);
  const PackageEntry* FindEntry(const std::string& source_name) const;
  // True when another entry than the one at `index` is packed under the same file name
  // (compared without regard to case: the unpacked files share one folder).
  bool IsNameTaken(const std::string& name, std::size_t index) const;
  // The name resolved against the show's folder; empty for a name that is too long.
  std::string ResolveAgainstShow(const std::string& name) const;
  // The kind of a file by its name and, for pictures, by the picture library. A library marked
  // for the shared, system or program folder (",SHR", ",SYS", ",PRF" after its extension) has
  // the marker cut from `path`.
  std::uint32_t ClassifyPackageFile(std::string& path) const;
  // Adds a file of the show to the table, with its size estimate. Always true: a file that is
  // missing, left out or already there is simply not added.
  bool AddFile(const std::string& source_name, bool allow_show, bool fit_to_screen, int sound_quality,
               int picture_quality);
  // Appends a record read from the player archive; false without room in the table.
  bool AddEntry(const PackageEntry& record);

  std::size_t used_count() const { return entries_.size(); }
  std::size_t capacity() const { return capacity_; }
  std::size_t player_entry_count() const { return player_entries_; }
  std::uint64_t total_source_bytes() const { return total_source_; }
  std::uint64_t total_estimated_bytes() const { return total_estimated_; }
  std::uint64_t player_source_bytes() const { return player_source_; }
  std::uint64_t player_estimated_bytes() const { return player_estimated_; }
  // A re-encoded file changes the sources' total by the difference.
  void AdjustSourceBytes(std::int64_t change) { total_source_ = std::uint64_t(std::int64_t(total_source_) + change); }
  const std::string& program_folder() const { return program_folder_; }
  bool include_suite_content() const { return include_suite_content_; }

 private:
  std::uint32_t EstimatePackedSize(const PackageEntry& entry, int sound_quality, int picture_quality) const;

  bool include_suite_content_ = true;
  std::vector<std::string> contents_;
  std::string program_folder_;
  std::string show_path_;
  IPixvertManager* manager_ = nullptr;
  reduction::PictureReduction reduction_;
  std::vector<PackageEntry> entries_;
  std::size_t capacity_ = 0;
  std::size_t player_entries_ = 0;
  std::uint64_t total_source_ = 0, total_estimated_ = 0;
  std::uint64_t player_estimated_ = 0, player_source_ = 0;
};

}  // namespace tellarion::catalog
