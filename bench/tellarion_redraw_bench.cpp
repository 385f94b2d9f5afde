// The authoring program's paint-and-redraw against pixman. A cycle invalidates the whole main window
// and redraws the show area: ours is the main window's paint (the main panel draws the window) and
// then the program's full redraw of the show tile and a full storyboard (backdrops, and each item's
// sound cell and picture, composed by the graphics library's window display and presented to the
// window). pixman's side does the same work into a 640 x 480 image: the whole window's picture
// copied into it, then the same layers (the two backdrops, then each item's two 24-bit pictures)
// composed. How a side keeps the window's picture is its own choice, so pixman's is kept in the
// image's own 32-bit format (a plain copy, its fastest path), not in 24 bits as the panel keeps
// its picture. The paint and the redraw are also timed apart on both sides.
//
//   bench_tellarion_redraw [cycles]
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "pixman_pictures.h"
#include "program/tellarion_program.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace {

namespace fs = std::filesystem;
using norv::bench::padded_picture;
using norv::bench::rgb24_image;
using tellarion::app::TellarionProgram;

constexpr int kItems = 7;
constexpr int kPictureWidth = 64, kPictureHeight = 48, kCellHeight = 16, kSlotWidth = 76;

bool register_server(const char* name) {
  HMODULE library = LoadLibraryA((std::string(NORV_BENCH_PROGRAM_FOLDER) + "/" + name).c_str());
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  const bool registered = entry != nullptr && SUCCEEDED(entry());
  FreeLibrary(library);
  return registered;
}

std::vector<BYTE> picture(int width, int height, int seed) {
  std::vector<BYTE> bits(std::size_t(width) * std::size_t(height) * 3);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 + i / 97 + std::size_t(seed) * 31);
  return bits;
}

// Where item i's picture and sound cell lie on the storyboard.
struct Slot {
  int x, picture_y, cell_y;
};
Slot slot(int i) { return {50 + 4 + i * kSlotWidth, 24 + 8, 24 + 8 + kPictureHeight + 6}; }

// A storyboard full of items: each a picture sprite (layer 7) and a sound-cell sprite (layer 6).
class FullStoryboard final : public tellarion::app::StoryboardStrip {
 public:
  void Fill(IWMX* display) {
    for (int i = 0; i < kItems; ++i) {
      pictures_.push_back(picture(kPictureWidth, kPictureHeight, i));
      cells_.push_back(picture(kPictureWidth, kCellHeight, i + 50));
      WmxSprite* picture_sprite = nullptr;
      WmxSprite* cell_sprite = nullptr;
      const Slot s = slot(i);
      display->CreateSprite(&picture_sprite, 7, s.x, s.picture_y, kPictureWidth, kPictureHeight, 1.0f, 1.0f, 1,
                            pictures_.back().data(), kPictureWidth * 3, 0);
      display->CreateSprite(&cell_sprite, 6, s.x, s.cell_y, kPictureWidth, kCellHeight, 1.0f, 1.0f, 1,
                            cells_.back().data(), kPictureWidth * 3, 0);
      sprites_.push_back({cell_sprite, picture_sprite});
    }
  }
  void InvalidateItemSprites(IWMX* display) override {
    for (const auto& [cell, picture_sprite] : sprites_) {
      display->InvalidateSprite(cell);
      display->InvalidateSprite(picture_sprite);
    }
  }
  int ItemCount() override { return kItems; }
  int VisibleSlotCount() override { return 5; }
  void SelectItem(int) override {}
  int PiconWidth() override { return kPictureWidth; }
  int PiconHeight() override { return kPictureHeight; }
  int ScrollOffset() override { return 0; }
  int MaxScrollOffset() override { return 0; }
  int ScrollBack(int) override { return 0; }
  int ScrollForward(int) override { return 0; }
  bool SetScrollFraction(double, bool) override { return true; }
  bool HasSelection() override { return false; }
  int SelectedIndex() override { return -1; }
  bool IsAudioCellSelected() override { return false; }
  bool Select(int, bool, bool, bool) override { return false; }
  bool Deselect() override { return false; }
  bool RemoveItem(int, bool, bool) override { return false; }
  bool Redraw() override { return true; }
  bool Rebuild() override { return true; }
  bool RemoveAllItems() override { return true; }
  void UpdateScrollRange() override {}
  bool SetShowTile(const tellarion::app::ContentIconRecord*, const char*) override { return true; }
  void UpdateAudioCell(int) override {}
  bool IsGrabScrolling() override { return false; }
  bool BeginGrabScroll(HWND, UINT, WPARAM, LPARAM) override { return true; }
  bool GrabScrollMove(HWND, UINT, WPARAM, LPARAM) override { return true; }
  bool EndGrabScroll(HWND, UINT, WPARAM, LPARAM) override { return true; }
  int IndexAtPoint(const POINT*, bool, bool) override { return -1; }

