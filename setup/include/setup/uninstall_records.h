// The two records of an install in its install root: "Uninstall.log", one destination path per
// line in install order, and "Unins.stg", a compound file whose header stream names it and holds
// the media build number, with one stream of 260-byte path records per queue tag.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

struct IStorage;
struct IStream;

namespace setup {

inline constexpr char kUninstallHeaderStream[] = "Norv Uninstall Header";
inline constexpr char kUninstallSignature[] = "Norv Uninstall Log";
inline constexpr std::size_t kUninstallRecordBytes = 260;

struct UninsStgHeader {
  char signature[260];        // "Norv Uninstall Log", NUL-terminated
  std::int32_t build_number;  // the medium's build number
};
static_assert(sizeof(UninsStgHeader) == 264);

class UninstallStorage {
 public:
  UninstallStorage();
  ~UninstallStorage();
  UninstallStorage(const UninstallStorage&) = delete;
  UninstallStorage& operator=(const UninstallStorage&) = delete;

  // Creates (replacing) the compound file at `path` with its header stream and keeps it open.
  bool Create(const std::string& path, std::int32_t build_number);
  // Opens the first "*.stg" file of `folder` whose header stream carries the signature (case
  // ignored), keeps it open and gives its path.
  bool Find(const std::string& folder, std::string* path);
  // Creates (or replaces) the stream named `tag` and keeps it as the section stream.
  bool BeginSection(const std::string& tag);
  // Writes `path` as one 260-byte record into the section stream; false for a path of 260
  // characters or more, or when no section is open.
  bool AddRecord(const std::string& path);
  void EndSection();
  void Release();
  bool is_open() const { return storage_ != nullptr; }

 private:
  IStorage* storage_ = nullptr;
  IStream* section_ = nullptr;
};

// Every path that the section streams of the uninstall storage at `path` record; nullopt when it
// is no uninstall storage or cannot be read.
std::optional<std::vector<std::string>> ReadUninstallRecords(const std::string& path);

// Removes what <install root>\Uninstall.log lists: each path that is not one of the system's
// runtime libraries, is recorded in the install root's uninstall storage too, and lies under the
// install root or one of the folders an install writes to, is released in the three use-count
// stores and deleted when they all report it free. Then the log is deleted and the empty
// folders below the install root and the root itself are removed. The number of files that could
// not be deleted (a path the storage does not record, or one outside those folders, counts as
// one), or E_FAIL when the log is missing.
LONG UninstallFromLog(const std::string& install_root);

}  // namespace setup
