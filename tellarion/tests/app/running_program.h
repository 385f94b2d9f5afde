// A program object running on the build's raster and picture library, with a recording engine,
// no main panel and a picon cache and bin that a test chooses. A test's steps run once the
// program is up (where the bin is made); the program closes after them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "norv/register_server.h"
#include "norv/test_support.h"
#include "program/app_parts.h"
#include "program/tellarion_program.h"
#include "recording_engine.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app::test {

// Registers a server of the build's program folder ("ctlkit2.so").
inline void RegisterServer(const char* server) {
  EXPECT_TRUE(norv::register_with_regsvr32(norv::test::bin_dir(), norv::test::bin_dir() / server)) << server;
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

  // The command line the program starts with (none by default).
  void set_command_line(std::string command_line) { command_line_ = std::move(command_line); }
  // Steps that run once the program has loaded its start-up show (from its message loop, after
  // the steps given to Run); the program then closes.
  void set_started(std::function<void(TellarionProgram&)> started) { started_ = std::move(started); }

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
      if (started_) {
        // Posted now, taken by the message loop once the start-up show is in.
        PostMessageA(StartedWindow(), kStartedMessage, 0, reinterpret_cast<LPARAM>(&program));
        return true;
      }
      Close(program);
      return true;
    };
    StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = WinPath(folder_ / "TELLARION.EXE");
    start.command_line = command_line_.c_str();
    TellarionProgram program(start);
    ASSERT_TRUE(program.Initialize());
    ASSERT_TRUE(program.Setup());
    EXPECT_TRUE(program.Run());
    if (started_window_ != nullptr) DestroyWindow(started_window_);
    started_window_ = nullptr;
  }

 private:
  static constexpr UINT kStartedMessage = WM_APP + 0x103;

  // The program closes without asking about the test's changes.
  static void Close(TellarionProgram& program) {
    program.set_show_modified(false);
    PostMessageA(program.main_hwnd(), WM_CLOSE, 0, 0);
  }

  // A hidden window of the test whose message runs the started steps inside the program's loop.
  HWND StartedWindow() {
    static const bool registered = [] {
      WNDCLASSA window_class{};
      window_class.lpfnWndProc = &StartedProc;
      window_class.hInstance = GetModuleHandleA(nullptr);
      window_class.lpszClassName = "RunningProgramStarted";
      return RegisterClassA(&window_class) != 0;
    }();
    if (!registered) return nullptr;
    started_window_ = CreateWindowExA(0, "RunningProgramStarted", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(started_window_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return started_window_;
  }
  static LRESULT CALLBACK StartedProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kStartedMessage) return DefWindowProcA(window, message, wparam, lparam);
    auto* self = reinterpret_cast<RunningProgram*>(GetWindowLongPtrA(window, GWL_USERDATA));
    auto& program = *reinterpret_cast<TellarionProgram*>(lparam);
    if (self != nullptr && self->started_) self->started_(program);
    Close(program);
    return 0;
  }

  std::filesystem::path folder_;
  tellarion::test::RecordingEngine engine_;
  std::string command_line_;
  std::function<void(TellarionProgram&)> started_;
  HWND started_window_ = nullptr;
};

// Content folders with a picture each, named in the registry as the suite's content.
inline std::filesystem::path MakeContent(const RunningProgram& running) {
  const std::filesystem::path content = running.folder() / "content";
  for (const char* folder : {"Effects", "Music", "Pictures", "Shows", "Sounds"}) {
    std::filesystem::create_directories(content / folder);
    std::ofstream(content / folder / "a.bmp") << "BM";
  }
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::string value = running.WinPath(content);
  RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
  return content;
}

}  // namespace tellarion::app::test