 private:
  std::vector<std::vector<BYTE>> pictures_, cells_;
  std::vector<std::pair<WmxSprite*, WmxSprite*>> sprites_;
};

// A side's whole cycles, and apart the whole window's paint and the show area's redraw.
struct CycleTimes {
  double cycles = -1, paints = -1, redraws = -1;
};

// The faults a round of the paint-and-redraw cycles takes on each side, and the process's peak
// memory after.
norv::bench::Usage our_usage, their_usage;

CycleTimes ours(int cycles) {
  CycleTimes seconds;
  FullStoryboard* board = nullptr;
  auto& factories = tellarion::app::Factories();
  const auto build_panel = factories.build_main_panel;
  factories.create_picon_cache = [](IPiconCache** out) { return *out = nullptr, E_FAIL; };
  factories.build_main_panel = [&](TellarionProgram& program) {
    if (!build_panel(program)) return false;
    auto strip = std::make_unique<FullStoryboard>();
    board = strip.get();
    program.set_storyboards(nullptr, std::move(strip));
    return true;
  };
  factories.create_bin_browser = [&](TellarionProgram& program) {
    board->Fill(program.wmx());
    HWND main = program.main_hwnd();
    seconds.cycles = norv::bench::counted_best_seconds(3, [&] {
      for (int i = 0; i < cycles; ++i) {
        InvalidateRect(main, nullptr, FALSE);
        UpdateWindow(main);
        program.RedrawShowArea(0);
      }
    }, our_usage);
    seconds.paints = norv::bench::best_seconds(3, [&] {
      for (int i = 0; i < cycles; ++i) {
        InvalidateRect(main, nullptr, FALSE);
        UpdateWindow(main);
      }
    });
    seconds.redraws = norv::bench::best_seconds(3, [&] {
      for (int i = 0; i < cycles; ++i) program.RedrawShowArea(0);
    });
    PostMessageA(main, WM_CLOSE, 0, 0);
    return true;
  };
  tellarion::StartValues start;
  start.instance = GetModuleHandleA(nullptr);
  start.module_path = std::string(NORV_BENCH_PROGRAM_FOLDER) + "/TELLARION.EXE";
  start.command_line = "";
  TellarionProgram program(start);
  if (program.Initialize() && program.Setup()) program.Run();
  return seconds;
}

