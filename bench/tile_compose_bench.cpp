// The bin browser's tile view against pixman: 5,000 tiles of 64 x 48 in a 640 x 480 view,
// scrolled down one row (52 pixels) at a time to the end; each step is composed and presented
// to the window (ours), or the tiles that meet the view are composited into a 640 x 480 image
// (pixman, which has no window to copy to). Prints both times and their ratio. Target: within 2x.
//
//   bench_tile_compose [tiles]   (5,000)
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "rvx/ibin_tile_view.h"
#include "view/tile_view_object.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "zxr/server_frame.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTileWidth = 64;
constexpr int kTileHeight = 48;
constexpr int kRow = kTileHeight + 4;
constexpr int kPerRow = 9;  // 2 + 9 x 70 = 632 pixels of the 640

// Loads the server from the program folder and calls its own registration entry. False when the
// library, the entry or the registration fails. The library is not unloaded, so it stays in the
// process for the run.
bool register_server(const char* name) {
  HMODULE library = LoadLibraryA((std::string(NORV_BENCH_PROGRAM_FOLDER) + "/" + name).c_str());
  if (library == nullptr) return false;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  return entry != nullptr && SUCCEEDED(entry());
}

// Rows are packed without padding, 64 x 3 = 192 bytes each, which both sides pass as the stride.
// The values wrap at 256, and the seed shifts them so that the pictures differ.
std::vector<BYTE> picture(int seed) {
  std::vector<BYTE> bits(std::size_t(kTileWidth) * kTileHeight * 3);
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i * 7 + std::size_t(seed) * 13);
  return bits;
}

// The faults a round of each side's scrolling takes, and the process's peak memory after.
norv::bench::Usage our_usage, their_usage;

// Builds the view in a real window, fills it, then times whole scrolls from top to end. Returns
// the seconds of the best round, covering all `rows` steps, and leaves that side's counts in
// our_usage.
double ours(int tiles, const std::vector<std::vector<BYTE>>& pictures, int rows) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "TileComposeBench";
  RegisterClassA(&wc);
  // A popup has no frame, so the view gets the full 640 x 480.
  HWND window = CreateWindowExA(0, "TileComposeBench", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                nullptr, nullptr, nullptr);
  IBinTileView* view = nullptr;
  zxr::CreateThenQuery(&rvx::BinTileViewObject::Make, IID_IBinTileView, reinterpret_cast<void**>(&view));
  if (view == nullptr || view->Attach(window, nullptr, 0) != S_OK) std::exit(1);
  for (int i = 0; i < tiles; ++i) {
    // The tiles take the pictures in turn, tile 16 using the first again. The surface points at
    // the caller's bytes, which outlive the view.
    const ZxrSurface source{const_cast<BYTE*>(pictures[std::size_t(i) % pictures.size()].data()), ZXR_FORMAT_RGB24,
                            kTileWidth * 3, kTileWidth, kTileHeight};
    BinTile* tile = nullptr;
    view->AddTile(&tile, &source);
  }
  // The first full drawing is done before the clock starts, so the rounds time scrolling and not
  // the initial fill.
  view->Compose();
  view->Present();
  const double seconds = norv::bench::counted_best_seconds(3, [&] {
    // A round ends at the bottom, so the next must return to the top to cover the same steps.
    // Nothing is composed until the first step below.
    view->ScrollTo(0, 0);
    for (int row = 1; row <= rows; ++row) {
      // Offsets are negative as the content moves up: step 3 scrolls to -156.
      view->ScrollTo(0, -row * kRow);
      view->Compose();
      view->Present();
    }
  }, our_usage);
  // The view is released while the window it is attached to still exists.
  view->Release();
  DestroyWindow(window);
  return seconds;
}

// pixman takes 16 bits a channel; 0x4141 is the 8-bit grey 0x41 widened.
constexpr pixman_color_t kBack{0x4141, 0x4141, 0x4141, 0xFFFF};

