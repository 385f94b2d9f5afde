// A program object running on the build's raster and picture library, with a recording engine,
// no main panel and a picon cache and bin that a test chooses. A test's steps run once the
// program is up (where the bin is made); the program closes after them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "norv/test_support.h"
#include "program/app_parts.h"
#include "program/tellarion_program.h"
#include "recording_engine.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app::test {

// Registers a server of the build's program folder ("ctlkit2.so").
inline void RegisterServer(const char* server) {
  EXPECT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                  (norv::test::bin_dir() / server).string()}),
            0)
      << server;
}

class RunningProgram {
 public:
  using CacheMaker = std::function<IPiconCache*()>;
  using BinMaker = std::function<std::unique_ptr<BinBrowserPort>()>;

  // The program folder `name` under the test's folder, holding the build's Config.
  explicit RunningProgram(const std::string& name) : folder_(norv::test::fresh_dir(name)) {
    for (const char* server : {"zxr_mmx.so", "pixvert2.so"}) RegisterServer(server);
    std::filesystem::copy(norv::test::bin_dir() / "Config", folder_ / "Config",
                          std::filesystem::copy_options::recursive);
  }
  ~RunningProgram() { ResetAppFactories(); }

  const std::filesystem::path& folder() const { return folder_; }
  tellarion::test::RecordingEngine& engine() { return engine_; }
  std::string WinPath(const std::filesystem::path& path) const { return tellarion::test::WinPath(path); }

  // Runs the program; `steps` run once it is up. No cache maker: making the cache fails. No bin
  // maker: no bin. With a main panel, the program's own (its folder-path box) is built.
  void Run(const std::function<void(TellarionProgram&)>& steps, const CacheMaker& cache = {},
           const BinMaker& bin = {}, bool main_panel = false) {
    ResetAppFactories();
    Factories().engine = [this](const std::string&, IVireoEngine** out, HMODULE* module) {
      *module = nullptr;
      *out = &engine_;
      return S_OK;
    };
    Factories().create_picon_cache = [cache](IPiconCache** out) {
      *out = cache ? cache() : nullptr;
      return *out != nullptr ? S_OK : E_FAIL;
    };
    if (!main_panel) Factories().build_main_panel = [](TellarionProgram&) { return true; };
    Factories().create_bin_browser = [&](TellarionProgram& program) {
      if (bin) program.set_bin_browser(bin());
      steps(program);
      // The program closes without asking about the test's changes.
      program.set_show_modified(false);
      PostMessageA(program.main_hwnd(), WM_CLOSE, 0, 0);
      return true;
    };
    StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = WinPath(folder_ / "TELLARION.EXE");
    start.command_line = "";
    TellarionProgram program(start);
    ASSERT_TRUE(program.Initialize());
    ASSERT_TRUE(program.Setup());
    EXPECT_TRUE(program.Run());
  }

 private:
  std::filesystem::path folder_;
  tellarion::test::RecordingEngine engine_;
};

}  // namespace tellarion::app::test
