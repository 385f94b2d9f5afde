// Sending a show: one self-opening file that holds the opener stub, every file the show needs as
// a zlib stream, optionally the player archive, and the package directory at the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/errors.h"
#include "win/types.h"

struct IPixvertManager;

namespace tellarion {

class TellarionShow;

namespace catalog {
class ContentCatalog;
struct PackageEntry;
}  // namespace catalog
namespace reduction {
class PrivateTempFolder;
}

inline constexpr std::uint32_t kPackageStubCopyFailed = 0xE811000E;
inline constexpr std::uint32_t kPackageSeekFailed = 0xE811000F;
inline constexpr std::uint32_t kPackageOpenFailed = 0xE8110010;
inline constexpr std::uint32_t kPackageSizeFailed = 0xE8110011;
inline constexpr std::uint32_t kPackageCompressFailed = 0xE8110012;
inline constexpr std::uint32_t kPackageDirectoryFailed = 0xE8110013;
inline constexpr std::uint32_t kPackageMailUnavailable = 0xE8110014;
// Used when the player archive is missing or empty.
inline constexpr std::uint64_t kDefaultPlayerArchiveBytes = 433855;

// The packager's two process-wide quality settings (100: files stay as they are).
int GetPackageSoundQuality();
void SetPackageSoundQuality(int quality);
int GetPackagePictureQuality();

// The modem speed for the transfer estimate: the telephony calls of the same names, from
// "TAPI32.DLL" when it is there; without it (or the function) the first three answer
// 0x80000049 and the last does nothing.
long PackagerLineInitializeEx(void* line_app, void* instance, void* callback, const char* app_name,
                              DWORD* device_count, DWORD* api_version, void* parameters);
long PackagerLineNegotiateApiVersion(void* line_app, DWORD device, DWORD low, DWORD high, DWORD* version,
                                     void* extension_id);
long PackagerLineGetDevCaps(void* line_app, DWORD device, DWORD api_version, DWORD extension_version, void* caps);
void PackagerLineShutdown(void* line_app);

class PackageShowPackager {
 public:
  // file count, byte count, fraction done
  using ProgressCallback = void (*)(std::uint32_t, std::uint64_t, double);
  // A report: code, function, detail text, whether it asks to go on. The answer is the user's
  // (true: go on). Without a sink reports go to the running program.
  using ReportSink = std::function<bool(HRESULT, const char*, const std::string&, bool)>;

  // `program_folder` holds "SelfOpener.bin", "Player.dat" and the player list; empty: the
  // running program's folder.
  explicit PackageShowPackager(std::string program_folder = {});
  virtual ~PackageShowPackager();
  PackageShowPackager(const PackageShowPackager&) = delete;
  PackageShowPackager& operator=(const PackageShowPackager&) = delete;

  bool PreparePackage(const std::string& show_path);
  bool CollectFiles();
  bool PackageShow();
  static unsigned PackagingThread(void* packager);
  bool BuildArchive(const std::string& target_path);
  bool BuildPlayer();
  bool IsPlayerUpdateNeeded();
  bool SetPictureQuality(int quality);
  // Reports the last counts again with the fraction 1.0: after a build, the package's files and
  // bytes (the player's included when it travels).
  void ReportProgressDone() const;

  // Asks a running packaging to stop; the target is left as it was.
  void RequestCancel() { cancel_.store(true); }
  bool cancelled() const { return cancel_.load(); }

  void set_progress_callback(ProgressCallback callback) { progress_ = callback; }
  void set_report_sink(ReportSink sink) { report_ = std::move(sink); }
  void set_target_path(const std::string& path) { target_path_ = path; }
  void set_include_player(bool on) { include_player_ = on; }
  void set_include_suite_content(bool on) { include_suite_content_ = on; }
  // The stub copied to the front of the package; "SelfOpener.bin" of the program folder unless
  // set. An empty stub path writes a package without stub.
  void set_stub_path(const std::string& path) { stub_path_ = path; }
  // Files compressed at once (1: one after the other). The package is the same either way.
  void set_compression_threads(unsigned count) { threads_ = count == 0 ? 1 : count; }
  void set_packaging_running(bool on) { packaging_running_.store(on); }

  bool packaging_running() const { return packaging_running_.load(); }
  bool package_current() const { return package_current_; }
  void set_package_current(bool on) { package_current_ = on; }
  const std::string& program_folder() const { return program_folder_; }
  const std::string& stub_path() const { return stub_path_; }
  std::uint32_t file_count() const { return file_count_; }
  std::uint64_t packed_bytes() const { return packed_bytes_; }
  std::uint64_t total_source_bytes() const { return total_source_bytes_; }
  std::uint32_t player_file_count() const { return player_file_count_; }
  // Whether the last package asked to carry the player went without it: its files could not be
  // read (reported), and the package holds the show alone.
  bool player_left_out() const { return player_left_out_.load(); }
  catalog::ContentCatalog& file_table() { return *file_table_; }

 private:
  friend class PackageArchiveWriter;
  bool Report(HRESULT result, const char* function, const std::string& detail, bool ask = false) const;
  void ReportProgress(std::uint32_t files, std::uint64_t bytes, double fraction) const;
  // The file and byte counts, the player's added when it travels.
  void ReportCounts(double fraction) const;
  void ResetTable(std::unique_ptr<TellarionShow>& show, std::size_t described_files);
  // The effect and the pictures an effect description names (none for another file).
  static std::vector<std::string> DescribedFiles(const std::string& item_file);
  // Whether every file the show's effect descriptions name is there: without them the unpacked
  // show cannot play its effects, so their absence is reported as the show's own missing files.
  static bool AreDescribedFilesPresent(const TellarionShow& show);
  std::unique_ptr<TellarionShow> ReadShow() const;
  std::uint64_t PlayerArchiveBytes() const;
  bool RewriteShowForPackage(catalog::PackageEntry& entry, reduction::PrivateTempFolder& temp) const;
  bool RewriteDescriptionForPackage(catalog::PackageEntry& entry, reduction::PrivateTempFolder& temp) const;
  // The table entry of the file at a resolved path, going beside the unpacked show; none when
  // the package does not carry it there.
  const catalog::PackageEntry* PackedFileAt(const std::string& resolved) const;
  // Writes the rewritten text of an entry into the private folder and packs that copy instead.
  bool WritePackedCopy(catalog::PackageEntry& entry, const std::string& text, const char* extension,
                       reduction::PrivateTempFolder& temp) const;
  bool PrepareSources(reduction::PrivateTempFolder& temp);

  ProgressCallback progress_ = nullptr;
  ReportSink report_;
  bool player_update_needed_ = false;
  bool building_player_ = false;
  bool include_suite_content_ = true;
  bool include_player_ = false;
  // Set while packaging, read by the panel on its own thread.
  std::atomic<bool> player_left_out_{false};
  bool player_failure_reported_ = false;
  std::atomic<bool> packaging_running_{false};
  std::atomic<bool> cancel_{false};
  bool package_current_ = false;
  std::string show_path_;
  std::string player_list_path_;
  std::uint32_t player_file_count_ = 0;
  std::unique_ptr<catalog::ContentCatalog> file_table_;
  std::unique_ptr<TellarionShow> player_list_;
  bool show_given_ = false;
  std::string program_folder_;
  std::string stub_path_;
  std::string target_path_;
  std::uint64_t packed_bytes_ = 0;
  std::uint64_t total_source_bytes_ = 0;
  std::uint32_t file_count_ = 0;
  unsigned threads_ = 1;
  IPixvertManager* manager_ = nullptr;
};

}  // namespace tellarion
