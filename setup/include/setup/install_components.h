// What the installer offers: six install components, each knowing its Logfile.ini sections and
// its product's own steps after copying and at removal, and the removal of content that no show
// uses any more.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup/disk_description.h"
#include "setup/list.h"

namespace setup {

// What the components need of the installer application. The application implements it; its
// set-up steps of other parts (driver and system set-up, registration, programs it runs) come
// through here.
class InstallerContext {
 public:
  virtual ~InstallerContext() = default;
  virtual DiskDescription& disk() = 0;
  // The suite's install root ("" when unknown) and the media build number.
  virtual std::string SuiteRoot() = 0;
  virtual std::uint32_t MediaBuild() = 0;
  // The programs folder of the Start menu (all users' on Windows NT), without a trailing slash.
  virtual std::string ProgramsFolder() = 0;
  virtual bool HasMmx() = 0;
  virtual bool IsWindowsNt() = 0;
  // Runs `program` (a Windows path) with `arguments` and waits for it; false when it cannot start.
  virtual bool RunAndWait(const std::string& program, const std::string& arguments) = 0;
  // The capture product's driver and system set-up in its folder, and the registration of the
  // disk description's register list.
  virtual bool DriverAndSystemSetUp(const std::string& folder) = 0;
  virtual bool RegisterServers() = 0;
  // Unregisters the server at `path`, which a removal is about to delete.
  virtual void UnregisterServer(const std::string& path) = 0;

  // Whether basic or additional content was installed before this run (from the measurement).
  bool content_installed_before = false;
  // What installs and removals note for each other and for RemoveContent, during one run.
  bool content_count_raised = false;
  bool content_count_released = false;
  bool content_free = false;
  bool removing_basic_content = false;
  bool removing_additional_content = false;
  bool common_removed = false;
};

struct ComponentSection {
  std::string name;
  bool system_drive = false;
};

class InstallComponent {
 public:
  InstallComponent(std::string display_name, std::vector<ComponentSection> sections)
      : display_name_(std::move(display_name)), sections_(std::move(sections)) {}
  virtual ~InstallComponent() = default;

  // Counts the bytes of its sections (system drive apart) and whether every file is in place.
  virtual bool Measure(InstallerContext& context);
  // The product's own steps after its files are copied; false when the suite's root is unknown.
  virtual bool AfterInstall(InstallerContext& context);
  // The product's own removal; false when the suite's root is unknown.
  virtual bool Remove(InstallerContext& context);
  // Files a removal must never delete.
  virtual bool IsProtected(const std::string& path) const;
  // Its files with the suite's root as component root, every section but "MinContent".
  virtual List<FileQueueNode> ListFiles(InstallerContext& context);

  const std::string& display_name() const { return display_name_; }
  const std::vector<ComponentSection>& sections() const { return sections_; }
  bool installed() const { return installed_; }
  // After its removal.
  void MarkNotInstalled() { installed_ = false; }
  std::uint32_t files_deleted() const { return files_deleted_; }
  std::uint64_t install_drive_bytes() const { return install_drive_bytes_; }
  std::uint64_t system_drive_bytes() const { return system_drive_bytes_; }
  bool install_selected = false;
  bool remove_selected = false;

 protected:
  // Whether a section with missing files still lets the component count as installed (and its
  // bytes go uncounted).
  virtual bool MayBeMissing(const std::string& section, InstallerContext& context) const;
  // The base removal: every listed file not protected, released in the use-count stores and
  // deleted when they all let it go (a server unregistered first), its folder removed when empty.
  bool RemoveFiles(InstallerContext& context);

 private:
  std::string display_name_;
  std::vector<ComponentSection> sections_;
  bool installed_ = false;
  std::uint32_t files_deleted_ = 0;
  std::uint64_t install_drive_bytes_ = 0;
  std::uint64_t system_drive_bytes_ = 0;
};

// The component table in its order: the capture software, the show program, the picture
// browser, basic and additional content, the common components; with the suite installed
// already only the first and the common components (without their first five sections).
List<std::unique_ptr<InstallComponent>> BuildComponentTable(bool suite_installed);

// After removals: deletes the content files of the removed components that no show of the
// player uses any more (asking the player's uninstall program through the shared memory
// "T98UnstagerContentList"), then lets the player's uninstall program tidy up.
void RemoveContent(InstallerContext& context);

// The content list the player's uninstall program reads from "T98UnstagerContentList": the
// paths NUL-terminated one after the other and a final NUL.
std::vector<char> ContentListBytes(const std::vector<std::string>& paths);

// Shortcuts in the programs folder: <programs folder><name>.lnk to <folder><file>, with its icon
// from the same file; the sub-folders of `name` are made first.
bool CreateShortcut(InstallerContext& context, const std::string& name, const std::string& folder,
                    const std::string& file, const std::string& arguments = {});
// The same with the link file's whole path.
bool CreateShortcutAt(const std::string& link, const std::string& folder, const std::string& file,
                      const std::string& arguments = {});
// Deletes the link files of `names`, then removes their sub-folders when empty, deepest first.
void RemoveShortcuts(InstallerContext& context, const std::vector<std::string>& names);

}  // namespace setup
