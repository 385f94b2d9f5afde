// The options record of the picture library, its file-sequence block and the colour pair.
// Both records go to streams and between modules, so their byte layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/errors.h"
#include "win/types.h"

#pragma pack(push, 1)

// Matching rules of numbered file sequences (frame001.tga, frame002.tga, ...).
struct SequenceOptions {
  std::int32_t size;                  // 28; 10..50 when set from outside
  std::int32_t compareExtensions;     // 1
  std::int32_t prefixIgnoresCase;     // 1
  std::int32_t compareSuffixLength;   // 0
  std::int32_t suffixIgnoresCase;     // 1
  std::int32_t compareSuffixText;     // 1 (only with compareSuffixLength)
  std::int32_t sequencesOn;           // 0 (read by the format base only)
};
static_assert(sizeof(SequenceOptions) == 28);

// The one settings record: 90 bytes, or 82 in its short form (the size field tells which).
struct PixvertOptions {
  std::int32_t size;                  // 0: 82 or 90
  std::uint16_t compressionValue;     // 4: quality of lossy formats, 75
  std::int32_t frameScale;            // 6
  std::int32_t frameRate;             // 10
  std::int32_t loadScaleNumerator;    // 14
  std::int32_t loadScaleDenominator;  // 18
  std::uint16_t colour2[3];           // 22: red, green, blue; white
  std::uint16_t colour1[3];           // 28: red, green, blue; black
  std::int32_t colourSwitchA;         // 34: compose into destinations without a key
  std::int32_t colourSwitchB;         // 38: compose into destinations with a key
  SequenceOptions sequence;           // 42
  std::int32_t compressionChoice;     // 70: index into the translator's option list
  double startFrame;                  // 74
  std::int32_t category;              // 82 (90-byte form only)
  std::int32_t formatKey;             // 86 (90-byte form only)
};
static_assert(sizeof(PixvertOptions) == 90);

#pragma pack(pop)

inline constexpr std::int32_t kOptionsShortSize = 82;
inline constexpr std::int32_t kOptionsFullSize = 90;
// The four tag bytes in front of a stored record: the start of "NorvPixvertOpt_AP".
inline constexpr char kOptionsStreamTag[4] = {'N', 'o', 'r', 'v'};

namespace pixvert {

// The defaults of the sequence block: 28, 1, 1, 0, 1, 1, 0.
SequenceOptions default_sequence_options();
// How many bytes a copy between a stored sequence block and a caller's block moves: the
// smaller of their size fields, never more than the 28-byte block.
std::size_t sequence_copy_size(const SequenceOptions& stored, const SequenceOptions& given);
// Fills a record with the defaults (size 90, bytes 74..89 zero).
void InitOptionsRecord(PixvertOptions* record);

// The colour pair derived from the options record, with its two compose switches.
class ColourValue {
 public:
  struct Colour {
    std::uint16_t red, green, blue;
    std::uint32_t redScaled, greenScaled, blueScaled;  // each component times 0x80007F
    std::uint32_t alpha;                              // 255
    std::uint32_t reserved;                           // 0
  };
  static constexpr int kKindRgb = 1;
  static constexpr int kKindYCbCr = 2;

  // From a default record: colour 2 white, colour 1 black, both switches off.
  ColourValue();
  explicit ColourValue(const PixvertOptions& record);

  HRESULT SetColour1(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
  HRESULT SetColour2(std::uint16_t red, std::uint16_t green, std::uint16_t blue);
  // Kind 1: the stored values; kind 2: BT.601 studio-range Y, Cb, Cr; else E_NOTIMPL.
  HRESULT GetColour1(std::uint16_t* r, std::uint16_t* g, std::uint16_t* b, int kind) const;
  HRESULT Get(std::uint16_t* r, std::uint16_t* g, std::uint16_t* b, int kind) const;
  // True when the source carries a key and the switch for the destination's kind is 1.
  bool ShouldCompose(std::uint32_t destinationCode, std::uint32_t sourceCode) const;

  const Colour& colour1() const { return colour1_; }
  const Colour& colour2() const { return colour2_; }
  std::int32_t switchA() const { return composeWithoutKey_; }
  std::int32_t switchB() const { return composeWithKey_; }
  void set_switches(std::int32_t withoutKey, std::int32_t withKey) {
    composeWithoutKey_ = withoutKey;
    composeWithKey_ = withKey;
  }

 private:
  Colour colour1_{};
  Colour colour2_{};
  std::int32_t composeWithoutKey_ = 0;
  std::int32_t composeWithKey_ = 0;
};

}  // namespace pixvert
