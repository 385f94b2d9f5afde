// The camera's decoding and processing, each beside libswscale in the same process, best of the
// rounds on each side:
// - a stored HQ frame (914 x 560 luma and chroma) processed to 640 x 480 and 1500 x 1125 with
//   Fast, Standard and Slow beside libswscale's yuv444p -> bgr24 with fast-bilinear, bicubic and
//   lanczos scaling of the same planes to the same sizes (targets: Fast no slower than
//   fast-bilinear, Standard within 1.5 x of bicubic, Slow within 2 x of lanczos and under 150 ms
//   at 1500 x 1125);
// - Fast at a power preview's size (320 x 240; target under 2 ms, it runs on every slider move);
// - composite decoding of a 560-line frame (target under 10 ms) and one colour preview block
//   (target under 1 ms), each beside libswscale's yuv444p -> bgr24 of as many pixels.
// Usage: bench_camera_processing [ROUNDS]. NORV_VECTOR=0 times the plain paths instead of the
// vectorised ones.
extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "acquire/composite_decoder.h"
#include "bench_counts.h"
#include "bench_support.h"
#include "fotrixp/fotrix_device.h"
#include "frame/raw_frame.h"
#include "process/frame_processor.h"
#include "transport/preview_buffer.h"
#include "transport/preview_decoder.h"

using norv::bench::best_seconds;

namespace {

int rounds = 5;
constexpr int kWidth = kFotrixLineLength, kLines = 560;
// The faults a round and the peak memory of the last of our work and of libswscale's timed.
norv::bench::Usage our_usage, their_usage;

void beside(const char* what, double ours, const char* other, double theirs, double scale, const char* unit,
            const char* target) {
  std::printf("  %-34s %9.3f %s   %-36s %9.3f %s   ratio %5.2f   (%s)\n", what, ours * scale, unit, other,
              theirs * scale, unit, ours / theirs, target);
  norv::bench::print_usage("ours", our_usage, "libswscale", their_usage);
}

// libswscale converting and scaling planes of `width` x `height` (yuv444p) to bgr24.
double Swscale(const std::vector<BYTE>& y, int width, int height, int to_width, int to_height, int flags) {
  std::vector<BYTE> u(y.size(), 128), v(y.size(), 128), bgr(std::size_t(to_width) * to_height * 3);
  SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_YUV444P, to_width, to_height, AV_PIX_FMT_BGR24,
                                       flags, nullptr, nullptr, nullptr);
  const std::uint8_t* in[3] = {y.data(), u.data(), v.data()};
  const int in_stride[3] = {width, width, width};
  std::uint8_t* to[1] = {bgr.data()};
  const int to_stride[1] = {to_width * 3};
  const double seconds = norv::bench::counted_best_seconds(
      rounds, [&] { sws_scale(context, in, in_stride, 0, height, to, to_stride); }, their_usage);
  sws_freeContext(context);
  return seconds;
}

std::vector<BYTE> Plane(int width, int height) {
  std::vector<BYTE> plane(std::size_t(width) * height);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = BYTE(64 + (i * 7 + i / std::size_t(width) * 3) % 160);
  return plane;
}

double Process(const fotrixp::FotrixRawFrame& store, int width, int height, int filter) {
  fotrixp::FrameProcessor processor;
  fotrixp::ProcessInputs inputs;
  inputs.settings.width = std::int16_t(width);
  inputs.settings.height = std::int16_t(height);
  inputs.filter = filter;
  std::vector<BYTE> line(std::size_t(width) * 3);
  return norv::bench::counted_best_seconds(rounds, [&] {
    processor.Prepare(inputs, store);
    for (int y = 0; y < height; ++y) processor.ProduceLine(store, y, line.data());
  }, our_usage);
}

