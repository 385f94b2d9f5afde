// Where an installed file goes: the destination folder a directory macro of the disk description
// names. Every folder is checked, once made canonical, to lie under the base folder its macro
// stands for, so that a medium cannot steer a file anywhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct Destination {
  std::string folder;  // ends in a backslash
  bool font = false;   // bound for the fonts folder
};

// The destination folder of a file with directory macro `macro` and source folder tag
// `source_tag`:
//   "SYSTEMDIR" the system folder; "FONTDIR" <Windows folder>\Fonts (a font); "DRIVERDIR"
//   <system folder>\Drivers; "WINDOWSDIR" the Windows folder; "SYSTEMNORVDIR" <system
//   folder>\Norv; "NORVCONTENTDIR" <install root's drive>\Norv\Content followed by the source
//   tag without its leading content word; "NORVTHEMEDIR" <Windows folder's drive>\Program
//   Files\Plus!\Themes; another macro containing "SYSTEMDIR" or "WINDOWSDIR" that folder
//   followed by the text behind the word; anything else the component root with the macro as
//   a sub-folder (none for "" or " ").
// nullopt when the folder would leave its base folder or the base folder is unknown.
std::optional<Destination> ResolveDestination(std::string_view macro, std::string_view source_tag,
                                              std::string_view component_root, std::string_view install_root);

// The folders an install writes to: `install_root`, the Windows and system folders, the content
// folder on the install root's drive and the themes folder on the Windows folder's drive.
std::vector<std::string> InstallBaseFolders(std::string_view install_root);

// The Windows and the system folder, "" when unknown.
std::string WindowsFolder();
std::string SystemFolder();

}  // namespace setup
