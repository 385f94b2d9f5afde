// Removing content after its components went: the player's uninstall program marks, in the
// shared memory "T98UnstagerContentList", the paths a remaining show still uses ("*" as the
// second character); the rest are deleted.
#include <cstring>

#include "components/registry_values.h"
#include "setup/destination.h"
#include "setup/folders.h"
#include "setup/install_components.h"
#include "setup/install_paths.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/filemap.h"

namespace setup {

namespace {

// The same name goes to the uninstall program on its command line, which is how it finds the
// mapping.
constexpr char kContentListName[] = "T98UnstagerContentList";

// The sections are chosen by flags that the components' Remove methods set, so those must have run
// before. A section that cannot be listed, or a file whose destination is refused, adds no path.
std::vector<std::string> ContentFiles(InstallerContext& context) {
  std::vector<std::string> paths;
  const std::string root = context.SuiteRoot();
  std::vector<const char*> sections;
  if (context.common_removed) sections.push_back("MinContent");
  if (context.removing_basic_content) sections.push_back("BasicContent");
  if (context.removing_additional_content) sections.push_back("AdditionalContent");
  for (const char* section : sections) {
    const auto nodes = context.disk().ListSection("foobar", section, root, 1);
    if (!nodes) continue;
    for (const FileQueueNode& node : *nodes)
      if (const auto destination = ResolveDestination(node.destination_macro, node.source_tag, node.component_root, root))
        paths.push_back(destination->folder + node.file_name);
  }
  return paths;
}

// Asks the player's uninstall program which paths a show still uses and drops those.
void KeepWhatShowsUse(InstallerContext& context, const std::string& uninstaller, std::vector<std::string>& paths) {
  const std::vector<char> bytes = ContentListBytes(paths);
  // Backed by the paging file instead of a file on disk. The size is at least one byte, because
  // the list ends with a zero of its own.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(bytes.size()), kContentListName);
  if (mapping == nullptr) return;
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes.size()));
  if (view != nullptr) {
    std::memcpy(view, bytes.data(), bytes.size());
    // The marks are read from the view right after this call, so the program must have finished by
    // then.
    context.RunAndWait(uninstaller, std::string("/C ") + kContentListName);
    std::vector<std::string> left;
    const char* at = view;
    for (const std::string& path : paths) {
      // A full path has ':' as its second character, so '*' there can only be a mark: "C:\a.jpg"
      // comes back as "C*\a.jpg" and is dropped from the deletions.
      if (!(path.size() >= 2 && at[1] == '*')) left.push_back(path);
      // Steps by the length of our own copy, not by the shared bytes: the 8 characters of
      // "C:\a.jpg" and their zero put the next path at offset 9.
      at += path.size() + 1;
    }
    paths = std::move(left);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
}

}  // namespace

// Each path ends with a zero and the list with one more: "ab" and "c" become 6 bytes, and an empty
// list is a single zero.
std::vector<char> ContentListBytes(const std::vector<std::string>& paths) {
  std::vector<char> bytes;
  for (const std::string& path : paths) {
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back('\0');
  }
  bytes.push_back('\0');
  return bytes;
}

// Call it after the components' Remove methods. The uninstall program is asked about the paths
// before any file is deleted, and it runs with "/U" only after the unused files are gone.
void RemoveContent(InstallerContext& context) {
  const std::string root = context.SuiteRoot();
  std::vector<std::string> paths = ContentFiles(context);
  const auto uninstaller = MachineText(kPlayerUninstallKey, "UninstallString");
  if (uninstaller && !paths.empty()) KeepWhatShowsUse(context, HostFileName(*uninstaller), paths);
  for (const std::string& path : paths) {
    DeleteFileA(path.c_str());
    // Tried after each file; it succeeds with the one that leaves the folder empty.
    RemoveDirectoryA(StripTrailingSlash(ParentWithSlash(path)).c_str());
  }
  if (!root.empty()) context.RunAndWait(HostFileName(WithSlash(root) + "Wexlo\\Tellarion\\T98Unstager.exe"), "/U");
  // Read afresh after the "/U" run, so the shortcut is made only if the player is still registered
  // at this point.
  if (const auto player = MachineText(kPlayerUninstallKey, "UninstallString")) {
    CreatePath(context.ProgramsFolder() + "\\Wexlo");
    CreateShortcut(context, "\\Wexlo\\Tellarion Player", ParentWithSlash(*player), "TellarionPlayer.exe");
  }
  if (root.size() >= 2 && root[1] == ':') {
    const std::string content = root.substr(0, 2) + "\\Norv\\Content";
    // The sample shows' folders, when their shows are gone.
    RemoveEmptyTree(content + "\\Demos\\*");
    // Each folder comes before its parent, ending with Norv itself; any that still holds files
    // stays.
    for (const std::string& folder : {content + "\\Demos", content + "\\Sounds\\Recorded", content + "\\Sounds", content,
                                      root.substr(0, 2) + "\\Norv\\Puzzles", root.substr(0, 2) + "\\Norv"})
      RemoveDirectoryA(folder.c_str());
  }
  if (context.common_removed)
    for (const char* value : {"Fonts", "NorvSystem", "NorvDlls", "Gatefold", "InstallBasic2", "Help", "Build", "Uninstall"})
      DeleteMachineValue(kSuiteKey, value);
}

}  // namespace setup
