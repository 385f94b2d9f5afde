// Times the whole load of a large JPEG onto a 640x480 16-bit frame (decode, fit, halving and
// bilinear scaling, dithering, border plot) as a whole command, the way a show's play loads it
// (through the picture library, registered as the player's installer registers it) and through
// the engine's own decoder (when no picture library is there), beside `djpeg -outfile /dev/null`
// decoding the same file as a whole command, the sides taking turns; and ImageMagick's convert
// resizing the same file to the same size. Alike: both read and decode the whole JPEG and write
// no file. Where the work differs: ours also opens the display a show plays on (DirectDraw at
// 640x480, 16 bits, its primary surface), loads the engine's libraries and (for play) the picture
// library and its format list from the registry, and scales the picture onto a frame; its page
// faults and memory beyond djpeg's are those libraries and the frame it keeps (djpeg keeps no
// picture), which the bench says beside the counts. Neither of our loads holds the whole decoded
// picture: the picture library hands a JPEG over row by row, and the engine halves the rows,
// scales them and dithers them onto the frame as they come, as it does with its own decoder's.
// Before the timing, our frame is checked against djpeg's picture scaled to the frame by
// averaging (the colours within a few levels). In memory, the engine's decoder beside a memcpy of the decoded picture's bytes (the
// memory bandwidth). Targets: time within 1.3x djpeg's; peak memory within the whole picture at
// 24 bits plus 8 MiB.
//
//   bench_vireo_picture [width height [rounds]]   (3000 x 2000, 7 rounds unless given)
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"
#include "norv/picture_files.h"
#include "pictures/border_plot.h"
#include "pictures/jpeg_decoder.h"
#include "support/full_screen.h"
#include "win/com.h"

namespace {

namespace fs = std::filesystem;

// Loads the JPEG onto a 640x480 16-bit frame of the display, as the engine does.
bool LoadOntoFrame(IDirectDraw* directDraw, const char* jpeg) {
  vireo::PicturePlacementRequest request;
  request.scaleFactor = 0;
  request.displayBitsPerPixel = 16;
  IDirectDrawSurface* surface = nullptr;
  const bool loaded = vireo::SimpleLoadPicFileSurface(directDraw, nullptr, jpeg, request, &surface);
  if (surface) surface->Release();
  return loaded;
}

// The picture in the frame: its colours at 8 bits a channel, and where it lies.
struct Frame {
  norv::test::Picture picture;
  int left = 0, top = 0, width = 0, height = 0;  // the picture's rectangle in the frame
};

// 16-bit pixels widened by their masks to 8 bits a channel.
std::uint32_t Widened(std::uint32_t value, const DDPIXELFORMAT& format) {
  std::uint32_t colour = 0;
  for (DWORD mask : {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask}) {
    const int shift = mask == 0 ? 0 : __builtin_ctz(mask);
    const std::uint32_t top = mask >> shift;
    colour = colour << 8 | (top == 0 ? 0 : ((value & mask) >> shift) * 255 / top);
  }
  return colour;
}

// Our load onto a frame, read back: the picture fitted into it keeps its shape, in the middle.
std::optional<Frame> LoadedFrame(const vireo::test::FullScreen& screen, const char* jpeg, int width, int height) {
  vireo::PicturePlacementRequest request;
  request.scaleFactor = 0;
  request.displayBitsPerPixel = 16;
  IDirectDrawSurface* surface = nullptr;
  if (!vireo::SimpleLoadPicFileSurface(screen.Environment().directDraw, nullptr, jpeg, request, &surface) || !surface)
    return std::nullopt;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  std::optional<Frame> frame;
  if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
    frame.emplace();
    frame->picture = {int(desc.dwWidth), int(desc.dwHeight), {}};
    for (DWORD y = 0; y < desc.dwHeight; ++y)
      for (DWORD x = 0; x < desc.dwWidth; ++x) {
        std::uint16_t value = 0;
        std::memcpy(&value, static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 2, 2);
        frame->picture.pixels.push_back(Widened(value, desc.ddpfPixelFormat));
      }
    surface->Unlock(nullptr);
    const double fit = std::min(double(desc.dwWidth) / width, double(desc.dwHeight) / height);
    frame->width = int(width * fit + 0.5), frame->height = int(height * fit + 0.5);
    frame->left = (int(desc.dwWidth) - frame->width) / 2, frame->top = (int(desc.dwHeight) - frame->height) / 2;
  }
  surface->Release();
  return frame;
}

