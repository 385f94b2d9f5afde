// The player archive "Player.dat": the player list's files as streams and a directory, without
// stub. Written beside the old archive and put in its place only when complete.
#include <ctime>

#include "catalog/content_catalog.h"
#include "norv/temporary_file.h"
#include "packager/archive_writer.h"
#include "tellarion/packager.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/file.h"

namespace tellarion {

namespace {

constexpr const char* kBuildPlayer = "PackageShowPackager::BuildPlayer";
constexpr std::size_t kCapacityWithoutList = 9;

}  // namespace

bool PackageShowPackager::BuildPlayer() {
  // An archive that needs no update counts as success and leaves the file table untouched.
  if (!IsPlayerUpdateNeeded()) return true;
  // Without the installer's file list there is no player to pack: an archive of nothing would
  // stand in for it and packages would go without the player.
  if (player_list_->GetObjectCount() < 1) {
    Report(static_cast<HRESULT>(kPackageOpenFailed), kBuildPlayer, "Error opening file:  " + player_list_path_);
    return false;
  }
  building_player_ = true;
  // The player list stands in for the show path during the build. From here on there is no early
  // return, so the saved path is put back on failure too.
  const std::string saved_show = show_path_;
  show_path_ = player_list_path_;
  const std::string archive = program_folder_ + "Player.dat";

  // Discards whatever table was there, and the build ends with a fresh one, so a package's own
  // table has to be filled after this method has run.
  file_table_ = std::make_unique<catalog::ContentCatalog>(program_folder_);
  const std::size_t listed = std::size_t(player_list_->GetObjectCount());
  file_table_->ResetTable(player_list_path_, listed == 0 ? kCapacityWithoutList : listed, nullptr, false);
  for (const ShowObject& item : player_list_->items()) {
    std::string relative;
    // An item for which no relative path can be made is left out without a report.
    if (player_list_->MakeRelativePath(item.main_file().c_str(), &relative)) file_table_->AddFile(relative, false, false, 100, 100);
  }
  std::vector<catalog::PackageEntry*> entries;
  for (std::size_t i = 0; i < file_table_->used_count(); ++i) {
    // Set for every entry before the streams are written, because the writer looks up file
    // versions for this kind alone.
    file_table_->GetEntry(i)->kind = catalog::kKindProgram;
    entries.push_back(file_table_->GetEntry(i));
  }

  bool written = false;
  norv::TemporaryFile staging(archive, "pkg");
  // An empty staging name is turned into an invalid handle, so both failures end in the same
  // branch; the report then names the archive itself.
  HANDLE file = staging.name().empty() ? INVALID_HANDLE_VALUE
                                       : CreateFileA(staging.name().c_str(), GENERIC_READ | GENERIC_WRITE,
                                                     FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                     nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Report(static_cast<HRESULT>(kPackageSeekFailed), kBuildPlayer, staging.name().empty() ? archive : staging.name());
  } else {
    // The stub length keeps its default of 0, which must agree with the 0 given to WriteFooter:
    // the first stream begins at the start of the new file.
    packager::ArchiveJob job;
    job.target = file;
    job.threads = threads_;
    job.cancel = &cancel_;
    std::uint64_t packed = 0;
    packager::ArchiveFailure failure;
    HRESULT hr = packager::WriteStreams(job, entries, &packed, &failure);
    if (FAILED(hr)) {
      // The index is valid here, since WriteStreams returns S_OK for an empty list and a failure
      // therefore implies at least one entry.
      const std::string& path = entries[failure.entry]->source_path;
      Report(static_cast<HRESULT>(failure.opening ? kPackageOpenFailed : kPackageCompressFailed), kBuildPlayer,
             (failure.opening ? "Error opening file:  " : "Error compressing file:  ") + path);
    } else {
      std::vector<const catalog::PackageEntry*> directory(entries.begin(), entries.end());
      hr = packager::WriteFooter(file, 0, directory, static_cast<std::uint32_t>(std::time(nullptr)));
      if (FAILED(hr)) Report(static_cast<HRESULT>(kPackageDirectoryFailed), kBuildPlayer, {});
    }
    // Closed on success and failure alike, and before the replacement. A failed close counts as a
    // failed write, so the old archive stays in place.
    const bool closed = CloseHandle(file) != FALSE;
    written = SUCCEEDED(hr) && closed && SUCCEEDED(staging.replace(archive));
  }

  file_table_ = std::make_unique<catalog::ContentCatalog>(program_folder_);
  show_path_ = saved_show;
  building_player_ = false;
  player_update_needed_ = false;
  return written;
}

}  // namespace tellarion
