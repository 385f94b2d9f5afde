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

// The pointer is cleared before the call, so a caller that tests it after a failure finds null and
// not an old value.
template <typename Interface>
HRESULT Create(const CLSID& clsid, const IID& iid, Interface** out) {
  *out = nullptr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(out));
}

bool CreateBin(TellarionProgram& program) { return program.CreateBinBrowser(); }

// The engine entry is left unset, and an empty function there selects the engine library of the
// program folder.
AppFactories DefaultFactories() {
  AppFactories table;
  table.create_raster = [](IZXR** out) { return Create(CLSID_ZXR, IID_IZXR, out); };
  table.create_display = [](IWMX** out) { return Create(CLSID_WMX, IID_IWMX, out); };
  table.create_picon_cache = [](IPiconCache** out) { return Create(CLSID_PiconCache, IID_IPiconCache, out); };
  table.build_main_panel = [](TellarionProgram& program) { return program.BuildMainPanel(); };
  table.create_ui_object = [](const CLSID& clsid, const IID& iid, void** out) {
    *out = nullptr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
  };
  table.create_storyboards = [](TellarionProgram& program) { return program.CreateStoryboards(); };
  table.create_bin_browser = &CreateBin;
  return table;
}

}  // namespace

// The table is built at the first call and handed out by reference, so an entry replaced through
// it holds for later callers until the table is reset.
AppFactories& Factories() {
  static AppFactories table = DefaultFactories();
  return table;
}

// Assigns the whole table, so a replaced engine entry becomes empty again too.
void ResetAppFactories() { Factories() = DefaultFactories(); }

}  // namespace tellarion::app