// How far our frame's colours lie from the full picture averaged down onto the same pixels
// (two pixels in from the picture's edges): the mean difference of a channel, in levels of 255.
double MeanDifference(const Frame& frame, const norv::test::Picture& full) {
  double sum = 0;
  long counted = 0;
  for (int y = 2; y < frame.height - 2; ++y)
    for (int x = 2; x < frame.width - 2; ++x) {
      const int x0 = x * full.width / frame.width, x1 = std::max(x0 + 1, (x + 1) * full.width / frame.width);
      const int y0 = y * full.height / frame.height, y1 = std::max(y0 + 1, (y + 1) * full.height / frame.height);
      std::uint64_t channel[3] = {};
      for (int v = y0; v < y1; ++v)
        for (int u = x0; u < x1; ++u)
          for (int c = 0; c < 3; ++c) channel[c] += full.at(u, v) >> (16 - 8 * c) & 0xFF;
      const std::uint32_t ours = frame.picture.at(frame.left + x, frame.top + y);
      const double area = double((x1 - x0) * (y1 - y0));
      for (int c = 0; c < 3; ++c) sum += std::abs(double(ours >> (16 - 8 * c) & 0xFF) - double(channel[c]) / area);
      counted += 3;
    }
  return counted == 0 ? 1e9 : sum / double(counted);
}

// The display a show's play loads onto: DirectDraw in exclusive mode at 640x480 and 16 bits, with
// its flippable primary. The effects' work surfaces and test pictures of FullScreen are no part of
// a load, and drawing those pictures alone would cost a command hundreds of page faults.
class PlayDisplay {
 public:
  PlayDisplay() {
    ok_ = DirectDrawCreate(nullptr, &ddraw_, nullptr) == DD_OK &&
          ddraw_->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) == DD_OK &&
          ddraw_->SetDisplayMode(640, 480, 16) == DD_OK;
    if (!ok_) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    ok_ = ddraw_->CreateSurface(&desc, &primary_, nullptr) == DD_OK;
  }
  ~PlayDisplay() {
    if (primary_) primary_->Release();
    if (ddraw_) ddraw_->Release();
  }
  PlayDisplay(const PlayDisplay&) = delete;
  PlayDisplay& operator=(const PlayDisplay&) = delete;
  bool ok() const { return ok_; }
  IDirectDraw* directDraw() const { return ddraw_; }

 private:
  IDirectDraw* ddraw_ = nullptr;
  IDirectDrawSurface* primary_ = nullptr;
  bool ok_ = false;
};

