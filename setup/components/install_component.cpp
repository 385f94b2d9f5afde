// The base install component: measuring, listing and removing the files of its sections.
#include "common/ascii.h"
#include "setup/destination.h"
#include "setup/folders.h"
#include "setup/install_components.h"
#include "setup/use_counts.h"
#include "win/file.h"

namespace setup {

namespace {

// The full path an installed file of `node` has, or "" when its destination is refused.
std::string InstalledPath(const FileQueueNode& node, const std::string& root) {
  const auto destination = ResolveDestination(node.destination_macro, node.source_tag, node.component_root, root);
  return destination ? destination->folder + node.file_name : std::string();
}

}  // namespace

// By default a section with an absent file makes the component count as not installed.
bool InstallComponent::MayBeMissing(const std::string&, InstallerContext&) const { return false; }

// Adds up the listed sizes of the sections per drive, whether or not the files are there, and
// calls the component installed only when each section that counts is complete. A section that
// cannot be listed makes it not installed and adds no bytes.
bool InstallComponent::Measure(InstallerContext& context) {
  const std::string root = context.SuiteRoot();
  bool installed = true;
  std::uint64_t install_drive = 0, system_drive = 0;
  for (const ComponentSection& section : sections_) {
    const auto nodes = context.disk().ListSection("foobar", section.name, root, 1);
    if (!nodes) {
      installed = false;
      continue;
    }
    bool present = true;
    std::uint64_t bytes = 0;
    for (const FileQueueNode& node : *nodes) {
      bytes += node.size;
      const std::string path = InstalledPath(node, root);
      if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) present = false;
    }
    // A section this machine may lack is left out altogether: its absence does not spoil the
    // result and its bytes are not counted.
    if (!present && MayBeMissing(section.name, context)) continue;
    installed = installed && present;
    (section.system_drive ? system_drive : install_drive) += bytes;
  }
  installed_ = installed;
  install_drive_bytes_ = install_drive;
  system_drive_bytes_ = system_drive;
  return installed;
}

bool InstallComponent::AfterInstall(InstallerContext& context) { return !context.SuiteRoot().empty(); }

bool InstallComponent::Remove(InstallerContext& context) { return RemoveFiles(context); }

bool InstallComponent::IsProtected(const std::string&) const { return false; }

List<FileQueueNode> InstallComponent::ListFiles(InstallerContext& context) {
  List<FileQueueNode> files;
  const std::string root = context.SuiteRoot();
  for (const ComponentSection& section : sections_) {
    // The minimal content may still be used by a show, so RemoveContent deals with it after asking
    // the player's uninstall program.
    if (EqualsNoCase(section.name, "MinContent")) continue;
    if (auto nodes = context.disk().ListSection("foobar", section.name, root, 1)) files.SpliceBefore(files.end(), *nodes);
  }
  return files;
}

// Returns false only without a root. A file that cannot be deleted does not change the result; it
// is merely not counted in files_deleted_.
bool InstallComponent::RemoveFiles(InstallerContext& context) {
  const std::string root = context.SuiteRoot();
  if (root.empty()) return false;
  files_deleted_ = 0;
  for (const FileQueueNode& node : ListFiles(context)) {
    const std::string path = InstalledPath(node, root);
    if (path.empty() || IsProtected(path)) continue;
    // ReleasePath decides: when it answers false the file stays, still registered.
    if (ReleasePath(path)) {
      // Unregistered while the file still exists, so that no registration names a deleted file.
      if (node.register_server) context.UnregisterServer(path);
      if (DeleteFileA(path.c_str())) ++files_deleted_;
    }
    // Fails without harm until the last file of the folder is gone.
    RemoveDirectoryA(StripTrailingSlash(ParentWithSlash(path)).c_str());
  }
  return true;
}

}  // namespace setup
