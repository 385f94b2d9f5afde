#pragma once
// Walks the records of one frame of an effect image and hands each blit entry and span job,
// with its source resolved through the source and colour tables, to a visitor. The load-time
// validator and the frame painter share it, so both read a frame the same way; every read it
// makes is bounded by the enclosing item, and a frame that leaves its item is refused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vireo/effect_format.h"
#include "win/types.h"

namespace vireo::fx {

struct SourceTables {
  std::array<std::uint32_t, kSourceTableSize> source{};
  std::array<std::uint32_t, kColourTableSize> colour{};
};

enum class SourceKind { kColour, kA, kB, kAux, kInvalid };
struct SourceRef {
  SourceKind kind = SourceKind::kInvalid;
  int aux = 0;                   // for kAux
  std::uint8_t colourIndex = 0;  // for kColour: the colour-table entry whose converted colour paints
};

// Colour-table entry 0xKKRRGGBB: K 0..2 a colour, 3 source A, 4 source B, 5 + i aux source i.
SourceRef ResolveColourEntry(const SourceTables& tables, unsigned index);
// Source-table value 1 source A, 2 source B, 5 + i aux source i; 0, 3 and 4 paint the colour of
// colour-table entry `colourIndex`.
SourceRef ResolveSourceEntry(const SourceTables& tables, unsigned index, unsigned colourIndex);

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

struct BlitEntry {
  SourceRef source;
  Rect rect;  // in the source; a colour fills this rectangle of the destination
  int x = 0;  // destination of a source copy
  int y = 0;
};

struct SpanJob {
  SourceRef source;
  int sourceX = 0;
  int sourceY = 0;
  int x = 0;
  int y = 0;
  std::span<const std::uint8_t> program;  // from the program's first byte to the end of its record
};

class FrameVisitor {
 public:
  virtual ~FrameVisitor() = default;
  virtual HRESULT BeginBlitList() = 0;
  virtual void SetHardwareCount(std::uint32_t count) = 0;
  virtual HRESULT Blit(const BlitEntry& entry) = 0;
  virtual HRESULT EndBlitList() = 0;
  // Runs or checks the job; `programLength` receives where the next job header starts,
  // counted from the program's first byte.
  virtual HRESULT Span(const SpanJob& job, std::size_t& programLength) = 0;
};

// Walks the frame item at `offset`. VIREO_E_FILE_FORMAT when its structure leaves the image or
// an entry of the previous entry's form has no previous entry; a visitor's failure is passed on.
HRESULT WalkFrame(std::span<const std::uint8_t> image, std::uint32_t offset, const SourceTables& tables,
                  FrameVisitor& visitor);

}  // namespace vireo::fx