// pixman's side: the whole window's picture, then the show area, into the same image.
CycleTimes beside_pixman(int cycles) {
  CycleTimes seconds;
  std::vector<uint32_t> screen(640 * 480);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, screen.data(), 640 * 4);
  std::vector<uint32_t> window_bits(640 * 480);
  for (std::size_t i = 0; i < window_bits.size(); ++i) window_bits[i] = static_cast<uint32_t>(i * 2654435761u);
  pixman_image_t* window = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, window_bits.data(), 640 * 4);
  std::vector<BYTE> tile_bits = padded_picture(64, 75, 1), board_bits = padded_picture(542, 93, 2);
  pixman_image_t* tile = rgb24_image(tile_bits, 64, 75);
  pixman_image_t* board = rgb24_image(board_bits, 542, 93);
  std::vector<std::vector<BYTE>> bits;
  std::vector<pixman_image_t*> pictures, cells;
  for (int i = 0; i < kItems; ++i) {
    bits.push_back(padded_picture(kPictureWidth, kPictureHeight, i));
    pictures.push_back(rgb24_image(bits.back(), kPictureWidth, kPictureHeight));
    bits.push_back(padded_picture(kPictureWidth, kCellHeight, i + 50));
    cells.push_back(rgb24_image(bits.back(), kPictureWidth, kCellHeight));
  }
  const auto paint = [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, window, nullptr, target, 0, 0, 0, 0, 0, 0, 640, 480);
  };
  const auto redraw = [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, tile, nullptr, target, 0, 0, 0, 0, 63, 142, 64, 75);
    pixman_image_composite32(PIXMAN_OP_SRC, board, nullptr, target, 0, 0, 0, 0, 50, 24, 542, 93);
    for (int i = 0; i < kItems; ++i) {
      const Slot s = slot(i);
      pixman_image_composite32(PIXMAN_OP_SRC, cells[std::size_t(i)], nullptr, target, 0, 0, 0, 0, s.x, s.cell_y,
                               kPictureWidth, kCellHeight);
      pixman_image_composite32(PIXMAN_OP_SRC, pictures[std::size_t(i)], nullptr, target, 0, 0, 0, 0, s.x,
                               s.picture_y, kPictureWidth, kPictureHeight);
    }
  };
  seconds.cycles = norv::bench::counted_best_seconds(3, [&] {
    for (int c = 0; c < cycles; ++c) paint(), redraw();
  }, their_usage);
  seconds.paints = norv::bench::best_seconds(3, [&] {
    for (int c = 0; c < cycles; ++c) paint();
  });
  seconds.redraws = norv::bench::best_seconds(3, [&] {
    for (int c = 0; c < cycles; ++c) redraw();
  });
  for (pixman_image_t* image : pictures) pixman_image_unref(image);
  for (pixman_image_t* image : cells) pixman_image_unref(image);
  pixman_image_unref(tile);
  pixman_image_unref(board);
  pixman_image_unref(window);
  pixman_image_unref(target);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  norv::bench::print_timing("both sides in-process, best of 3 runs of all cycles");
  const fs::path work = fs::temp_directory_path() / ("bench-tellarion-redraw-" + std::to_string(::getpid()));
  fs::create_directories(work);
  setenv("NORV_ROOT", (work / "root").c_str(), 1);
  if (FAILED(CoInitialize(nullptr))) return 1;
  for (const char* server : {"zxr_mmx.so", "ctlkit2.so"})
    if (!register_server(server)) {
      std::fprintf(stderr, "bench_tellarion_redraw: cannot register %s\n", server);
      return 1;
    }
  const CycleTimes times = ours(cycles);
  const CycleTimes theirs = beside_pixman(cycles);
  fs::remove_all(work);
  if (times.cycles < 0) {
    std::fprintf(stderr, "bench_tellarion_redraw: the program did not reach its editing start\n");
    return 1;
  }
  const auto per_cycle = [cycles](double seconds) { return seconds * 1e3 / cycles; };
  std::printf("%d paint-and-redraw cycles, %d storyboard items:\n", cycles, kItems);
  std::printf("  ours   %8.3f ms a cycle\n", per_cycle(times.cycles));
  std::printf("  pixman %8.3f ms a cycle\n", per_cycle(theirs.cycles));
  std::printf("  ratio (ours / pixman): %.2fx (target at most 1.0x, and under 2 ms a redraw)\n",
              times.cycles / theirs.cycles);
  norv::bench::print_usage("ours", our_usage, "pixman", their_usage);
  std::printf("    (faults: a round's of all the cycles; in-process, no system calls counted)\n");
  std::printf("  the whole window's paint: ours %.3f ms, pixman %.3f ms (%.2fx)\n", per_cycle(times.paints),
              per_cycle(theirs.paints), times.paints / theirs.paints);
  std::printf("  the show area's redraw:   ours %.3f ms, pixman %.3f ms (%.2fx)\n", per_cycle(times.redraws),
              per_cycle(theirs.redraws), times.redraws / theirs.redraws);
  // The servers stay loaded to the end (COM is not uninitialised): unloading the controls library
  // is not what is measured here, so the benchmark ends without running the exit handlers.
  std::fflush(stdout);
  std::_Exit(0);
}
