// The products' components (capture software, show program, picture browser, the two content
// sets) and the component table.
#include <memory>

#include "components/common_components.h"
#include "components/registry_values.h"
#include "setup/folders.h"
#include "setup/install_components.h"
#include "setup/install_paths.h"
#include "setup/system_setup.h"
#include "setup/use_counts.h"
#include "win/errors.h"
#include "win/file.h"

namespace setup {

namespace {

// The count all content choices share: raised once by the first content install, released once.
constexpr char kContentCountPath[] = "NorvContent";
constexpr char kContentComponent[] = "Content";

void DeleteHostFile(const std::string& path) { DeleteFileA(HostFileName(path).c_str()); }

// The capture software: its own registry key, the driver set-up and a Start menu shortcut. What
// AfterInstall enters, Remove takes back before it deletes the files.
class CaptureComponent : public InstallComponent {
 public:
  using InstallComponent::InstallComponent;
  // Fails only without a root; the results of the single steps are not looked at, so a value or
  // shortcut that could not be made does not stop the install.
  bool AfterInstall(InstallerContext& context) override {
    const std::string root = context.SuiteRoot();
    if (root.empty()) return false;
    const std::string folder = WithSlash(root) + "Fotrix";
    SetMachineText(kCaptureKey, "Build", std::to_string(context.MediaBuild()));
    SetMachineText(kCaptureKey, "Path", folder);
    SetMachineText(kCaptureKey, "Fotrix", folder + "\\Fotrix.exe");
    SetMachineText(kCaptureKey, "Uninstall", folder);
    CreatePath(folder + "\\Pictures");
    context.DriverAndSystemSetUp(folder);
    DeleteFileA((folder + "\\Panels\\fotrix3.pnl").c_str());
    // The name is appended to the programs folder as it stands, giving "\Fotrix\Fotrix.lnk" below
    // it, so it must begin with a backslash.
    CreateShortcut(context, "\\Fotrix\\Fotrix", folder, "Fotrix.exe");
    return true;
  }
  bool Remove(InstallerContext& context) override {
    const std::string root = context.SuiteRoot();
    if (root.empty()) return false;
    // The same four names that AfterInstall writes; a value added there has to be added here too.
    for (const char* value : {"Build", "Path", "Fotrix", "Uninstall"}) DeleteMachineValue(kCaptureKey, value);
    // What the driver set-up entered names files this removal deletes.
    RemoveDriverEntries();
    RemoveShortcuts(context, {"\\Fotrix\\Fotrix"});
    RemoveFiles(context);
    // Goes only when empty, so anything the sections did not list, such as a user's own file,
    // keeps the folder in place.
    RemoveDirectoryA((WithSlash(root) + "Fotrix").c_str());
    return true;
  }
};

// The show program takes the player's place in the Start menu while it is installed.
class ShowProgramComponent : public InstallComponent {
 public:
  using InstallComponent::InstallComponent;
  bool AfterInstall(InstallerContext& context) override {
    const std::string root = context.SuiteRoot();
    if (root.empty()) return false;
    const std::string folder = WithSlash(root) + "Wexlo\\Tellarion";
    SetMachineText(kSuiteKey, "TellarionEXE", folder + "\\Tellarion.exe");
    // The player's shortcut gives way to the full program's. RemoveContent creates it again later
    // if the player is still registered.
    RemoveShortcuts(context, {"\\Wexlo\\Tellarion Player"});
    CreateShortcut(context, "\\Wexlo\\Tellarion", folder, "Tellarion.exe");
    return true;
  }
  bool Remove(InstallerContext& context) override {
    const std::string root = context.SuiteRoot();
    if (root.empty()) return false;
    const std::string folder = WithSlash(root) + "Wexlo\\Tellarion";
    DeleteMachineValue(kSuiteKey, "TellarionEXE");
    RemoveShortcuts(context, {"\\Wexlo\\Tellarion"});
    RemoveFiles(context);
    // Deleted by name after the listed files, because any of them left behind would keep the
    // folder from being removed.
    for (const char* name : {"\\Last_Show.tlv", "\\Player.dat", "\\SelfOpener.exe"}) DeleteHostFile(folder + name);
    RemoveDirectoryA(folder.c_str());
    return true;
  }
};

// The picture browser, with one value under the suite's key and one shortcut; Remove undoes both
// and then deletes the files and the folder.
class BrowserComponent : public InstallComponent {
 public:
  using InstallComponent::InstallComponent;
  bool AfterInstall(InstallerContext& context) override {
    const std::string root = context.SuiteRoot();
    if (root.empty()) return false;
    const std::string folder = WithSlash(root) + "Wexlo\\ImageRoamer";
    SetMachineText(kSuiteKey, "ImageRoamer", folder + "\\ImageRoamer.exe");
    CreateShortcut(context, "\\Wexlo\\Image Roamer", folder, "ImageRoamer.exe");
    return true;
  }
  bool Remove(InstallerContext& context) override {
    const std::string root = context.SuiteRoot();
    if (root.empty()) return false;
    DeleteMachineValue(kSuiteKey, "ImageRoamer");
    RemoveShortcuts(context, {"\\Wexlo\\Image Roamer"});
    RemoveFiles(context);
    RemoveDirectoryA((WithSlash(root) + "Wexlo\\ImageRoamer").c_str());
    return true;
  }
};

// Basic or additional content: the files go with the content removal; the component keeps the
// one count that says some content is installed.
class ContentComponent : public InstallComponent {
 public:
  ContentComponent(std::string name, std::vector<ComponentSection> sections, bool basic)
      : InstallComponent(std::move(name), std::move(sections)), basic_(basic) {}
  // Has to run before AfterInstall, which relies on the flag set here. The flag is shared by both
  // content sets, so finding either of them in place keeps the other from raising the count.
  bool Measure(InstallerContext& context) override {
    const bool installed = InstallComponent::Measure(context);
    // Content already in place counts once already: this run must not count it again.
    if (installed) context.content_installed_before = true;
    return installed;
  }
  bool AfterInstall(InstallerContext& context) override {
    if (context.SuiteRoot().empty()) return false;
    // With both sets newly chosen, the first one raises the count and sets the flag, and the
    // second finds the flag set; the count goes up by one, not two.
    if (!context.content_count_raised && !context.content_installed_before) {
      RaiseComponentCount(kContentCountPath, kContentComponent);
      context.content_count_raised = true;
    }
    return true;
  }
  // Deletes nothing itself. It sets the flag by which RemoveContent picks this set's section, so
  // RemoveContent must follow.
  bool Remove(InstallerContext& context) override {
    if (context.SuiteRoot().empty()) return false;
    // When both sets are removed, only the first releases the shared count, matching the single
    // raise; content_free keeps the answer of that release.
    if (!context.content_count_released) {
      context.content_free = ReleaseComponentCount(kContentCountPath);
      context.content_count_released = true;
    }
    (basic_ ? context.removing_basic_content : context.removing_additional_content) = true;
    return true;
  }

