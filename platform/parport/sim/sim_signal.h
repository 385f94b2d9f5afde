// What the simulated camera keeps in its field memory after a capture, byte by byte as its
// readout sends it from a restart on: PAL composite video at four samples a colour-subcarrier
// cycle (17.73 MHz, 1135 samples a line), black at 64 and white at 221, the sync tip at 4.
//
// The line, in samples from the falling edge of its sync: sync to 83, the colour burst (±135°
// by the PAL switch, 33.6 levels, the amplitude that decoders take as gain 1) from 97 to 139,
// the picture from 186 to 1108, of which the scene fills the 898 samples from 190.
//
// Three layouts, by what the camera was set to when its field strobe came:
// - Field (line mode 0): 1900 bytes before the edge of stream line 0 at byte 1915, then lines of
//   1135 samples (1134 with the short line, sampled half a sample later, for the second sampling
//   of HQ35ns snaps); stream line q shows field row q - 6, so that the 280 lines stored after
//   the three of the offset measurement put rows 0..277 on stored lines 2..279.
// - Grey preview (line mode 1, still configuration): luma only, 567.5 samples a line (half the
//   rate); the edge of grey line k at 810 + 567.5 k; sync 41.5 samples, the scene squeezed into
//   the 320 samples from 236 after the edge; grey line k shows field row 2 (k - 2).
// - Colour preview (line mode 1, colour configuration): 37,076 bytes, every third sample of
//   every third field line: lines of 1135 / 3 samples, line u starting 30 samples before its
//   edge and showing field row 3 u - 9, after the last 200 samples of the blank line before
//   line 0, so that the bytes the transport's calibration compares (100 on) hold a sync and
//   are not all one level. The preview's converter keeps four samples a subcarrier cycle: its
//   chroma and burst turn a quarter forwards a sample (every third sample of the field rate
//   would turn them backwards and mirror the hues).
// Field rows r of the even field show scene rows 2 r, of the odd field 2 r + 1. Successive
// lines alternate the PAL switch; every second frame carries its chroma (and burst) inverted.
#pragma once

#include <cstdint>
#include <vector>

#include "parport/sim/sim_options.h"
#include "parport/sim/sim_scene.h"

namespace norv::parport::sim {

inline constexpr int kLineSamples = 1135;
inline constexpr int kShortLineSamples = 1134;
inline constexpr int kFieldPreroll = 1900;
inline constexpr int kFieldBytes = 0x51000;
inline constexpr int kFieldFirstEdge = 1915;
inline constexpr int kFieldFirstRowLine = 6;
inline constexpr int kColourBlockBytes = 37076;
inline constexpr int kColourBlockLead = 200;  // samples before line 0
inline constexpr int kFieldRows = 278;
inline constexpr std::uint8_t kBlankLevel = 64;
inline constexpr std::uint8_t kSyncLevel = 4;
inline constexpr double kBurstAmplitude = 33.6;
inline constexpr double kSceneStart = 190;  // first scene column, in samples from the sync edge
inline constexpr double kGreyEdge0 = 810;
inline constexpr double kGreyLineSamples = 567.5;
inline constexpr double kGreyVideoStart = 236;
inline constexpr int kGreyVideoSamples = 320;
inline constexpr int kGreyLines = 150;

struct FieldCapture {
  int number = 1;           // captures counted from 1 since the camera powered on
  int parity = 0;           // 0: the even field, 1: the odd one
  bool inverted = false;    // chroma and burst inverted (every second frame)
  bool short_line = false;  // data bit 5
  bool preview = false;     // data bit 1 (line mode)
  bool colour_block = false;  // configured with the colour-preview image
};

// The field memory of one capture, as the readout sends it from a restart.
std::vector<std::uint8_t> make_field_memory(const Scene& scene, const SimOptions& options, const FieldCapture& capture);

}  // namespace norv::parport::sim