// Our side as a command, like djpeg: JPEG, loaded onto a frame of a 16-bit display. With COM
// started the engine finds the picture library where it is registered, as in a show's play;
// without, it decodes the file itself.
int OurSide(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool library = std::strcmp(argv[1], "library") == 0;
  if (library && FAILED(CoInitialize(nullptr))) return 1;
  int status = 1;
  {
    PlayDisplay display;
    status = display.ok() && LoadOntoFrame(display.directDraw(), argv[0]) ? 0 : 1;
  }
  if (library) CoUninitialize();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) return OurSide(argc - 2, argv + 2);
  norv::bench::print_timing(
      "the loads as whole commands, ours and djpeg taking turns, medians; convert best of the rounds; the decode and "
      "memcpy in memory");
  const int width = argc > 2 ? std::atoi(argv[1]) : 3000;
  const int height = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: bench_vireo_picture [width height [rounds]]\n");
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("vireo-picture-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder / "root");
  const std::string jpeg = (folder / "large.jpg").string();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (!norv::run_program({norv::bench::kConvert, "-size", size, "gradient:#204080-#F0C020", "-attenuate", "0.4",
                          "+noise", "Gaussian", "-quality", "90", jpeg})) {
    std::fprintf(stderr, "ImageMagick could not make the picture\n");
    return 1;
  }
  // The picture library registered in a settings root of the bench's own.
  setenv("NORV_ROOT", (folder / "root").c_str(), 1);
  setenv("NORV_DISPLAY", "headless", 0);
  const bool registered = norv::run_program({std::string(NORV_BENCH_PROGRAM_FOLDER) + "/regsvr32", "/s",
                                             std::string(NORV_BENCH_PROGRAM_FOLDER) + "/pixvert2.so"});
  using norv::bench::best_seconds;
  vireo::test::FullScreen screen(16);
  if (!screen.ok()) {
    std::fprintf(stderr, "no 640x480 16-bit display\n");
    return 1;
  }
  bool ok = true;
  IDirectDraw* directDraw = screen.Environment().directDraw;
  const double inMemory = best_seconds(rounds, [&] { ok = LoadOntoFrame(directDraw, jpeg.c_str()) && ok; });

  const std::string ppm = (folder / "decoded.ppm").string(), small = (folder / "small.ppm").string();
  const std::vector<std::string> library = norv::bench::our_side_command({jpeg, "library"});
  const std::vector<std::string> builtin = norv::bench::our_side_command({jpeg, "builtin"});
  const std::vector<std::string> djpeg = {"djpeg", "-outfile", "/dev/null", jpeg};
  // Our frame beside djpeg's picture, untimed.
  {
    const std::optional<Frame> frame = LoadedFrame(screen, jpeg.c_str(), width, height);
    const std::optional<norv::test::Picture> full =
        norv::run_program({"djpeg", "-outfile", ppm, jpeg}) ? norv::test::read_pnm(norv::test::read_file_bytes(ppm))
                                                            : std::nullopt;
    if (!frame || !full) {
      std::fprintf(stderr, "our frame or djpeg's picture could not be read\n");
      return 1;
    }
    const double difference = MeanDifference(*frame, *full);
    std::printf("our frame (%dx%d at %d,%d) beside djpeg's picture averaged onto it: %.2f levels apart on average\n",
                frame->width, frame->height, frame->left, frame->top, difference);
    if (difference > 10) {
      std::fprintf(stderr, "our frame does not show the picture djpeg decodes\n");
      return 1;
    }
    fs::remove(ppm);
  }
  bool library_ok = registered && norv::run_program(library);
  ok = norv::run_program(builtin) && norv::run_program(djpeg) && ok;
  std::vector<double> library_rounds, builtin_rounds, djpeg_rounds;
  for (int round = 0; round < rounds; ++round) {
    if (library_ok) library_rounds.push_back(best_seconds(1, [&] { library_ok = norv::run_program(library) && library_ok; }));
    builtin_rounds.push_back(best_seconds(1, [&] { ok = norv::run_program(builtin) && ok; }));
    djpeg_rounds.push_back(best_seconds(1, [&] { ok = norv::run_program(djpeg) && ok; }));
  }
  const double through_library = norv::bench::median_seconds(library_rounds);
  const double own_decoder = norv::bench::median_seconds(builtin_rounds);
  const double decoded_by_djpeg = norv::bench::median_seconds(djpeg_rounds);

  vireo::Picture24 decoded;
  const double decode = best_seconds(rounds, [&] {
    vireo::FreePicture(decoded);
    ok = vireo::LoadJPEG(nullptr, jpeg.c_str(), decoded) && ok;
  });
  const std::size_t bytes = decoded.SpanBytes();
  std::vector<std::uint8_t> copy(bytes);
  const double memory =
      std::max(best_seconds(rounds, [&] { std::memcpy(copy.data(), decoded.bits, bytes); }), 1e-9);
  vireo::FreePicture(decoded);
  // One more decode into fresh memory, and a copy into fresh memory, for their faults.
  const norv::bench::Usage decode_usage = norv::bench::count_in_process([&] {
    ok = vireo::LoadJPEG(nullptr, jpeg.c_str(), decoded) && ok;
  });
  const norv::bench::Usage copy_usage = norv::bench::count_in_process([&] {
    std::vector<std::uint8_t> fresh(bytes);
    std::memcpy(fresh.data(), decoded.bits, bytes);
    asm volatile("" : : "r"(fresh.data()) : "memory");
  });
  vireo::FreePicture(decoded);
  const double convert = best_seconds(
      rounds, [&] { ok = norv::run_program({norv::bench::kConvert, jpeg, "-resize", "640x480", small}) && ok; });
  const norv::bench::Counts builtin_counts = norv::bench::count_command(builtin);
  const norv::bench::Counts library_counts = library_ok ? norv::bench::count_command(library) : norv::bench::Counts{};
  const norv::bench::Counts djpeg_counts = norv::bench::count_command(djpeg);
  fs::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a load or a public tool failed\n");
    return 1;
  }
  std::printf("JPEG %s to a fitted 640x480 16-bit frame, %d rounds\n", size.c_str(), rounds);
  std::printf("%-52s %10s %14s %14s\n", "operation", "ms", "ratio to djpeg", "ratio to memcpy");
  if (library_ok)
    std::printf("%-52s %10.3f %14.2f %14s   (target: 1.3x djpeg)\n", "ours for play, through the picture library",
                through_library * 1e3, through_library / decoded_by_djpeg, "");
  else
    std::printf("%-52s %10s   (the picture library could not be registered or failed)\n",
                "ours for play, through the picture library", "-");
  std::printf("%-52s %10.3f %14.2f %14s\n", "ours, the engine's own decoder", own_decoder * 1e3,
              own_decoder / decoded_by_djpeg, "");
  std::printf("%-52s %10.3f %14.2f %14s\n", "djpeg -outfile /dev/null", decoded_by_djpeg * 1e3, 1.0, "");
  std::printf("%-52s %10.3f %14.2f %14s\n", "convert -resize 640x480 (best)", convert * 1e3, convert / decoded_by_djpeg,
              "");
  std::printf("%-52s %10.3f %14s %14.2f\n", "ours in memory: the whole load (engine's decoder)", inMemory * 1e3, "",
              inMemory / memory);
  std::printf("%-52s %10.3f %14s %14.2f\n", "ours in memory: the JPEG decode", decode * 1e3, "", decode / memory);
  std::printf("%-52s %10.3f %14s %14.2f\n", "memcpy of the decoded picture", memory * 1e3, "", 1.0);
  // What the faults beyond djpeg's are (a fresh page is a fault however it is filled).
  const char* const faults_why =
      "djpeg hands each row to /dev/null and keeps nothing, where ours keeps what a show shows: the display's "
      "16-bit frame and surfaces, the picture halved, scaled and dithered onto the frame as the rows come, fresh "
      "pages all written once; and ours maps and relocates the engine's libraries (for play also "
      "the picture library, its format list read from the registry, and the translators made to ask their keys)";
  if (library_ok) {
    std::printf("counts: ours for play, through the picture library, beside djpeg\n");
    norv::bench::print_counts("ours", library_counts, "djpeg", djpeg_counts);
    norv::bench::print_counts_reason(faults_why);
  }
  std::printf("counts in memory: the JPEG decode beside a copy of the decoded picture into fresh memory (the peak is "
              "this whole program's)\n");
  norv::bench::print_usage("decode", decode_usage, "copy", copy_usage);
  std::printf("counts: ours, the engine's own decoder, beside djpeg\n");
  norv::bench::print_counts("ours", builtin_counts, "djpeg", djpeg_counts);
  norv::bench::print_counts_reason(faults_why);
  const double picture_mib = double(width) * double(height) * 3 / (1024.0 * 1024.0);
  std::printf("peak memory target: %.1f MiB (the whole picture at 24 bits, %.1f MiB, plus 8 MiB)\n", picture_mib + 8,
              picture_mib);
  return library_ok ? 0 : 1;
}
