#pragma once
// One alpha level of a fade: every pixel of the box recomputed through the level's tables and
// written into the screen in the random order of the pass and XY tables, the sources read in
// sequence from the scrambled copy made for the fade.

#include <cstdint>
#include <vector>

#include "fades/fade_tables.h"

namespace vireo {

// The box of a fade: where its sources and the screen start, and their pitches.
struct FadeBoxInfo {
  const std::uint8_t* first = nullptr;   // first picture at the box
  const std::uint8_t* second = nullptr;  // second picture at the box, or none (a colour fade)
  std::uint8_t* screen = nullptr;        // screen at the box
  std::ptrdiff_t firstPitch = 0, secondPitch = 0, screenPitch = 0;
  int width = 0, height = 0;
  int depth = 16;
  int bytesPerPixel = 2;
};

// The sources in the order the blend visits them: pass by pass, row by row, position by position
// (for a cross-fade each first-picture pixel followed by the second's).
bool CreateScrambledSrcData(const FadeBoxInfo& box, const RandomXYLut& xy, const RandomPassesLut& passes,
                            std::vector<std::uint16_t>& out, const std::atomic<std::uint32_t>* abortFlag);

struct FadeKernelBlock {
  FadeBoxInfo box;
  LevelTables tables{};
  const ConversionLut16to8* conversion = nullptr;  // 8-bit play
  const RandomXYLut* xy = nullptr;
  const RandomPassesLut* passes = nullptr;
  int passListPosition = 0;
  const std::vector<std::uint16_t>* scrambled = nullptr;
  std::uint64_t cycleBudget = 0;  // 0: never yield
  std::uint64_t deadline = 0;     // kept from level to level
  int level = 0;
  bool firstLevel = false;
};

void FadeBlendPasses(FadeKernelBlock& block);

}  // namespace vireo