// Draws the same tile layout by hand and times the same steps. The pixman images only wrap the
// memory of `target` and `pictures`, so both must live until the images are released, and the
// unrefs free no pixels.
double theirs(int tiles, const std::vector<std::vector<BYTE>>& pictures, int rows) {
  std::vector<std::uint32_t> target(std::size_t(kWidth) * kHeight);
  pixman_image_t* destination =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
  std::vector<pixman_image_t*> sources;
  for (const auto& bits : pictures) {
    sources.push_back(pixman_image_create_bits(PIXMAN_r8g8b8, kTileWidth, kTileHeight,
                                               reinterpret_cast<std::uint32_t*>(const_cast<BYTE*>(bits.data())),
                                               kTileWidth * 3));
  }
  const double seconds = norv::bench::counted_best_seconds(3, [&] {
    for (int row = 1; row <= rows; ++row) {
      const int scroll = row * kRow;
      const pixman_box32_t whole{0, 0, kWidth, kHeight};
      // The gaps between tiles are not painted by any tile, so without this fill the previous step
      // would show through them.
      pixman_image_fill_boxes(PIXMAN_OP_SRC, destination, &kBack, 1, &whole);
      for (int i = 0; i < tiles; ++i) {
        const int x = 2 + (i % kPerRow) * (kTileWidth + 6);
        // Tile 200 is in column 2 of row 22: x = 2 + 2 x 70 = 142, and at step 20 y = 2 + 22 x 52
        // - 1040 = 106.
        const int y = 2 + (i / kPerRow) * kRow - scroll;
        // Tiles cut by an edge are kept and pixman clips them. After a whole-row scroll the tops
        // are at 2, 54 and so on to 470, so the tenth row shows only its first 10 lines.
        if (y + kTileHeight <= 0 || y >= kHeight) continue;
        pixman_image_composite32(PIXMAN_OP_SRC, sources[std::size_t(i) % sources.size()], nullptr, destination, 0, 0,
                                 0, 0, x, y, kTileWidth, kTileHeight);
      }
    }
  }, their_usage);
  for (pixman_image_t* source : sources) pixman_image_unref(source);
  pixman_image_unref(destination);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // At least one full row of tiles; text that is not a number reads as 0 and becomes 9.
  const int tiles = argc > 1 ? std::max(kPerRow, std::atoi(argv[1])) : 5000;
  norv::bench::print_timing("both in-process; ours presents to the window, pixman has none; best of 3");
  if (FAILED(CoInitialize(nullptr)) || !register_server("zxr_mmx.so")) return 1;
  std::vector<std::vector<BYTE>> pictures;
  for (int i = 0; i < 16; ++i) pictures.push_back(picture(i));
  // Tile rows, rounded up, less the whole rows that fit the view: 5,000 tiles give 556 - 9 = 547
  // steps. The minimum of 1 keeps a short list scrolling and the divisions below valid.
  const int rows = std::max(1, (tiles + kPerRow - 1) / kPerRow - kHeight / kRow);
  const double our = ours(tiles, pictures, rows);
  const double their = theirs(tiles, pictures, rows);
  std::printf("%d tiles scrolled %d rows of %d pixels\n", tiles, rows, kRow);
  // The time is one round's, so dividing by its steps gives the cost of a row; in the ratio below
  // the steps cancel out.
  std::printf("%-12s %10.3f ms a row\n", "tile view", our * 1000 / rows);
  std::printf("%-12s %10.3f ms a row   ratio %.2f (target: within 2)\n", "pixman", their * 1000 / rows, our / their);
  norv::bench::print_usage("tile view", our_usage, "pixman", their_usage);
  norv::bench::print_counts_reason(
      "ours scrolls the window's picture as a window scrolls: each step moves what stays in view through a snapshot "
      "of the 640 x 480 picture, whose memory the thread keeps, so its 300 pages fault in at the first scroll of the "
      "three rounds and not again; pixman composes every tile in view anew into one frame and moves nothing");
  std::printf("    (faults: a round's of all the rows; in-process, no system calls counted)\n");
  CoUninitialize();
  return 0;
}
