// The package file itself: sources made ready (reduced, renamed apart, the show rewritten),
// streams, the player archive and the directory, written to a file beside the target that
// replaces the target only when all of it was written.
#include <ctime>
#include <optional>
#include <strings.h>

#include "catalog/content_catalog.h"
#include "catalog/path_text.h"
#include "catalog/player_footer.h"
#include "packager/archive_writer.h"
#include "packager/kinds.h"
#include "reduction/picture_reduction.h"
#include "reduction/temp_folder.h"
#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "tellarion/packager.h"
#include "tellarion/program_base.h"
#include "tellarion/settings_file.h"
#include "tellarion/sound_conversion.h"
#include "win/file.h"

namespace tellarion {

namespace {

using catalog::PackageEntry;

constexpr const char* kBuildArchive = "PackageShowPackager::BuildArchive";

// A file beside the target that only this run uses; the target is replaced by renaming it.
class StagingFile {
 public:
  bool Create(const std::string& target) {
    file_.emplace(target, "pkg");
    return !file_->name().empty();
  }
  ~StagingFile() { Close(); }
  StagingFile() = default;
  StagingFile(const StagingFile&) = delete;
  StagingFile& operator=(const StagingFile&) = delete;
  // Opens the existing file without emptying it, since the stub may already have been copied in.
  bool Open() {
    handle_.reset(CreateFileA(path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle_.valid();
  }
  // The result matters: BuildArchive gives up the package when the close fails, rather than put a
  // doubtful file in the target's place.
  bool Close() { return handle_.close(); }
  // A read-only target would refuse to be overwritten, so that attribute is taken off first. A
  // target that does not exist yet skips this step.
  bool ReplaceTarget(const std::string& target) {
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
      SetFileAttributesA(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return file_ && SUCCEEDED(file_->replace(target));
  }
  const std::string& path() const { return file_->name(); }
  HANDLE handle() const { return handle_.get(); }

 private:
  std::optional<norv::TemporaryFile> file_;
  norv::OwnedHandle handle_;
};

// Compares the last path part without regard to case, so "one\A.jpg" and "two\a.JPG" count as the
// same name.
bool same_file_name(const std::string& a, const std::string& b) {
  return strcasecmp(catalog::FileNameOf(a).c_str(), catalog::FileNameOf(b).c_str()) == 0;
}

// A name no earlier entry is unpacked under: "a.jpg", then "a(1).jpg", "a(2).jpg" ...
bool name_apart(catalog::ContentCatalog& table, std::size_t index) {
  PackageEntry& entry = *table.GetEntry(index);
  // Looks at earlier entries alone. PrepareSources goes through the table in rising order, so
  // their names are final by now.
  const auto taken = [&](const std::string& name) {
    for (std::size_t j = 0; j < index; ++j)
      if (same_file_name(table.GetEntry(j)->package_name, name)) return true;
    return false;
  };
  const std::string original = entry.package_name;
  const std::size_t slash = original.find_last_of('\\');
  std::size_t dot = original.find_last_of('.');
  // A dot in a folder name is not an extension: "dir.v2\readme" gets its number at the end and
  // becomes "dir.v2\readme(1)".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = original.size();
  // Each try is built from the original name, which gives "a(2).jpg" and not "a(1)(2).jpg". The
  // loop ends because there are finitely many earlier names.
  for (unsigned number = 1; taken(entry.package_name); ++number)
    entry.package_name = original.substr(0, dot) + "(" + std::to_string(number) + ")" + original.substr(dot);
  // The length is tested for unchanged names too; one that is too long makes PrepareSources fail.
  return entry.package_name.size() <= catalog::kLongestName;
}

// The entry is changed only after the conversion and the length query have both succeeded. On
// false it still points at its old source, which is then packed as it is.
bool convert_sound(PackageEntry& entry, int quality, reduction::PrivateTempFolder& temp) {
  SoundConversionPlan plan;
  if (!RequestSoundQuality(quality, &plan)) return false;
  const std::string converted = temp.NewFileName(reduction::FileStem(entry.source_path), ".wav");
  if (converted.empty() || FAILED(ConvertSoundFile(entry.source_path, converted, &plan, false))) return false;
  const std::int64_t length = reduction::FileLength(converted);
  if (length < 0) return false;
  entry.source_path = converted;
  entry.size = static_cast<std::uint32_t>(length);
  return true;
}

}  // namespace

// Changes the table in place: afterwards entries may point at files in temp, so temp must outlive
// the packing. The order within the loop counts, as contents are converted first, then names are
// settled, then the kind is turned into its directory flag.
bool PackageShowPackager::PrepareSources(reduction::PrivateTempFolder& temp) {
  catalog::ContentCatalog& table = *file_table_;
  reduction::PictureReduction reduction;
  reduction.manager = manager_;
  reduction.picture_quality = GetPackagePictureQuality();
  reduction.temp = &temp;
  if (ProgramBase* program = ProgramBase::Instance(); program != nullptr)
    reduction::ReadReductionSettings(program->settings(), &reduction);
  const int sound_quality = GetPackageSoundQuality();
  const std::size_t count = table.used_count();
  for (std::size_t i = 0; i < count; ++i) {
    PackageEntry& entry = *table.GetEntry(i);
    // Quality 100 keeps every picture as it is, whatever else the package carries: a picture
    // re-encoded as JPEG would no longer be the one the show was made with.
    if (packager::IsPictureKind(entry.kind) && reduction.picture_quality != 100) {
      std::int64_t change = 0;
      if (SUCCEEDED(reduction::RecompressPicture(reduction, entry, &change))) table.AdjustSourceBytes(change);
    }
    // The result is passed over on purpose of the flow: a sound that cannot be converted goes into
    // the package unconverted.
    if (packager::IsSoundKind(entry.kind) && sound_quality != 100) convert_sound(entry, sound_quality, temp);
    if (!name_apart(table, i)) return false;
    // Comes after the picture and sound tests, which look at the kind as it was before.
    entry.kind = packager::DirectoryFlag(entry.kind);
    if (entry.kind == catalog::kKindShow) {
      // The show must be the last entry, so that all other names are final when it is rewritten.
      if (i + 1 != count) return false;
      RewriteShowForPackage(entry, temp);
    }
  }
  // Descriptions once every name is final: they name the files as packed.
  for (std::size_t i = 0; i < count; ++i) {
    PackageEntry& entry = *table.GetEntry(i);
    if (entry.kind != catalog::kKindShow && EndsWithNoCase(entry.source_path, ".dve") &&
        !RewriteDescriptionForPackage(entry, temp))
      return false;
  }
  // An empty table fails here, and so does one that does not end with the show.
  return count > 0 && table.GetEntry(count - 1)->kind == catalog::kKindShow;
}

// Builds everything in the staging file, so each early return leaves the old target as it was.
// Temp is declared here because WriteStreams still reads the converted sources from it.
bool PackageShowPackager::BuildArchive(const std::string& target_path) {
  reduction::PrivateTempFolder temp;
  StagingFile staging;
  if (target_path.empty() || !staging.Create(target_path)) {
    Report(static_cast<HRESULT>(kPackageStubCopyFailed), kBuildArchive, target_path);
    return false;
  }
  // Without a stub path the staging file stays empty and the first stream begins at position 0.
  if (!stub_path_.empty() && !CopyFileA(stub_path_.c_str(), staging.path().c_str(), FALSE)) {
    Report(static_cast<HRESULT>(kPackageStubCopyFailed), kBuildArchive, stub_path_);
    return false;
  }
  // A copy takes over the attributes of its source, and a read-only stub would make the opening
  // for writing fail.
  SetFileAttributesA(staging.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!staging.Open()) return false;
  LARGE_INTEGER end{};
  // Yields the stub length and also leaves the file pointer where the first stream has to go.
  if (!SetFilePointerEx(staging.handle(), LARGE_INTEGER{}, &end, FILE_END)) {
    Report(static_cast<HRESULT>(kPackageSeekFailed), kBuildArchive, {});
    return false;
  }
  const std::uint64_t stub_length = std::uint64_t(end.QuadPart);
  if (!PrepareSources(temp)) return false;

  catalog::ContentCatalog& table = *file_table_;
  const std::uint64_t player_bytes = include_player_ ? PlayerArchiveBytes() : 0;
  const std::uint32_t player_files = include_player_ ? player_file_count_ : 0;
  std::vector<PackageEntry*> entries;
  for (std::size_t i = 0; i < table.used_count(); ++i) entries.push_back(table.GetEntry(i));
  // WriteStreams adds to this count and derives the data positions from it, so it must start at
  // zero and leave out the stub.
  packed_bytes_ = 0;
  packager::ArchiveJob job;
  job.target = staging.handle();
  job.stub_length = stub_length;
  job.threads = threads_;
  job.cancel = &cancel_;
  // Runs on this thread, whichever way the streams are written. The share counts files, not bytes:
  // after the third of four entries it is 0.75. The player's bytes are included from the start
  // although they are appended later.
  job.written = [&](std::size_t index, std::uint64_t packed) {
    ReportProgress(file_count_ + player_files, packed + player_bytes, double(index + 1) / double(entries.size()));
  };
  packager::ArchiveFailure failure;
  HRESULT hr = packager::WriteStreams(job, entries, &packed_bytes_, &failure);
  if (FAILED(hr)) {
    // A cancelled run ends without an error report.
    if (hr != E_ABORT) {
      const std::string& path = entries.empty() ? target_path : entries[failure.entry]->source_path;
      if (failure.opening)
        Report(static_cast<HRESULT>(kPackageOpenFailed), kBuildArchive, "Error opening file:  " + path);
      else
        Report(static_cast<HRESULT>(kPackageCompressFailed), kBuildArchive, "Error compressing file:  " + path);
    }
    return false;
  }
  if (include_player_) {
    const std::size_t before = table.used_count();
    std::int32_t data_start = 0;
    std::uint64_t source_bytes = 0;
    hr = catalog::AppendPlayerData(program_folder_ + "Player.dat", staging.handle(), table, &data_start, &source_bytes);
    // Without a readable archive the package goes without the player; a copy that broke off
    // after its entries were taken would leave them pointing at missing bytes.
    if (FAILED(hr) && table.used_count() != before) {
      Report(static_cast<HRESULT>(kPackageCompressFailed), kBuildArchive, "Error compressing file:  " + program_folder_ + "Player.dat");
      return false;
    }
    if (FAILED(hr)) {
      if (!player_failure_reported_)
        Report(static_cast<HRESULT>(kPackageOpenFailed), kBuildArchive, "Error opening file:  " + program_folder_ + "Player.dat");
      player_left_out_.store(true);
    }
  }
  // Gathered anew from the table because AppendPlayerData may have added entries that the earlier
  // list does not hold.
  std::vector<const PackageEntry*> directory;
  for (std::size_t i = 0; i < table.used_count(); ++i) directory.push_back(table.GetEntry(i));
  // Catches a cancel that came in after the last stream, for example while the player data was
  // being appended.
  if (cancel_.load()) return false;
  if (FAILED(packager::WriteFooter(staging.handle(), stub_length, directory, static_cast<std::uint32_t>(std::time(nullptr))))) {
    Report(static_cast<HRESULT>(kPackageDirectoryFailed), kBuildArchive, {});
    return false;
  }
  // The file is closed before the rename, as an open handle that does not share deletion would
  // block it. The cancel flag is read once more just before the target is replaced, the last
  // moment at which the old package can be kept.
  if (!staging.Close() || cancel_.load() || !staging.ReplaceTarget(target_path)) {
    if (!cancel_.load()) Report(static_cast<HRESULT>(kPackageDirectoryFailed), kBuildArchive, target_path);
    return false;
  }
  // The stub joins the count only now, when no more data positions are derived from it.
  packed_bytes_ += stub_length;
  ReportProgressDone();
  return true;
}

}  // namespace tellarion
