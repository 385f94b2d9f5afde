// Fuzz target for whole panel files: the input, written to a file, is loaded over a panel with
// three child panels (so every element of the panel and of child panels is read), then dumped as
// pnldump does, which makes the children the storages name and reads every picture and shape
// the load kept. A file that is no panel file is refused; nothing may crash or leak.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/panel_file.h"
#include "dump.h"
#include "scratch_folder.h"
#include "win/com.h"
#include "win/module.h"

namespace {

void start_once() {
  static const bool started = [] {
    CoInitialize(nullptr);
    HMODULE library = LoadLibraryA(NORV_BIN_DIR "/pixvert2.so");
    using RegisterServer = HRESULT (*)();
    if (library != nullptr) {
      if (auto entry = reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer"))) entry();
    }
    // The library stays loaded for the process, as the tools keep it.
    return true;
  }();
  (void)started;
}

void load_over_child_panels(const std::string& file) {
  ctlkit::ComRef<INorvPanel> panel;
  if (FAILED(ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, panel.put_void()))) std::abort();
  for (int i = 0; i < 3; ++i) {
    ctlkit::ComRef<INorvControl> child;
    if (FAILED(ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvControl, child.put_void()))) std::abort();
    panel->AddControl(child.get(), 0);
  }
  std::optional<ctlkit::PanelDesign> design = ctlkit::PanelDesign::Of(panel.get());
  design->LoadFromFile(file.c_str());
  const ctlkit::PanelProperties& properties = design->properties();
  if (properties.cutoutCount < 0 || properties.cutoutCount > ctlkit::kMaxLooks) std::abort();
  for (std::size_t i = 0; i < design->child_count(); ++i)
    if (design->child_position(i).name[sizeof(ctlkit::PanelPositionInfo::name) - 1] != '\0') std::abort();
  // What loaded saves again.
  design->SaveToFile((file + ".again.pnl").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  start_once();
  const std::string file = norv::fuzz::write_scratch_file("input.pnl", data, size);
  load_over_child_panels(file);
  try {
    panelkit::DumpPanelFile(file, {}, nullptr);
  } catch (const std::runtime_error&) {
    // Refused: not a panel file, children of unknown classes, or a load that failed.
  }
  return 0;
}
