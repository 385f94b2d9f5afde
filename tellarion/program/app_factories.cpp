// The suite's own objects behind the program's factory table.
#include "ctlkit/control.h"
#include "program/app_parts.h"
#include "program/tellarion_program.h"
#include "rvx/ipicon_cache.h"
#include "rvx/rvx_ids.h"
#include "win/com.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"
#include "zxr/zxr_ids.h"

namespace tellarion::app {

namespace {

template <typename Interface>
HRESULT Create(const CLSID& clsid, const IID& iid, Interface** out) {
  *out = nullptr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(out));
}

// The main panel holding only the folder-path box, until the panel's own builder fills it.
bool BuildPlainMainPanel(TellarionProgram& program) {
  constexpr long kFolderPathBoxId = 1157;
  INorvPanel* panel = nullptr;
  INorvControl* box = nullptr;
  HRESULT result = Create(CLSID_NorvPanel, IID_INorvPanel, &panel);
  if (SUCCEEDED(result)) result = Create(CLSID_NorvLabel, IID_INorvControl, &box);
  if (SUCCEEDED(result)) result = box->SetAttribute(ctlkit::kAttrControlId, kFolderPathBoxId);
  if (SUCCEEDED(result)) result = panel->AddControl(box, 0);
  if (SUCCEEDED(result)) result = panel->PutInWindow(program.main_hwnd(), nullptr);
  if (SUCCEEDED(result)) {
    program.set_main_panel(panel);
    program.set_folder_path_box(box);
  } else {
    program.ReportError(result, "TellarionProgram::BuildMainPanel", "tlrnpanl", __LINE__,
                        "Error in building the main panel", true, false, false);
  }
  if (box != nullptr) box->Release();
  if (panel != nullptr) panel->Release();
  return SUCCEEDED(result);
}

// No bin browser is hosted until the bin browser library serves one: the program runs without.
bool NoBinBrowser(TellarionProgram& program) {
  program.AppendLogLine("Tellarion: no bin browser is available; the bin stays empty");
  return true;
}

AppFactories DefaultFactories() {
  AppFactories table;
  table.create_raster = [](IZXR** out) { return Create(CLSID_ZXR, IID_IZXR, out); };
  table.create_display = [](IWMX** out) { return Create(CLSID_WMX, IID_IWMX, out); };
  table.create_picon_cache = [](IPiconCache** out) { return Create(CLSID_PiconCache, IID_IPiconCache, out); };
  table.build_main_panel = &BuildPlainMainPanel;
  table.create_bin_browser = &NoBinBrowser;
  return table;
}

}  // namespace

AppFactories& Factories() {
  static AppFactories table = DefaultFactories();
  return table;
}

void ResetAppFactories() { Factories() = DefaultFactories(); }

}  // namespace tellarion::app
