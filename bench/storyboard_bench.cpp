// The storyboard's gap animation against pixman: a frame is one step of the slot animator on a
// 50-item storyboard (each moving item's two sprites repositioned, the backdrop invalidated, the
// strip's rectangle composed by the graphics library's window display and presented), or pixman
// compositing the same sprites (the backdrop, the frames and the visible items' pictures and
// sound cells) into a 640 x 480 image. The animator's 20 ms sleeps run on the virtual clock, so
// only the work of a frame is timed.
//
//   bench_storyboard [rounds]
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "pixman_pictures.h"
#include "storyboard/storyboard_ctrl.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"
#include "zxr/zxr_ids.h"

namespace {

namespace fs = std::filesystem;
using norv::bench::padded_picture;
using norv::bench::rgb24_image;
using tellarion::app::ContentIconRecord;
using tellarion::app::StoryboardCtrl;

constexpr int kItems = 50;
constexpr RECT kStrip{48, 5, 544, 98};

bool register_server(const char* name) {
  HMODULE library = LoadLibraryA((std::string(NORV_BENCH_PROGRAM_FOLDER) + "/" + name).c_str());
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  return entry != nullptr && SUCCEEDED(entry());
}

std::vector<BYTE> picture(int width, int height, int seed) {
  std::vector<BYTE> bits(std::size_t(width) * std::size_t(height) * 3);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 + i / 97 + std::size_t(seed) * 31);
  return bits;
}

// The program's part: the display, the raster object, the lock and a backdrop under the strip.
struct Stage {
  IZXR* zxr = nullptr;
  IWMX* wmx = nullptr;
  HWND window = nullptr;
  std::recursive_mutex lock;
  WmxSprite* backdrop = nullptr;
  std::vector<BYTE> backdrop_bits = picture(kStrip.right, kStrip.bottom, 99);
  int frames = 0;
};

class BenchHost final : public tellarion::app::StoryboardHost {
 public:
  explicit BenchHost(Stage* stage) : s_(stage) {}
  IZXR* raster() override { return s_->zxr; }
  IWMX* display() override { return s_->wmx; }
  std::recursive_mutex& display_lock() override { return s_->lock; }
  int Layer(int role) override { return role; }
  void InvalidateBackdrop(bool) override {
    ++s_->frames;
    s_->wmx->InvalidateSprite(s_->backdrop);
  }
  void RedrawShowArea() override {}
  HWND main_window() override { return s_->window; }
  std::string program_folder() override { return std::string("C:") + NORV_BENCH_PROGRAM_FOLDER + "/"; }
  StoryboardCtrl* show_tile() override { return nullptr; }
  StoryboardCtrl* storyboard() override { return nullptr; }
  void MediaBinStep() override {}
  void StopAllSounds() override {}
  bool PropertyPanelOpen() override { return false; }
  bool TakePendingNarration() override { return false; }
  void KeepNarration() override {}
  void CloseFloatingPanels() override {}
  void OpenPropertyPanel(int, bool, bool) override {}
  void UpdateMainPanelButtons() override {}
  bool SetShowPath(const std::string&) override { return true; }
  void MarkShowModified() override {}
  bool GetContentIcon(const char*, int, ContentIconRecord*) override { return false; }
  bool DragFromStoryboard() override { return false; }
  RECT ShowArea() override { return RECT{0, 0, 0, 0}; }
  void InitializePackagePanel() override {}
  void SetWaitCursor() override {}
  void ReportError(HRESULT, const char*, const char*, int) override {}

 private:
  Stage* s_;
};

// Opens a gap before the third visible item and closes it again, `rounds` times; the time of a
// frame and the number of frames.
// The faults a round of each side's frames take, and the process's peak memory after.
norv::bench::Usage our_usage, their_usage;

std::pair<double, int> ours(int rounds) {
  Stage stage;
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "StoryboardBench";
  RegisterClassA(&window_class);
  stage.window = CreateWindowExA(0, "StoryboardBench", "storyboard", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
  if (FAILED(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR,
                              reinterpret_cast<void**>(&stage.zxr))) ||
      FAILED(CoCreateInstance(CLSID_WMX, nullptr, CLSCTX_INPROC_SERVER, IID_IWMX,
                              reinterpret_cast<void**>(&stage.wmx))))
    return {-1, 0};
  stage.zxr->Initialize();
  stage.wmx->Initialize(stage.window, 20, nullptr, 0, 640, 480);
  const RECT clip{kStrip.left, kStrip.top, kStrip.left + kStrip.right, kStrip.top + kStrip.bottom};
  for (LONG layer : {5, 6, 7}) stage.wmx->SetLayerRect(layer, &clip);
  stage.wmx->CreateSprite(&stage.backdrop, 5, kStrip.left, kStrip.top, kStrip.right, kStrip.bottom, 1.0f, 1.0f, 1,
                          stage.backdrop_bits.data(), kStrip.right * 3, 0);
  std::pair<double, int> result{-1, 0};
  {
    StoryboardCtrl board(std::make_unique<BenchHost>(&stage));
    RECT rect = kStrip;
    board.SetWindowRect(&rect);
    board.Create();
    for (int i = 0; i < kItems; ++i) {
      std::vector<BYTE> bits = picture(96, 72, i);
      const ContentIconRecord icon{bits.data(), 1, 288, 96, 72};
      board.AppendItem(&icon, ("item" + std::to_string(i)).c_str());
    }
    stage.frames = 0;
    const double seconds = norv::bench::counted_best_seconds(3, [&] {
      for (int r = 0; r < rounds; ++r) {
        board.OpenGapFrom(2, true, false, false);
        board.CloseGap(false);
      }
    }, our_usage);
    result = {seconds, stage.frames / 3};
  }
  stage.wmx->Release();
  stage.zxr->Release();
  DestroyWindow(stage.window);
  return result;
}

