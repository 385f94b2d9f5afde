/*
 * Gathers the files a show names into a file table, estimates their packed size for the progress
 * display and hands the result to the archive writer. PreparePackage stores the show path and runs
 * CollectFiles, which refills the table and the counts that ReportCounts passes on. PackageShow,
 * which PackagingThread runs on a thread of its own, collects again, brings the player archive up
 * to date when the player is included, checks that the content is present and ends in
 * BuildArchive. The quality settings belong to the process, not to one packager, and take effect
 * at the next collection.
 */
#include "tellarion/packager.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include "catalog/content_catalog.h"
#include "catalog/path_text.h"
#include "catalog/player_package.h"
#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "reduction/temp_folder.h"
#include "tellarion/program_base.h"
#include "tellarion/result_codes.h"
#include "tellarion/settings_file.h"
#include "tellarion/show_content_file.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/com.h"
#include "win/module.h"

namespace tellarion {

namespace {

// Atomic because CollectFiles reads both on the packaging thread while the setters may run on
// another.
std::atomic<int> g_sound_quality{100};
std::atomic<int> g_picture_quality{75};

std::string running_program_folder() {
  if (ProgramBase* program = ProgramBase::Instance(); program != nullptr) return program->program_folder();
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length equal to the buffer size means the path was cut off, so it is treated like a failed
  // call instead of yielding a wrong folder.
  if (length == 0 || length >= sizeof path) return "\\";
  return catalog::FolderOf(path);
}

}  // namespace

int GetPackageSoundQuality() { return g_sound_quality.load(); }
void SetPackageSoundQuality(int quality) { g_sound_quality.store(quality); }
int GetPackagePictureQuality() { return g_picture_quality.load(); }

// Without a folder from the caller, the running program's own folder is used. COM has to be
// initialized on the calling thread, or the format manager cannot be created.
PackageShowPackager::PackageShowPackager(std::string program_folder)
    : program_folder_(program_folder.empty() ? running_program_folder() : std::move(program_folder)) {
  // The paths below are built by plain concatenation, so the folder must end in a separator.
  if (program_folder_.empty() || !catalog::IsSeparator(program_folder_.back())) program_folder_ += "\\";
  stub_path_ = program_folder_ + "SelfOpener.bin";
  player_list_path_ = program_folder_ + "T98Unstager.ini";
  file_table_ = std::make_unique<catalog::ContentCatalog>(program_folder_);
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager,
                              reinterpret_cast<void**>(&manager_)))) {
    // A null manager does not stop construction or collecting; PackageShow is where it ends the
    // run.
    manager_ = nullptr;
  }
  player_list_ = std::make_unique<TellarionShow>(ProgramBase::Instance());
  player_list_->SetShowFileName(player_list_path_.c_str());
  if (FileExists(player_list_path_) && player_list_->ReadPlayerList())
    player_file_count_ = static_cast<std::uint32_t>(player_list_->GetObjectCount());
}

PackageShowPackager::~PackageShowPackager() {
  player_list_.reset();
  if (manager_ != nullptr) manager_->Release();
  file_table_.reset();
}

// Asks the report callback first, then the program. With neither, the answer is !ask: a question
// counts as refused, while a plain notice lets the caller go on.
bool PackageShowPackager::Report(HRESULT result, const char* function, const std::string& detail, bool ask) const {
  if (report_) return report_(result, function, detail, ask);
  ProgramBase* program = ProgramBase::Instance();
  if (program == nullptr) return !ask;
  return program->ReportError(result, function, "tlrnpckg", 0, detail.empty() ? nullptr : detail.c_str(), true, ask,
                              false);
}

void PackageShowPackager::ReportProgress(std::uint32_t files, std::uint64_t bytes, double fraction) const {
  if (progress_ != nullptr) progress_(files, bytes, fraction);
}

// The player's share is added at report time and not stored in the counts, so switching the player
// on or off, or leaving it out during a run, needs no new collection.
void PackageShowPackager::ReportCounts(double fraction) const {
  std::uint32_t files = file_count_;
  std::uint64_t bytes = packed_bytes_;
  if (include_player_ && !player_left_out_.load()) {
    files += player_file_count_;
    bytes += PlayerArchiveBytes();
  }
  ReportProgress(files, bytes, fraction);
}

