// The picture browser's full-screen view on a 1920 x 1080 headless display: a large picture
// (6000 x 4000 by default) zoomed in 100 steps of a right-button drag with smoothing on, each step
// composed and presented, as frames a second (target: 30 or more), beside pixman doing the same
// steps in-process: the picture, fitted to the screen and each step 1 % larger about the middle,
// scaled bilinearly into a frame of the screen and the frame copied onto a second surface.
//   bench_picture_view [--size WxH] [--steps N]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"
#include "pixman_pictures.h"
#include "norv/desktop_test.h"
#include "view/picture_view.h"
#include "view/view_record.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "bench_picture_view: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 6000, height = 4000, steps = 100;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0 && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2) continue;
    if (std::strcmp(argv[i], "--steps") == 0 && (steps = std::atoi(argv[i + 1])) > 0) continue;
    return Fail("usage: bench_picture_view [--size WxH] [--steps N]");
  }
  setenv("NORV_SCREENS", "1920x1080", 1);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_picture_view_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::filesystem::path picture = folder / "large.bmp", frame = folder / "frame.v";
  if (!norv::bench::run_quietly({norv::bench::kConvert, "-size", size, "gradient:#F04000-#0060F0", "-swirl", "90",
                                 "BMP3:" + picture.string()}))
    return Fail("ImageMagick could not make the picture");
  const std::filesystem::path program = NORV_BENCH_PROGRAM_FOLDER;
  for (const char* server : {"zxr_mmx.so", "pixvert2.so", "rvx.so", "binlook.so"})
    if (!norv::bench::run_quietly({(program / "regsvr32").string(), "/s", (program / server).string()}))
      return Fail("a server does not register");

  norv::bench::print_timing("both sides' zoom steps in-process (each composed and presented)");
  // The drag runs inside the view's own loop, the first time it has nothing to do.
  double seconds = 0;
  bool zoomed = false;
  norv::bench::Usage our_usage, their_usage;
  norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop& loop) {
    if (zoomed || loop.depth != 0) return;
    HWND window = FindWindowA(imageroamer::kPictureViewClass, nullptr);
    if (window == nullptr || !IsWindowVisible(window)) return;
    zoomed = true;
    seconds = norv::bench::counted_best_seconds(1, [&] {
      SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(960, 540));
      // Each move 4 pixels below the middle zooms in by 1 %; the view puts the pointer back.
      for (int step = 0; step < steps; ++step) SendMessageA(window, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(960, 544));
      SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(960, 540));
    }, our_usage);
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  std::string path = "C:" + picture.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  imageroamer::RunPictureView(path.c_str(), imageroamer::kViewFilter | imageroamer::kViewFit, nullptr);
  norv::desktop::set_idle_hook({});
  if (!zoomed) return Fail("the view did not show the picture");

  // The same steps by pixman: the view starts fitted to the screen and each step shows 1 % more.
  norv::bench::PixmanZoom peer(width, height, 1920, 1080);
  const double fit = std::min(1920.0 / width, 1080.0 / height);
  const double pixman = norv::bench::counted_best_seconds(1, [&] {
    double scale = fit;
    for (int step = 0; step < steps; ++step) peer.Step(scale *= 1.01);
  }, their_usage);
  const double frame_ms = seconds * 1000 / steps, pixman_ms = pixman * 1000 / steps;
  std::printf("zoom of %s on 1920x1080 in %d steps: %.1f frames a second (%.2f ms a frame, target 30 a second or "
              "more); pixman %.2f ms a frame; ratio %.2fx\n",
              size.c_str(), steps, steps / seconds, frame_ms, pixman_ms, frame_ms / pixman_ms);
  norv::bench::print_usage("ours", our_usage, "pixman", their_usage);
  std::printf("    (faults of all the steps; in-process, no system calls counted)\n");
  std::filesystem::remove_all(folder);
  return 0;
}
