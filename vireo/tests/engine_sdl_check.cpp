// The engine's show on the SDL2 display under Xvfb: after each step the real X screen shows the
// frame the engine captured for it (a cut, the ends of an effect, a cross-fade and a fade), scaled to
// the screen with its aspect kept; after the engine stops, the desktop is as it was before.
// Screenshots are taken with ImageMagick's import.
//
//   vireo_engine_sdl_check FOLDER

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "norv/ddraw_test.h"
#include "norv/clock.h"
#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "support/effect_writer.h"
#include "vireo/engine.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using norv::desktop::Image;

int Fail(const std::string& message) {
  std::fprintf(stderr, "vireo_engine_sdl_check: %s\n", message.c_str());
  return 1;
}

bool Screenshot(const fs::path& file, Image& image) {
  return norv::screen_check::screenshot(file) && norv::desktop::load_png(file, &image);
}

// Whether the screen shows `frame` scaled to it with its aspect kept: every 8th pixel of the
// frame's area on the screen against the frame pixel it comes from. Pixels on the edge between
// two frame pixels may blend; the test's frames are of one colour in each area.
bool ScreenShows(const Image& screen, const Image& frame) {
  const double scale = std::min(screen.width / double(frame.width), screen.height / double(frame.height));
  const int left = int((screen.width - frame.width * scale) / 2), top = int((screen.height - frame.height * scale) / 2);
  for (int y = top + 2; y < top + int(frame.height * scale) - 2; y += 8)
    for (int x = left + 2; x < left + int(frame.width * scale) - 2; x += 8)
      if ((screen.at(x, y) & 0xFFFFFF) != (frame.at(int((x - left) / scale), int((y - top) / scale)) & 0xFFFFFF))
        return false;
  return true;
}

bool SameImage(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    if ((a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF)) return false;
  return true;
}

// The X screen once it has settled: two screenshots a moment apart that agree, waited for until a
// busy machine's patience runs out.
bool SettledScreen(const fs::path& file, Image& screen) {
  Image previous;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(norv::screen_check::kPatienceMs);
  for (bool first = true; std::chrono::steady_clock::now() < end; first = false) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!Screenshot(file, screen)) return false;
    if (!first && SameImage(previous, screen)) return true;
    previous = screen;
  }
  return false;
}

struct Shot {
  std::string name;
  std::int64_t timeUs;  // on the engine's clock, as the captured frames are named
  Image screen;
};

// The engine's window gets its messages and the clock passes the next vertical blank, so the
// last picture written is on the screen; then the screen is taken.
bool TakeShot(const fs::path& folder, const char* name, std::vector<Shot>& shots) {
  norv::screen_check::pump_messages_for(100);
  Shot shot{name, norv::clock::now_ns() / 1000, {}};
  if (!SettledScreen(folder / (std::string(name) + ".png"), shot.screen)) return false;
  shots.push_back(std::move(shot));
  return true;
}

// The captured frame on the screen at `timeUs`: the last one named with a time not after it.
bool CapturedAt(const fs::path& frames, std::int64_t timeUs, Image& frame) {
  norv::ddraw::wait_for_captured_frames();
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(frames)) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  const fs::path* shown = nullptr;
  for (const fs::path& name : names)
    if (std::atoll(name.stem().string().substr(12).c_str()) <= timeUs) shown = &name;
  return shown && norv::desktop::load_png(*shown, &frame);
}

IVireoEngine* CreateEngine() {
  // Loaded by file name from the program folder, as the show programs load it.
  const fs::path server = fs::read_symlink("/proc/self/exe").parent_path() / "vireo.so";
  HMODULE library = LoadLibraryA(server.c_str());
  if (!library) return nullptr;
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(GetProcAddress(library, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  if (!get || FAILED(get(vireo::CLSID_VireoEngine, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
    return nullptr;
  IVireoEngine* engine = nullptr;
  factory->CreateInstance(nullptr, vireo::IID_IVireoEngine, reinterpret_cast<void**>(&engine));
  factory->Release();
  return engine;
}

int Run(const fs::path& folder) {
  const fs::path frames = folder / "frames";
  fs::remove_all(frames);
  fs::create_directories(frames);
  setenv("NORV_CAPTURE", frames.c_str(), 1);
  const std::string red = (folder / "red.jpg").string(), blue = (folder / "blue.jpg").string();
  if (!norv::run_program({"convert", "-size", "640x480", "xc:#e01010", red}) ||
      !norv::run_program({"convert", "-size", "640x480", "xc:#1010e0", blue}))
    return Fail("convert could not make the pictures");

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "ShowClient";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "ShowClient", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  norv::screen_check::pump_messages_for(200);
  Image desktopBefore, desktopAfter;
  if (!Screenshot(folder / "desktop-before.png", desktopBefore)) return Fail("screenshot");

  CoInitialize(nullptr);
  IVireoEngine* engine = CreateEngine();
  if (!engine) return Fail("vireo.so did not give the engine class");
  int gfxRed = 0, gfxBlue = 0, effect = 0, engineWindow = 0;
  std::vector<std::uint8_t> wipe = vireo::test::EffectWriter::Write(vireo::test::WipeByBlits(6, 0)).bytes;
  if (engine->CommandLine("/dsc=1") != S_OK || FAILED(engine->InitializeAll(window)) ||
      engine->_InitPlayMode(16, &engineWindow) != S_OK ||
      engine->cmdGraphicsLoadFile(red.c_str(), 1, 0.5, 0.5, 0, &gfxRed) != S_OK ||
      engine->cmdGraphicsLoadFile(blue.c_str(), 1, 0.5, 0.5, 0, &gfxBlue) != S_OK ||
      engine->cmdEffectsLoadMemory(wipe.data(), int(wipe.size()), &effect) != S_OK)
    return Fail("the engine did not start its show");
  std::vector<Shot> shots;
  const bool played = engine->cmdEffectsCutToGraphic(gfxRed) == S_OK && TakeShot(folder, "cut", shots) &&
                      engine->cmdEffectsPlay(effect, gfxBlue, 1) == S_OK && TakeShot(folder, "effect", shots) &&
                      engine->cmdEffectsCrossFade(gfxRed, 0.3) == S_OK && TakeShot(folder, "cross-fade", shots) &&
                      engine->cmdEffectsFadeToColor(0, 200, 0, 0.3) == S_OK && TakeShot(folder, "fade", shots);
  engine->StopPlayMode(1);
  engine->UninitializeAll();
  engine->Release();
  CoUninitialize();

  // Leaving play mode ends the visible surface, which saves the frames still waiting for their
  // blank; now every shot has its frame.
  if (!played) return Fail("a step of the show failed, or the screen did not settle");
  for (const Shot& shot : shots) {
    Image frame;
    if (!CapturedAt(frames, shot.timeUs, frame)) return Fail(shot.name + ": no frame was captured before it");
    if (!ScreenShows(shot.screen, frame)) return Fail(shot.name + ": the screen does not show the captured frame");
  }

  const bool restored = norv::screen_check::pump_messages_until([&] {
    return Screenshot(folder / "desktop-after.png", desktopAfter) && SameImage(desktopAfter, desktopBefore);
  });
  DestroyWindow(window);
  if (!restored) return Fail("the desktop is not as it was before the show");
  std::puts("vireo_engine_sdl_check: the screen showed the captured frames and the desktop came back");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? argv[1] : fs::temp_directory_path() / "vireo_engine_sdl_check";
  fs::create_directories(folder);
  // The engine keeps its analysis in the current folder.
  fs::current_path(folder);
  return Run(folder);
}
