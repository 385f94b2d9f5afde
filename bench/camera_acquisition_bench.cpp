// The camera acquisition's costs, each beside its floor or a public counterpart:
// - ReadData of the port transport: CPU time per byte beside a bare loop of the same register
//   calls on the same simulated port (the floor; target: within 1.3 x of it);
// - the frame-difference demodulation and the noise filter across lines over a 560-line frame of
//   914 samples, in ms per frame, beside libswscale's yuv444p -> bgr24 conversion of a 914 x 560
//   frame (target: under 10 ms).
// Usage: bench_camera_acquisition [BYTES [ROUNDS]].
extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "acquire/burst_tracker.h"
#include "acquire/chroma_demodulator.h"
#include "acquire/frame_difference.h"
#include "acquire/line_filters.h"
#include "bench_counts.h"
#include "bench_support.h"
#include "norv/parport_test.h"
#include "transport/port_lines.h"
#include "win/conio.h"

using norv::bench::best_seconds;

namespace {

// Measures two stages of camera acquisition and prints our time beside a reference. main reads the
// byte and round counts, selects the simulated port and only then starts the measurements. The
// first powers up the simulated camera and reads bytes through PortLines, then repeats the
// register traffic in a bare loop. The second needs no port: it demodulates synthetic line pairs
// into luma and chroma planes, filters them across lines, and times libswscale on a frame of equal
// size.
int bytes = 1 << 20, rounds = 5;
constexpr WORD kBase = 0x378;
constexpr int kWidth = 914, kLines = 560;

// The ratio is ours over theirs, so lower is better. It is taken from the raw seconds; scale
// affects just the printed figures and must turn seconds into the given unit.
void beside(const char* what, double ours, const char* other, double theirs, const char* unit, double scale,
            const char* target) {
  std::printf("  %-28s %10.3f %s   %-30s %10.3f %s   ratio %5.2f   (%s)\n", what, ours * scale, unit, other,
              theirs * scale, unit, ours / theirs, target);
}

void read_data() {
  std::printf("ReadData on the simulated port, per byte (ratio: ours / the floor):\n");
  fotrixp::PortLines lines;
  lines.requested_mode = 2;
  // The base has to be selected before power is switched, and power must be up before the timed
  // read. A failure there ends the whole process with status 1, so the frame measurement does not
  // run either.
  lines.select_base(kBase);
  if (!lines.SwitchPower(true, true)) {
    std::printf("  the simulated camera did not power up\n");
    std::exit(1);
  }
  lines.repeat_count = 1;
  lines.SetLines(0x8000, 0x8000);
  std::vector<BYTE> out(std::size_t(bytes), 0);
  norv::bench::Usage our_usage, their_usage;
  const double ours =
      norv::bench::counted_best_seconds(rounds, [&] { lines.read_data(out.data(), out.size()); }, our_usage);
  // The two data bytes differ in bit 6 alone and keep the other lines as the transport left them.
  // A line word of 0x8000 would give 0xC0 and 0x80.
  const BYTE high = BYTE((lines.line_word() >> 8) | 0x40), low = BYTE((lines.line_word() >> 8) & ~0x40);
  const double floor = norv::bench::counted_best_seconds(rounds, [&] {
    for (BYTE& byte : out) {
      _outp(kBase, high);
      const int first = _inp(kBase + 1);
      _outp(kBase, low);
      const int second = _inp(kBase + 1);
      // Two status reads make one byte. The first supplies bits 7, 5, 4 and 3; the second, shifted
      // down by 3 with its sign, supplies bit 6 from its bit 7 and bits 2 to 0 from its bits 5 to
      // 3. So 0xA8 and 0x98 give 0xA8 | 0x43 = 0xEB.
      byte = BYTE((first & 0xB8) | ((std::int8_t(second) >> 3) & 0x47));
    }
  }, their_usage);
  // Nanoseconds per byte for one second of run time: about 953.7 for the default 1048576 bytes.
  const double per_byte = 1e9 / double(bytes);
  beside("PortLines::read_data", ours, "bare register loop", floor, "ns", per_byte, "target 1.30 or less");
  norv::bench::print_usage("ours", our_usage, "bare loop", their_usage);
}

void noise_filter() {
  std::printf("a %d x %d frame (ratio: ours / libswscale):\n", kWidth, kLines);
  std::vector<BYTE> luma(std::size_t(kWidth) * kLines), chroma(luma.size());
  for (std::size_t i = 0; i < luma.size(); ++i) {
    luma[i] = BYTE(64 + (i * 7 + i / kWidth * 3) % 160);
    // Chroma is signed but stored in a BYTE: values run from -30 to 29, and -30 is kept as 226.
    chroma[i] = BYTE(std::int8_t((i * 13) % 60 - 30));
  }
  fotrixp::NoiseFilter filter;
  const auto row = [](std::vector<BYTE>& plane, int y) {
    return std::span<BYTE>(plane).subspan(std::size_t(y) * kWidth, kWidth);
  };
  // Two frames' raw lines of opposite chroma, as a colour pass meets them.
  std::vector<BYTE> earlier(1292), current(1292);
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    // The sign flips after two samples, a cycle of four. At i = 0 the lines hold 100 and 140:
    // their mean is the grey 120 and their difference the chroma, while the shared i % 7 cancels
    // in the difference.
    const int chroma_sample = (i & 2) ? 20 : -20;
    earlier[i] = BYTE(120 + chroma_sample + int(i % 7));
    current[i] = BYTE(120 - chroma_sample + int(i % 7));
  }
  fotrixp::BurstTracker tracker;
  tracker.update({0.7, 0.7}, 1.0, 1135, 115);
  fotrixp::ChromaDemodulator demodulator;
  norv::bench::Usage our_usage, their_usage;
  const double ours = norv::bench::counted_best_seconds(rounds, [&] {
    for (int y = 0; y < kLines; ++y) {
      demodulator.begin_line(tracker);
      fotrixp::FrameDifferenceLine(earlier, current, &demodulator, row(luma, y), row(chroma, y));
    }
    // A separate pass, because row y also needs row y + 2 from the pass above. It covers rows 2 to
    // 557, so both neighbours stay inside the 560 lines.
    for (int y = 2; y + 2 < kLines; ++y)
      filter.filter(row(luma, y), row(luma, y - 2), row(luma, y + 2), row(chroma, y), row(chroma, y - 2),
                    row(chroma, y + 2));
  }, our_usage);
  // Copied after our timing, so libswscale converts the luma our passes left. Chroma 128 is
  // neutral, and equal sizes on both sides leave mainly the colour conversion to measure.
  std::vector<BYTE> y_plane(luma), u(luma.size(), 128), v(luma.size(), 128), bgr(luma.size() * 3);
  SwsContext* context = sws_getContext(kWidth, kLines, AV_PIX_FMT_YUV444P, kWidth, kLines, AV_PIX_FMT_BGR24,
                                       SWS_POINT, nullptr, nullptr, nullptr);
  const std::uint8_t* in[3] = {y_plane.data(), u.data(), v.data()};
  const int in_stride[3] = {kWidth, kWidth, kWidth};
  std::uint8_t* to[1] = {bgr.data()};
  const int to_stride[1] = {kWidth * 3};
  const double theirs = norv::bench::counted_best_seconds(
      rounds, [&] { sws_scale(context, in, in_stride, 0, kLines, to, to_stride); }, their_usage);
  sws_freeContext(context);
  beside("demodulation + noise filter", ours, "libswscale yuv444p->bgr24", theirs, "ms", 1e3, "target under 10 ms");
  norv::bench::print_usage("ours", our_usage, "libswscale", their_usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) bytes = std::max(1, std::atoi(argv[1]));
  if (argc > 2) rounds = std::max(1, std::atoi(argv[2]));
  norv::bench::print_timing(
      "in-process calls, best of the rounds, wall time; faults a round and the process's peak memory beside");
  // Must come before the first port access in read_data, so that the register calls there go to
  // the simulated camera.
  norv::parport::choose_for_testing("sim:camera=1");
  read_data();
  noise_filter();
  return 0;
}
