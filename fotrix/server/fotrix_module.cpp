// The control library: its start-up checks that the resource library and a panel file are
// installed, and its class factory makes the control.
#include "server/fotrix_module.h"

#include <memory>

#include "fotrix/fotrix_ids.h"
#include "olecontrol/control_module.h"
#include "olecontrol/module_state.h"
#include "server/control_registry.h"
#include "server/fotrix_ctrl.h"
#include "win/file.h"
#include "win/user.h"

namespace fotrix {
namespace {

// Holds what the library's start-up finds and registers the control's class. InitInstance loads
// the resource library first and then settles on a panel file, the named one or else the default;
// if either is missing it shows a message and start-up fails. ModuleResources and ModulePanelFile
// hand the shared result to the controls until ExitInstance releases the library.
struct ModuleData {
  std::unique_ptr<ResourceLibrary> resources;
  std::string panel_file;
};

// A function-local static is built on first use, so it does not depend on the order in which
// global objects are constructed.
ModuleData& Data() {
  static ModuleData data;
  return data;
}

// Tests more than existence: a file that another program holds open for writing fails too, because
// the share mode admits readers alone.
bool FileOpensForReading(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Reads the library's own strings, so a message can be shown even when the resource library is the
// thing that is missing.
std::string OwnStringOr(UINT id, const char* fallback) {
  std::string text = OwnString(id);
  return text.empty() ? std::string(fallback) : text;
}

class FotrixModule final : public COleControlModule {
 public:
  FotrixModule() {
    SetTypeLibrary({LIBID_FOTRIXLib, kFotrixLibMajor, kFotrixLibMinor, kFotrixLibHelpString,
                    {{DIID__DFotrix, "_DFotrix"}, {DIID__DFotrixEvents, "_DFotrixEvents"}}});
  }

  BOOL InitInstance() override {
    if (!COleControlModule::InitInstance()) return FALSE;
    ModuleData& data = Data();
    const std::string library = InstallPath() + kResourceLibraryName;
    BOOL loaded = FALSE;
    data.resources = std::make_unique<ResourceLibrary>(library.c_str(), &loaded);
    if (!loaded) {
      // The object exists even after a failed load; dropping it makes ModuleResources return null.
      data.resources.reset();
      const std::string text = OwnStringOr(
          34, "The file \"FotrixRC.dll\" could not be found.  Please reinstall the Fotrix software.");
      MessageBoxA(nullptr, text.c_str(), "Error", MB_OK);
      return FALSE;
    }
    data.panel_file = PanelFilePath();
    if (FileOpensForReading(data.panel_file)) return TRUE;
    data.panel_file = DefaultPanelFilePath();
    if (!FileOpensForReading(data.panel_file)) {
      const std::string text =
          OwnStringOr(35, "The file Fotrix.pnl was not found.  Please reinstall the Fotrix software.");
      const std::string caption = OwnStringOr(36, "Error");
      MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
      // Start-up is failing after the library was loaded, so it is released here.
      data.resources.reset();
      return FALSE;
    }
    // The named panel is gone: the default one serves from now on.
    SetPanelName(OwnStringOr(33, kDefaultPanelName));
    return TRUE;
  }

  int ExitInstance() override {
    // Released before the base class shuts the module down; pointers from ModuleResources end
    // here.
    Data().resources.reset();
    return COleControlModule::ExitInstance();
  }
} module;

// OLEMISC_SETCLIENTSITEFIRST asks the container to set the client site before it loads the
// properties. DoPropExchange reads the ambient user mode while loading, and ambient values come
// through that site.
COleObjectFactory control_factory(CLSID_Fotrix, kFotrixProgId, kFotrixControlName,
                                  []() -> CCmdTarget* { return new FotrixCtrl; }, ObjectKind::control,
                                  OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST |
                                      OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE);

}  // namespace

ResourceLibrary* ModuleResources() { return Data().resources.get(); }
const std::string& ModulePanelFile() { return Data().panel_file; }

}  // namespace fotrix
