// The common components: measured with the sections a processor or a medium may lack, set up
// after their copy (registry values, the player through its own install program, the server
// registrations), removed with the suite's traces, and never deleting the system's libraries.
#include "components/common_components.h"

#include "common/ascii.h"
#include "components/registry_values.h"
#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/player_program.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/setupapi.h"

namespace setup {

namespace {

// The registry-only part of the suite's set-up information in "Data.inf" (current folder).
bool InstallInformation(InstallerContext& context, const std::string& root) {
  HINF inf = SetupOpenInfFileA("Data.inf", nullptr, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) return false;
  // The directory id has to be bound to the suite's root before the section is processed, because
  // an inf resolves such ids while it installs. SPINST_REGISTRY limits the run to registry
  // entries, so no file is copied here.
  const bool done = SetupSetDirectoryIdA(inf, 65641, root.c_str()) &&
                    SetupInstallFromInfSectionA(nullptr, inf, context.IsWindowsNt() ? "WexloInstallNT" : "WexloInstall",
                                                SPINST_REGISTRY, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  SetupCloseInfFile(inf);
  return done;
}

// RemoveDirectoryA fails on a folder that still holds something, and that failure serves as the
// test for empty.
void RemoveFolderWhenEmpty(const std::string& folder) { RemoveDirectoryA(folder.c_str()); }

class CommonComponents : public InstallComponent {
 public:
  using InstallComponent::InstallComponent;

  // Expects the sections' files to be copied already, since it works on what lies in WexTemp. It
  // stops with false when there is no root or the inf fails; in the second case the Uninstall
  // value has been written by then.
  bool AfterInstall(InstallerContext& context) override {
    const std::string root = context.SuiteRoot();
    if (root.empty()) return false;
    const std::string base = WithSlash(root);
    SetMachineText(kSuiteKey, "Uninstall", root);
    if (!InstallInformation(context, root)) return false;
    SetMachineText(kSuiteKey, "Help", base + "Wexlo\\Help\\Fhelp.exe");
    SetMachineText(kBrowserKey, "DefaultLook", base + "BinRoamer\\BRLook.rjv");
    // These five values exist with empty text. RemoveContent deletes them again, along with Help
    // and Uninstall, once common_removed is set.
    for (const char* value : {"Fonts", "NorvSystem", "NorvDlls", "Gatefold", "InstallBasic2"})
      SetMachineText(kSuiteKey, value, "");
    CreatePath(context.ProgramsFolder() + "\\Wexlo");
    const std::string temp = base + "Wexlo\\WexTemp";
    // The runtime library gets its real name beside the player's install program before that
    // program is started.
    MoveFileExA((temp + "\\msvcrt.dl_").c_str(), HostFileName(temp + "\\msvcrt.dll").c_str(), MOVEFILE_REPLACE_EXISTING);
    const std::string unstager = temp + "\\T98Unstager.exe";
    // The wait matters: the program and its folder are deleted next, and a running program's file
    // cannot be deleted.
    context.RunAndWait(HostFileName(unstager), "/I " + base + "Wexlo\\Tellarion");
    DeleteFileA(HostFileName(unstager).c_str());
    DeleteTree(temp + "\\*");
    RemoveFolderWhenEmpty(temp);
    context.RegisterServers();
    return true;
  }

  // Has to run before RemoveContent, which depends on the flag set here. The files go first and
  // the folders afterwards, as a folder can be removed only when empty.
  bool Remove(InstallerContext& context) override {
    const std::string root = context.SuiteRoot();
    if (root.empty()) return false;
    const std::string base = WithSlash(root);
    RemoveFiles(context);
    ReleaseSharedEngineFiles();
    // The look file goes with the common components; the value naming it must go too.
    DeleteMachineValue(kBrowserKey, "DefaultLook");
    // Tells RemoveContent to take the MinContent files, which ListFiles leaves out, and the
    // suite's registry values.
    context.common_removed = true;
    const std::string programs = context.ProgramsFolder();
    DeleteTree(programs + "\\Wexlo\\*");
    RemoveFolderWhenEmpty(programs + "\\Wexlo");
    DeleteFileA((programs + "\\Startup\\Gatefold.lnk").c_str());
    RemovePiconCaches();
    DeleteFileA((base + "Wexlo\\Help\\Content\\fxd\\VisitNorv.html").c_str());
    // Inner folders come before the ones that hold them: fxd, then Content, then Help.
    for (const char* folder : {"Wexlo\\Help\\Content\\fxd", "Wexlo\\Help\\Content", "Wexlo\\Help", "Gatefold"})
      RemoveFolderWhenEmpty(base + folder);
    // Only a root with a drive letter has these records: "D:\Apps" leads to "D:\Program
    // Files\Norv\", while a network root is passed over.
    if (root.size() >= 2 && root[1] == ':') {
      const std::string records = root.substr(0, 2) + "\\Program Files\\Norv\\";
      DeleteFileA((records + "unins.stg").c_str());
      DeleteFileA((records + "uninstall.log").c_str());
    }
    return true;
  }

  // The names are searched for in the upper-cased path, so "C:\Windows\System\Mfc42.dll" matches
  // MFC42.DLL. RemoveFiles asks this before it calls ReleasePath, so a protected file keeps its
  // use count as well.
  bool IsProtected(const std::string& path) const override {
    const std::string upper = Upper(path);
    for (std::string_view name : {"REGSVR32.EXE", "OLEAUT32.DLL", "OLEPRO32.DLL", "MFC40.DLL", "MFC42.DLL", "CTL3DV2.DLL",
                                  "MFC40U.DLL", "MSVCP50.DLL", "MSVCRT.DLL", "MSVCIRT.DLL", "MSVCRT20.DLL",
                                  "MSVCRT40.DLL", "BRLOOK.RJV"})
      if (upper.find(name) != std::string::npos) return true;
    return false;
  }

 protected:
  // Measure asks this only for a section with files absent. A processor with MMX may lack the
  // NoMMX section and one without it the MMX section; plain "SharedDll2" matches neither prefix
  // and stays required.
  bool MayBeMissing(const std::string& section, InstallerContext& context) const override {
    if (StartsWithNoCase(section, "shareddll2mmx")) return !context.HasMmx();
    if (StartsWithNoCase(section, "shareddll2nommx")) return context.HasMmx();
    return StartsWithNoCase(section, "demos") || StartsWithNoCase(section, "wextemp");
  }

 private:
  // The picture browser's caches on every fixed drive.
  static void RemovePiconCaches() {
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
      // Bit 0 stands for A:, so a mask of 4 means that only C: exists.
      if ((drives & (1u << letter)) == 0) continue;
      const std::string drive = std::string(1, char('A' + letter)) + ":";
      if (GetDriveTypeA((drive + "\\").c_str()) != DRIVE_FIXED) continue;
      const std::string cache = drive + "\\Program Files\\Norv\\Cache";
      DeleteFileA((cache + "\\Icon64x48").c_str());
      DeleteFileA((cache + "\\Icon96x72").c_str());
      // From the inside out; each folder, Program Files included, goes only if nothing is left in
      // it.
      for (const std::string& folder : {cache, drive + "\\Program Files\\Norv", drive + "\\Program Files"})
        RemoveFolderWhenEmpty(folder);
    }
  }
};

}  // namespace

std::unique_ptr<InstallComponent> MakeCommonComponents(bool suite_installed) {
  std::vector<ComponentSection> sections = {
      {"WexTemp", true},      {"WexloHelp", false},      {"WexloConfig", false},     {"MinContent", false},
      {"BinRoamer", false},   {"NorvSystem", true},      {"SharedDll", true},        {"System", true},
      {"SharedDll2", true},   {"SharedDll2MMX", true},   {"SharedDll2NoMMX", true},
  };
  // Drops WexTemp to BinRoamer by position and leaves the six library sections, so the order of
  // the list above must be kept. The flag beside each name says whether Measure counts its bytes
  // for the system drive.
  if (suite_installed) sections.erase(sections.begin(), sections.begin() + 5);
  return std::make_unique<CommonComponents>("Common Components", std::move(sections));
}

}  // namespace setup