void PackageShowPackager::ReportProgressDone() const { ReportCounts(1.0); }

bool PackageShowPackager::SetPictureQuality(int quality) {
  // The exchange returns the old value, so setting the same quality again keeps a finished package
  // current.
  if (g_picture_quality.exchange(quality) != quality) package_current_ = false;
  return true;
}

// An archive that is missing or empty counts with the default size, so the estimate still allows
// for a player that has yet to be built.
std::uint64_t PackageShowPackager::PlayerArchiveBytes() const {
  const std::int64_t length = reduction::FileLength(program_folder_ + "Player.dat");
  return length > 0 ? std::uint64_t(length) : kDefaultPlayerArchiveBytes;
}

bool PackageShowPackager::PreparePackage(const std::string& show_path) {
  show_path_ = show_path;
  // An empty path leaves the flag as it was: once a show has been given, it stays true here.
  if (!show_path.empty()) show_given_ = true;
  if (!file_table_) file_table_ = std::make_unique<catalog::ContentCatalog>(program_folder_);
  return CollectFiles();
}

std::unique_ptr<TellarionShow> PackageShowPackager::ReadShow() const {
  auto show = std::make_unique<TellarionShow>(ProgramBase::Instance());
  if (!show->SetShowFileName(show_path_.c_str()) || !show->ReadShowFile()) return nullptr;
  return show;
}

void PackageShowPackager::ResetTable(std::unique_ptr<TellarionShow>& show, std::size_t described_files) {
  // The table is sized before anything is added. With 3 sounds, an object count plus one of 11 and
  // 4 described files, the capacity is 18, plus the player's entries when it is included.
  std::size_t capacity =
      std::size_t(show->CountSoundFiles()) + std::size_t(show->GetObjectCountPlusOne()) + described_files;
  if (include_player_) {
    // Room for every entry the archive holds, also when it was built from another list.
    catalog::PlayerPackage archive(program_folder_ + "Player.dat");
    archive.ReadDirectory();
    capacity += std::max<std::size_t>(player_file_count_, archive.entry_count());
  }
  file_table_->ResetTable(show_path_, capacity, manager_, include_suite_content_);
}

std::vector<std::string> PackageShowPackager::DescribedFiles(const std::string& item_file) {
  std::vector<std::string> files;
  // Only .dve items are effect descriptions; for other items, and for descriptions that do not
  // load, the list is empty and the caller needs no special case.
  if (!EndsWithNoCase(item_file, ".dve")) return files;
  ShowContentFile description;
  if (!description.Load(item_file.c_str())) return files;
  if (!description.EffectFilename.empty()) files.push_back(description.EffectFilename);
  // Bounded by both the count read from the file and the array's own size, so a count that is too
  // large cannot run past the array.
  for (unsigned i = 0; i < description.aux_count && i < description.AuxSource.size(); ++i)
    if (!description.AuxSource[i].empty()) files.push_back(description.AuxSource[i]);
  return files;
}

bool PackageShowPackager::AreDescribedFilesPresent(const TellarionShow& show) {
  for (const ShowObject& item : show.items())
    for (const std::string& file : DescribedFiles(item.main_file()))
      if (!FileExists(file)) return false;
  return true;
}

