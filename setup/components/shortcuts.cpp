// Shortcuts in the Start menu's programs folder, through the shell's link object.
#include "setup/folders.h"
#include "setup/install_components.h"
#include "setup/install_paths.h"
#include "norv/utf16.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace setup {

// The name carries its own leading backslash and sub-folder: "\Wexlo\Tellarion" becomes
// "\Wexlo\Tellarion.lnk" under the programs folder.
bool CreateShortcut(InstallerContext& context, const std::string& name, const std::string& folder,
                    const std::string& file, const std::string& arguments) {
  return CreateShortcutAt(context.ProgramsFolder() + name + ".lnk", folder, file, arguments);
}

bool CreateShortcutAt(const std::string& link, const std::string& folder, const std::string& file,
                      const std::string& arguments) {
  // Saving a link does not create its folder, so the folder has to exist first.
  if (!CreatePath(ParentWithSlash(link))) return false;
  const std::string target = WithSlash(folder) + HostFileName(file);
  IShellLinkA* shortcut = nullptr;
  // COM must already be initialized on the calling thread; otherwise no link object is created and
  // the result is false.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&shortcut))))
    return false;
  // Stops at the first setting that fails, and then nothing is saved. Arguments are set only when
  // there are some.
  bool saved = SUCCEEDED(shortcut->SetPath(target.c_str())) && SUCCEEDED(shortcut->SetIconLocation(target.c_str(), 0)) &&
               SUCCEEDED(shortcut->SetWorkingDirectory(StripTrailingSlash(folder).c_str())) &&
               (arguments.empty() || SUCCEEDED(shortcut->SetArguments(arguments.c_str())));
  IPersistFile* persist = nullptr;
  if (saved && SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    const std::u16string wide = norv::platform::utf16_from_utf8(link);
    saved = SUCCEEDED(persist->Save(wide.c_str(), TRUE));
    persist->Release();
  } else {
    saved = false;
  }
  shortcut->Release();
  return saved;
}

// All links are deleted before any folder is tried, so names that share a folder do not keep it
// from being empty.
void RemoveShortcuts(InstallerContext& context, const std::vector<std::string>& names) {
  const std::string programs = context.ProgramsFolder();
  for (const std::string& name : names) DeleteFileA((programs + name + ".lnk").c_str());
  for (const std::string& name : names) {
    // The link's sub-folders, the deepest first.
    std::string folder = StripTrailingSlash(ParentWithSlash(name));
    // Climbs one level at a time until the name is empty, so the programs folder itself is never
    // tried. A folder that still holds other links stays.
    while (!folder.empty()) {
      RemoveDirectoryA((programs + folder).c_str());
      folder = StripTrailingSlash(ParentWithSlash(folder));
    }
  }
}

}  // namespace setup