// The same sprites a frame shows: the backdrop, seven frame pairs and six visible items' two
// pictures, each frame at a new offset.
double beside_pixman(int frames) {
  std::vector<uint32_t> screen(640 * 480);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, screen.data(), 640 * 4);
  std::vector<BYTE> backdrop_bits = padded_picture(kStrip.right, kStrip.bottom, 1);
  pixman_image_t* backdrop = rgb24_image(backdrop_bits, kStrip.right, kStrip.bottom);
  std::vector<std::vector<BYTE>> bits;
  std::vector<pixman_image_t*> pictures, cells;
  for (int i = 0; i < 14; ++i) {
    bits.push_back(padded_picture(96, 72, i));
    pictures.push_back(rgb24_image(bits.back(), 96, 72));
    bits.push_back(padded_picture(96, 11, i + 50));
    cells.push_back(rgb24_image(bits.back(), 96, 11));
  }
  pixman_region32_t clip;
  pixman_region32_init_rect(&clip, kStrip.left, kStrip.top, kStrip.right, kStrip.bottom);
  pixman_image_set_clip_region32(target, &clip);
  const double seconds = norv::bench::counted_best_seconds(3, [&] {
    for (int f = 0; f < frames; ++f) {
      pixman_image_composite32(PIXMAN_OP_SRC, backdrop, nullptr, target, 0, 0, 0, 0, kStrip.left, kStrip.top,
                               kStrip.right, kStrip.bottom);
      for (int p = 0; p < 14; ++p) {
        // Seven frame positions, then seven items shifted by this frame's offset.
        const int x = kStrip.left + 5 + (p % 7 - 1) * 102 + (p >= 7 ? f % 102 : 0);
        pixman_image_composite32(PIXMAN_OP_SRC, pictures[std::size_t(p)], nullptr, target, 0, 0, 0, 0, x,
                                 kStrip.top + 3, 96, 72);
        pixman_image_composite32(PIXMAN_OP_SRC, cells[std::size_t(p)], nullptr, target, 0, 0, 0, 0, x,
                                 kStrip.top + 78, 96, 11);
      }
    }
  }, their_usage);
  pixman_region32_fini(&clip);
  for (pixman_image_t* image : pictures) pixman_image_unref(image);
  for (pixman_image_t* image : cells) pixman_image_unref(image);
  pixman_image_unref(backdrop);
  pixman_image_unref(target);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  norv::bench::print_timing("both sides in-process, best of 3 runs; the animator's sleeps on the virtual clock");
  const fs::path work = fs::temp_directory_path() / ("bench-storyboard-" + std::to_string(::getpid()));
  fs::create_directories(work);
  setenv("NORV_ROOT", (work / "root").c_str(), 1);
  setenv("NORV_CLOCK", "virtual", 1);
  if (FAILED(CoInitialize(nullptr))) return 1;
  for (const char* server : {"zxr_mmx.so", "pixvert2.so"})
    if (!register_server(server)) {
      std::fprintf(stderr, "bench_storyboard: cannot register %s\n", server);
      return 1;
    }
  const auto [mine, frames] = ours(rounds);
  if (mine < 0 || frames == 0) {
    std::fprintf(stderr, "bench_storyboard: no display\n");
    return 1;
  }
  const double theirs = beside_pixman(frames);
  fs::remove_all(work);
  std::printf("%d gap openings and closings on %d items, %d frames:\n", rounds, kItems, frames);
  std::printf("  ours   %8.3f ms a frame\n", mine * 1e3 / frames);
  std::printf("  pixman %8.3f ms a frame\n", theirs * 1e3 / frames);
  std::printf("  ratio (ours / pixman): %.2fx (target at most 1.0x, and under 2 ms a frame)\n", mine / theirs);
  norv::bench::print_usage("ours", our_usage, "pixman", their_usage);
  std::printf("    (faults: a round's of all its frames; in-process, no system calls counted)\n");
  std::fflush(stdout);
  std::_Exit(0);
}
