// The install medium's description, "Logfile.ini": its identity, the installable sections and
// their sizes, the space needed on the system drive, the copy groups, and one section per
// installable section listing its files. `DiskDescription` reads it and builds the install queue
// of `FileQueueNode`s that the copy thread walks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/list.h"
#include "win/types.h"

namespace setup {

enum class ShareMode : std::uint32_t { NotShared = 0, WinShared = 1, NorvShared = 2, NorvSharedComponent = 3 };
enum class CopyMode : std::uint32_t { CopyForce = 0, CopyDate = 1, CopyVersion = 2, CopyReboot = 3 };

// The longest line of Logfile.ini, without its line end; the lines of "CopyGroups" and
// "VersionInfo" may be longer. A longer line is malformed, never read in pieces.
inline constexpr std::size_t kMaxLogfileLine = 259;
inline constexpr std::size_t kMaxLogfileListLine = 2799;

// Results of the section readers beside S_OK, E_FAIL and DISP_E_PARAMNOTFOUND (a missing section).
inline constexpr HRESULT kDiskIdMissing = 11;

// One line of an installable section: eight fields separated by commas.
struct LogfileFileLine {
  std::string file_name;
  std::uint32_t disk = 0;
  std::string source_tag;
  // "NA" already replaced by the source tag; one spelling of the folder: no empty or "." parts,
  // backslashes between the others (".\Tag\\" is "Tag").
  std::string destination_macro;
  ShareMode share = ShareMode::NotShared;
  CopyMode copy = CopyMode::CopyForce;
  bool register_server = false;
  std::optional<std::uint32_t> size;  // empty only for "*" where `allow_placeholder_size` is set
};
// Splits and checks a file line: nullopt when a field is missing or malformed, a keyword unknown,
// or a name or folder text breaks the path rules (setup/install_paths.h). The builder of the
// medium passes `allow_placeholder_size`, so that a size may be written "*".
std::optional<LogfileFileLine> ParseFileLine(std::string_view line, bool allow_placeholder_size = false);
// A decimal size or count of 32 bits, digits only.
std::optional<std::uint32_t> ParseDecimal(std::string_view text);

// One file of the install queue; its strings are its own.
struct FileQueueNode {
  std::string file_name;
  std::string tag;            // the Unins.stg stream the file is recorded in
  std::string section;        // the section that listed it: the component key of its counts
  std::string component_root; // the folder component-relative destinations lie under
  std::uint32_t disk = 0;
  std::string source_tag;
  std::string destination_macro;
  std::uint32_t show_section = 0;
  ShareMode share = ShareMode::NotShared;
  CopyMode copy = CopyMode::CopyForce;
  std::uint32_t size = 0;
  bool register_server = false;  // a server, registered after its copy and unregistered before removal
};

struct SectionSize {
  std::string name;
  std::uint32_t size = 0;
};
struct ValueList {
  std::string key;
  std::vector<std::string> values;
};

class DiskDescription {
 public:
  // Opens "Logfile.ini" in the current folder (or the file at `path`) and keeps its text; E_FAIL
  // when it is missing or cannot be read.
  HRESULT Open();
  HRESULT Open(const std::string& path);
  // Takes the file's bytes directly.
  void OpenText(std::string text);

  // Each finds its section from the start of the file and reads it: S_OK, DISP_E_PARAMNOTFOUND
  // when the section is missing, kDiskIdMissing for a missing or malformed "DiskID" line, E_FAIL
  // for any other fault.
  HRESULT ReadDiskIdentification();
  HRESULT ReadDiskInformation();
  HRESULT ReadSectionInformation();
  // The bytes needed on the system drive with the software and the basic content choice; larger
  // by 15,728,640 each on systems other than Windows NT.
  HRESULT ReadSystemDriveSize(std::uint64_t& software, std::uint64_t& content);
  HRESULT ReadSectionDependencies();
  HRESULT ReadCopyGroups();
  HRESULT ReadVersionInfo();
  HRESULT ReadTransparentUninstallInfo();
  // The installer's start-up reading, in order, up to the first failure; then `message` is the
  // text to show ("Failed to get ... from the disk %X\n" with the result code). The transparent
  // uninstall information may be missing.
  HRESULT ReadAll(std::string* message);

  // Appends one node per file line of `section` to the install queue and adds the sizes to
  // `section_bytes`; the number of nodes in the queue afterwards. A missing section queues nothing
  // and is no error. nullopt when a line is malformed: then nothing of the section is queued.
  // Files marked "Register" join the register list.
  std::optional<std::size_t> QueueSection(std::string_view tag, std::string_view section,
                                          std::string_view component_root, std::uint32_t flag,
                                          std::uint64_t& section_bytes);
  // The nodes of `section` as a list of their own, for listing files; nullopt when a line is
  // malformed (an empty list for a missing section).
  std::optional<List<FileQueueNode>> ListSection(std::string_view tag, std::string_view section,
                                                 std::string_view component_root, std::uint32_t flag) const;
  bool IsKnownSection(std::string_view name) const;
  void ClearQueue();

  const std::string& disk_id() const { return disk_id_; }
  const std::vector<std::string>& disk_labels() const { return disk_labels_; }
  const std::vector<SectionSize>& sections() const { return sections_; }
  // The size that `SectionInformation` gives `name`, or 0.
  std::uint32_t SectionBytes(std::string_view name) const;
  const std::vector<ValueList>& section_dependencies() const { return dependencies_; }
  const std::vector<ValueList>& copy_groups() const { return copy_groups_; }
  const std::vector<ValueList>& version_info() const { return version_info_; }
  const std::vector<ValueList>& transparent_uninstall_info() const { return transparent_uninstall_; }
  std::uint64_t system_drive_software() const { return system_drive_software_; }
  std::uint64_t system_drive_content() const { return system_drive_content_; }
  const List<FileQueueNode>& queue() const { return queue_; }
  // Full lower-case paths of the queued files to register after copying.
  const std::vector<std::string>& register_list() const { return register_list_; }

 private:
  HRESULT ReadValueLists(std::string_view section, std::size_t max_line, std::vector<ValueList>& into);
  std::optional<List<FileQueueNode>> BuildNodes(std::string_view tag, std::string_view section,
                                                std::string_view component_root, std::uint32_t flag,
                                                std::uint64_t* bytes, std::vector<std::string>* registers) const;

  std::string text_;
  bool open_ = false;
  std::string disk_id_;
  std::vector<std::string> disk_labels_;
  std::vector<SectionSize> sections_;
  std::uint64_t system_drive_software_ = 0;
  std::uint64_t system_drive_content_ = 0;
  std::vector<ValueList> dependencies_;
  std::vector<ValueList> copy_groups_;
  std::vector<ValueList> version_info_;
  std::vector<ValueList> transparent_uninstall_;
  List<FileQueueNode> queue_;
  std::vector<std::string> register_list_;
};

}  // namespace setup
