// The options dialog's preview and picture view beside public tools:
// - preview updates of a JPEG at qualities 10 to 100 (a save through a fresh translator and its
//   read-back, shown in the view) beside cjpeg plus djpeg at the same qualities (target: at most
//   1.0x), and the first display's time (target: under 200 ms);
// - zoom steps of a large picture in a 1024 x 768 view (a right-button drag's moves, 10 pixels
//   below and above the middle in turn, each composed and presented) beside pixman doing the same
//   number of steps in-process: the picture fitted to the view and zoomed in and out in turn about
//   the middle, each step scaled bilinearly into a frame and the frame copied onto a second
//   surface (target: under 16 ms a step).
//   bench_options_preview [--rounds N] [--size WxH] [--zoom-size WxH]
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
#include "norv/register_server.h"
#include "pixman_pictures.h"
#include "pixvert/manager.h"
#include "preview/preview_sub_panel.h"
#include "view/picture_view.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

struct Options {
  int rounds = 3;
  int width = 1600, height = 1200;
  int zoom_width = 4000, zoom_height = 3000;
};

bool Size(const char* text, int* width, int* height) { return std::sscanf(text, "%dx%d", width, height) == 2; }

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

int Fail(const char* what) {
  std::fprintf(stderr, "bench_options_preview: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) options.rounds = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--size") == 0 && Size(argv[i + 1], &options.width, &options.height)) continue;
    else if (std::strcmp(argv[i], "--zoom-size") == 0 && Size(argv[i + 1], &options.zoom_width, &options.zoom_height)) continue;
    else return Fail("usage: bench_options_preview [--rounds N] [--size WxH] [--zoom-size WxH]");
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("bench_options_preview_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
  const std::filesystem::path photo = folder / "photo.ppm", jpeg = folder / "photo.jpg";
  if (!norv::bench::run_quietly({norv::bench::kConvert, "-size", size, "plasma:fractal", "-seed", "5", photo.string()}) ||
      !norv::bench::run_quietly({norv::bench::kConvert, photo.string(), "-quality", "90", jpeg.string()}))
    return Fail("ImageMagick could not make the pictures");
  if (FAILED(CoInitialize(nullptr))) return Fail("no COM");
  for (const char* library : {"pixvert2.so", "ctlkit2.so", "zxr_mmx.so"})
    if (!norv::register_server(std::filesystem::path(NORV_BENCH_PROGRAM_FOLDER) / library)) return Fail("a server does not register");

  IPixvertManager4* manager = nullptr;
  IPixvertFormat4* format = nullptr;
  IPixvertImage2* picture = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4,
                              reinterpret_cast<void**>(&manager))) ||
      FAILED(manager->FindFormatForFile(jpeg.string().c_str(), 0, nullptr, &format, 1)) ||
      FAILED(format->Load4(jpeg.string().c_str(), 0x400, &picture, nullptr)))
    return Fail("the picture does not load");

  WNDCLASSA host_class{};
  host_class.lpfnWndProc = HostProc;
  host_class.lpszClassName = "OptionsPreviewBench";
  RegisterClassA(&host_class);
  HWND host = CreateWindowExA(0, "OptionsPreviewBench", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                              nullptr, nullptr);
  norv::bench::print_timing("our preview updates and zoom steps in process; cjpeg+djpeg and convert as whole commands");

  double first_display = 0, ours = 0, theirs = 0;
  norv::bench::Usage our_sweep;
  std::string their_sweep;  // the peer's coding at every quality, as one command
  {
    pixoptions::PixPreviewSubPanel preview;
    preview.set_dialog_window(host);
    preview.holder().SetSize(1024, 768);
    preview.Init();
    preview.SetSource(picture, format);
    PixvertOptions record{};
    record.size = kOptionsFullSize;
    format->GetOptions(&record);
    record.compressionValue = 75;
    preview.UpdatePreview(&record);
    first_display = preview.first_display_ms();
    for (int quality = 10; quality <= 100; quality += 10) {
      record.compressionValue = static_cast<std::uint16_t>(quality);
      ours += norv::bench::best_seconds(options.rounds, [&] { preview.UpdatePreview(&record); });
      const std::string q = std::to_string(quality);
      const std::string stored = (folder / ("q" + q + ".jpg")).string(), back = (folder / ("q" + q + ".ppm")).string();
      bool coded = true;
      theirs += norv::bench::best_seconds(options.rounds, [&] {
        coded = norv::bench::run_quietly({"sh", "-c", "cjpeg -quality " + q + " '" + photo.string() + "' > '" + stored +
                                                          "' && djpeg '" + stored + "' > '" + back + "'"}) &&
                coded;
      });
      if (!coded) return Fail("cjpeg or djpeg failed");
      their_sweep += (their_sweep.empty() ? "" : " && ") + std::string("cjpeg -quality ") + q + " '" + photo.string() +
                     "' > '" + stored + "' && djpeg '" + stored + "' > '" + back + "'";
    }
    our_sweep = norv::bench::count_in_process([&] {
      for (int quality = 10; quality <= 100; quality += 10) {
        record.compressionValue = static_cast<std::uint16_t>(quality);
        preview.UpdatePreview(&record);
      }
    });
  }
  std::printf("preview updates, qualities 10-100 of %s: ours %.1f ms, cjpeg+djpeg %.1f ms, ratio %.2fx (target 1.0x)\n",
              size.c_str(), ours * 1000, theirs * 1000, ours / theirs);
  std::printf("first display: %.0f ms (target under 200 ms)\n", first_display);
  std::printf("  counts of one update at each quality: ours in this process, the peer's ten cjpeg and djpeg runs as "
              "one command\n");
  norv::bench::print_in_process_beside_command("ours", our_sweep, "cjpeg+djpeg",
                                               norv::bench::count_command({"sh", "-c", their_sweep}));

  // Zoom steps of a large picture in a 1024 x 768 view.
  const std::string zoom_size = std::to_string(options.zoom_width) + "x" + std::to_string(options.zoom_height);
  const std::filesystem::path large = folder / "large.bmp";
  if (!norv::bench::run_quietly({norv::bench::kConvert, "-size", zoom_size, "plasma:fractal", "-seed", "9", "BMP3:" + large.string()}))
    return Fail("ImageMagick could not make the large picture");
  double step_ms = 0, resize_ms = 0;
  norv::bench::Usage our_zoom, their_zoom;
  {
    pixoptions::PictureView view;
    pixoptions::PictureViewCreateInfo info;
    DWORD word = pixoptions::kViewFilter;
    const std::string name = large.string();
    info.flags = pixoptions::kViewRect | pixoptions::kViewStyle | pixoptions::kViewFileName | pixoptions::kViewOptionWord;
    info.width = 1024;
    info.height = 768;
    info.style = WS_POPUP | WS_VISIBLE;
    info.file_name = name.c_str();
    info.option_word = &word;
    if (FAILED(view.Start(&info, false))) return Fail("no view of the large picture");
    constexpr int kSteps = 40;
    const auto zoom = [&] {
      SendMessageA(view.window(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(512, 384));
      for (int step = 0; step < kSteps; ++step)
        SendMessageA(view.window(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(512, step % 2 == 0 ? 394 : 374));
      SendMessageA(view.window(), WM_RBUTTONUP, 0, MAKELPARAM(512, 384));
    };
    const double seconds = norv::bench::best_seconds(options.rounds, zoom);
    our_zoom = norv::bench::count_in_process(zoom);
    step_ms = seconds * 1000 / kSteps;
    view.Close();
    // Every pixel of each of pixman's frames is sampled from the picture whatever the scale: the
    // steps zoom in and out in turn, as the moves go down and up.
    norv::bench::PixmanZoom peer(options.zoom_width, options.zoom_height, 1024, 768);
    const double fit = std::min(1024.0 / options.zoom_width, 768.0 / options.zoom_height);
    const auto peer_zoom = [&] {
      double scale = fit;
      for (int step = 0; step < kSteps; ++step) peer.Step(step % 2 == 0 ? scale *= 1.025 : scale /= 1.025);
    };
    resize_ms = 1000 * norv::bench::best_seconds(options.rounds, peer_zoom) / kSteps;
    their_zoom = norv::bench::count_in_process(peer_zoom);
  }
  std::printf("zoom steps of %s in 1024x768: ours %.2f ms a step (target under 16 ms), pixman %.2f ms a step, ratio %.2fx\n",
              zoom_size.c_str(), step_ms, resize_ms, step_ms / resize_ms);
  std::printf("  counts of one round of the zoom steps, both in this process\n");
  norv::bench::print_usage("ours", our_zoom, "pixman", their_zoom);

  if (IsWindow(host)) DestroyWindow(host);
  picture->Release();
  format->Release();
  manager->Release();
  CoUninitialize();
  std::filesystem::remove_all(folder);
  return 0;
}