// Rebuilds the table and the counts from the show file on disk. With no show path it leaves both
// alone and only reports the present counts, and it returns true in either case.
bool PackageShowPackager::CollectFiles() {
  if (!show_path_.empty()) {
    file_count_ = 0;
    packed_bytes_ = 0;
    total_source_bytes_ = 0;
    std::unique_ptr<TellarionShow> show = ReadShow();
    if (show) {
      // An effect description travels with the effect and the pictures it names.
      std::vector<std::vector<std::string>> described;
      std::size_t described_count = 0;
      // A first pass over the items, because the table's capacity must be known before the first
      // AddFile. The descriptions loaded here are kept for the second pass, so each is read once
      // per collection.
      for (const ShowObject& item : show->items()) {
        described.push_back(DescribedFiles(item.main_file()));
        described_count += described.back().size();
      }
      ResetTable(show, described_count);
      const int sound_quality = GetPackageSoundQuality(), picture_quality = GetPackagePictureQuality();
      // Names that are empty or cannot be made relative to the show are skipped without a report.
      auto add = [&](const std::string& name, bool allow_show, bool fit) {
        std::string relative;
        if (!name.empty() && show->MakeRelativePath(name.c_str(), &relative))
          file_table_->AddFile(relative, allow_show, fit, sound_quality, picture_quality);
      };
      if (const ShowObject* object = show->GetShowObject(); object != nullptr && HasBaseName(object->sound_file))
        add(object->sound_file, false, false);
      // Runs in step with the items: described[n] belongs to item n, so both loops must visit the
      // items in the same order and this one may not skip any.
      std::size_t index = 0;
      for (const ShowObject& item : show->items()) {
        add(item.main_file(), false, item.Scale != 1.0);
        for (const std::string& file : described[index++]) add(file, false, false);
        if (HasBaseName(item.sound_file)) add(item.sound_file, false, false);
      }
      // The show file itself goes in last and is the only entry here added with allow_show set.
      add(show_path_, true, false);
    } else {
      // An unreadable show still goes as its own file.
      file_table_->ResetTable(show_path_, 1, manager_, include_suite_content_);
      file_table_->AddFile(catalog::FileNameOf(show_path_), true, false, 100, 100);
    }
    file_count_ = static_cast<std::uint32_t>(file_table_->used_count());
    total_source_bytes_ = file_table_->total_source_bytes();
    // The fixed 100000 bytes come on top of the estimate, so even a tiny show is never announced
    // as close to nothing.
    packed_bytes_ = file_table_->total_estimated_bytes() + 100000;
  }
  ReportCounts(0.0);
  return true;
}

bool PackageShowPackager::IsPlayerUpdateNeeded() {
  // Once the archive is found outdated, the answer is kept and the comparison is not repeated
  // while the flag stands.
  if (player_update_needed_) return true;
  player_update_needed_ = catalog::IsPlayerArchiveOutdated(program_folder_ + "Player.dat", *player_list_);
  return player_update_needed_;
}

bool PackageShowPackager::PackageShow() {
  // State of the previous run is cleared first, so an earlier cancel, a player left out or a
  // finished package does not carry over into this one.
  cancel_.store(false);
  package_current_ = false;
  player_left_out_.store(false);
  player_failure_reported_ = false;
  CollectFiles();
  ReportProgress(file_count_ + (include_player_ ? player_file_count_ : 0), 0, 0.001);
  // A player archive that cannot be built has been reported; the package goes without the player
  // rather than not at all.
  if (include_player_ && IsPlayerUpdateNeeded()) player_failure_reported_ = !BuildPlayer();
  if (show_path_.empty()) {
    ProgramBase* program = ProgramBase::Instance();
    // With no path set, the show open in the program is packed; the collection further down then
    // picks up its files.
    if (program != nullptr && program->show() != nullptr) show_path_ = program->show()->show_names().path;
    if (show_path_.empty()) return false;
  }
  if (manager_ == nullptr) return false;
  std::unique_ptr<TellarionShow> show = ReadShow();
  // A show that cannot be read skips this question, since CollectFiles packs it as a single file.
  // Otherwise missing content is put to the user, and a yes goes on without it.
  if (show && (!show->AreAllFilesPresent() || !AreDescribedFilesPresent(*show)) &&
      !Report(static_cast<HRESULT>(codes::kPackageMissingContent), "PackageShowPackager::PackageShow", {}, true)) {
    // After a no, collecting again brings the progress back to 0.0 for the files as they stand.
    CollectFiles();
    return false;
  }
  file_table_ = std::make_unique<catalog::ContentCatalog>(program_folder_);
  CollectFiles();
  package_current_ = BuildArchive(target_path_);
  return package_current_;
}

unsigned PackageShowPackager::PackagingThread(void* parameter) {
  auto* packager = static_cast<PackageShowPackager*>(parameter);
  const HRESULT com = CoInitialize(nullptr);
  packager->PackageShow();
  // The last use of the packager on this thread. The object has to live until this flag is
  // cleared, whatever PackageShow returned.
  packager->set_packaging_running(false);
  // CoUninitialize must balance each successful CoInitialize, which includes S_FALSE for a thread
  // already initialized, and must not follow a failed one.
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

}  // namespace tellarion