 private:
  // Selects which removal flag Remove sets, and so whether BasicContent or AdditionalContent is
  // deleted.
  bool basic_;
};

// Gives all the named sections the same drive flag. The component table leaves it false, so
// Measure counts these bytes for the install drive.
std::vector<ComponentSection> Sections(std::initializer_list<const char*> names, bool system_drive = false) {
  std::vector<ComponentSection> sections;
  for (const char* name : names) sections.push_back({name, system_drive});
  return sections;
}

}  // namespace

// Builds six components for a first install, but only the capture software and the shortened
// common components when the suite is present. The common components are last in both cases.
List<std::unique_ptr<InstallComponent>> BuildComponentTable(bool suite_installed) {
  List<std::unique_ptr<InstallComponent>> table;
  table.Append(std::make_unique<CaptureComponent>(
      "Fotrix 4.0 ", Sections({"FotrixConfig", "Dll", "PalDll", "DriverPAL", "System", "VidCapNT", "Fonts", "FotrixHelp",
                               "Pictures", "EnglishPanels", "EnglishPanels2", "FotrixApp", "Plugins", "Sounds", "Twain",
                               "EnglishTwain"})));
  if (!suite_installed) {
    table.Append(std::make_unique<ShowProgramComponent>("Tellarion ", Sections({"Tellarion"})));
    table.Append(std::make_unique<BrowserComponent>("Image Roamer", Sections({"WexloImageRoamer"})));
    table.Append(std::make_unique<ContentComponent>("Basic Content", Sections({"BasicContent"}), true));
    table.Append(std::make_unique<ContentComponent>("Additional Content", Sections({"AdditionalContent"}), false));
  }
  table.Append(MakeCommonComponents(suite_installed));
  return table;
}

}  // namespace setup