void Processing() {
  auto store = fotrixp::FotrixRawFrame::Create(kFotrixSnapHQ);
  const std::vector<BYTE> luma = Plane(kWidth, kLines);
  for (int line = 0; line < kLines; ++line)
    for (int i = 0; i < kWidth; ++i) {
      store->plane_a(line)[i] = luma[std::size_t(line) * kWidth + std::size_t(i)];
      store->plane_b(line)[i] = BYTE(std::int8_t((line * 11 + i * 29) % 80 - 40));
    }
  store->level_median = 128;
  store->level_high = 230;
  const struct {
    int filter;
    const char* name;
    int flags;
    const char* other;
  } filters[] = {{kFotrixFilterFast, "Fast", SWS_FAST_BILINEAR, "fast-bilinear"},
                 {kFotrixFilterStandard, "Standard", SWS_BICUBIC, "bicubic"},
                 {kFotrixFilterSlow, "Slow", SWS_LANCZOS, "lanczos"}};
  const char* targets[] = {"target 1.00 or less", "target 1.50 or less", "target 2.00 or less"};
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1500, 1125}}) {
    std::printf("an HQ frame processed to %d x %d (ratio: ours / libswscale yuv444p->bgr24):\n", width, height);
    for (int k = 0; k < 3; ++k) {
      const auto& f = filters[k];
      char what[64], other[64];
      std::snprintf(what, sizeof what, "%s", f.name);
      std::snprintf(other, sizeof other, "libswscale %s", f.other);
      const bool slow_large = f.filter == kFotrixFilterSlow && width == 1500;
      beside(what, Process(*store, width, height, f.filter), other, Swscale(luma, kWidth, kLines, width, height, f.flags),
             1e3, "ms", slow_large ? "target 2.00 or less, and under 150 ms" : targets[k]);
    }
  }
  std::printf("the power preview (ratio: ours / libswscale fast-bilinear):\n");
  beside("Fast at 320 x 240", Process(*store, 320, 240, kFotrixFilterFast), "libswscale fast-bilinear",
         Swscale(luma, kWidth, kLines, 320, 240, SWS_FAST_BILINEAR), 1e3, "ms", "target under 2 ms");
}

// A field line of video as the raw store keeps it: sync, burst, then a grey picture carrying a
// subcarrier (four samples a cycle).
int VideoSample(int line, int i) {
  static const int kWave[4] = {1, 1, -1, -1};
  if (i >= 8 && i < 84) return 4;
  if (i >= 97 && i < 139) return 64 + 20 * kWave[(i + 3 * line) & 3];
  if (i < 180) return 64;
  return 120 + (i / 50 % 4) * 20 + 30 * kWave[(i + 3 * line) & 3];
}

void CompositeDecoding() {
  auto store = fotrixp::FotrixRawFrame::Create(kFotrixSnapHQ);
  std::vector<BYTE> raw(fotrixp::FotrixRawFrame::kSlotBytes);
  std::printf("decoding (ratio: ours / libswscale yuv444p->bgr24 of as many pixels):\n");
  fotrixp::CompositeDecoder decoder;
  fotrixp::CompositeFrame frame;
  const double composite = norv::bench::counted_best_seconds(rounds, [&] {
    // The decoder works in place: every round starts from the raw lines.
    for (int line = 0; line < store->line_count(); ++line) {
      BYTE* slot = store->slots()[std::size_t(line)];
      slot[0] = slot[1] = 0;
      for (int i = 0; i < 1292; ++i) slot[2 + i] = BYTE(VideoSample(line, i));
    }
    decoder.Decode(*store, frame);
  }, our_usage);
  beside("composite decoding, 560 lines", composite, "libswscale 914 x 560", Swscale(Plane(kWidth, kLines), kWidth,
         kLines, kWidth, kLines, SWS_POINT), 1e3, "ms", "target under 10 ms");

  // A colour preview block: lines of 378 samples with sync, burst and picture.
  std::vector<BYTE> block(fotrixp::FotrixPreviewBuffer::kScratchBytes);
  for (std::size_t i = 0; i < block.size(); ++i) {
    const int line = int(i / 378), t = int(i % 378);
    static const int kWave[4] = {1, 1, -1, -1};
    block[i] = BYTE(t >= 10 && t < 38 ? 4 : t >= 42 && t < 56 ? 64 + 20 * kWave[(t + line) & 3]
                                                             : t < 68 ? 64 : 120 + 30 * kWave[(t + line) & 3]);
  }
  fotrixp::FotrixColorTables tables;
  tables.Build(221, 64, 1.0, false, 1.0, 1.0, 1.0);
  fotrixp::FotrixPreviewDecoder preview;
  std::vector<BYTE> bits(std::size_t(fotrixp::FotrixPreviewDecoder::kStride) * fotrixp::FotrixPreviewDecoder::kHeight);
  const double colour = norv::bench::counted_best_seconds(
      rounds * 20, [&] { preview.Decode(block, bits.data(), tables); }, our_usage);
  beside("colour preview block", colour, "libswscale 300 x 90",
         Swscale(Plane(300, 90), 300, 90, 300, 90, SWS_POINT), 1e6, "us", "target under 1000 us");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  norv::bench::print_timing(
      "in-process calls, best of the rounds, wall time; faults a round and the process's peak memory beside");
  Processing();
  CompositeDecoding();
  return 0;
}
