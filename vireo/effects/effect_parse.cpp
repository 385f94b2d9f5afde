// Reading an effect image once at load: the header items, the colours at the play depth, which
// pictures the effect uses, the whole-image check, and the timing it will be played with.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/diagnostics.h"
#include "base/engine_palette.h"
#include "effects/effect_validator.h"
#include "effects/video_fx.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

// Turns the raw effect image into the state that playing needs. Parse drives it: WalkHeader fills
// the header fields and tables, ConvertColors and AnalyseSources derive pixels and source usage
// from those tables, and the frames are then validated with the resulting aux count. Timing comes
// last, from the frame count and the measured mode. The order matters, because each step reads
// members that the ones before it have set. PlayedFrames later turns the frame step into the list
// of frames to show, and GetInfo reports the results.
constexpr const char* kModule = "CVideoFX";
constexpr int kMaxFieldOption = 1 << 16;

}  // namespace

HRESULT CVideoFX::Parse(const EffectEnvironment& environment) {
  environment_ = environment;
  // Every header value starts from its default; the tables are empty until items fill them.
  frameCount_ = 0;
  sourceTableFlag_ = 0;
  frameTableOffset_ = 0;
  frameTableEntries_ = 0;
  runWord0C_ = 0;
  directionWord_ = 0;
  runWord0E_ = 30;
  tables_ = {};
  if (HRESULT hr = WalkHeader(); hr < 0) return hr;
  ConvertColors();
  AnalyseSources();
  if (HRESULT hr = fx::ValidateFrames(bytes(), frameCount_, frameTableOffset_, frameTableEntries_, tables_, auxCount_);
      hr < 0)
    return hr;
  timing_ = ComputeEffectTiming(environment_.mode, environment_.minSkipFlipFields, environment_.minSkipEffectsFields,
                                environment_.audioBufferSeconds, frameCount_);
  // Records exist only with the speed flag set, one per frame. Playing treats an empty vector as
  // timing switched off.
  timingRecords_.clear();
  if ((environment_.debugFlags & kDebugFxSpeed) && frameCount_ != 0) {
    try {
      timingRecords_.resize(frameCount_);
    } catch (const std::bad_alloc&) {
      return Report(VIREO_E_OUT_OF_MEMORY, kModule, __LINE__);
    }
  }
  return 0;
}

// Walks the tagged items from the fixed header start until one of the two end tags. An image that
// runs out before an end tag is a format error. When a tag or a table index occurs twice, the
// later value wins.
HRESULT CVideoFX::WalkHeader() {
  const std::span<const std::uint8_t> image = bytes();
  std::size_t at = fx::kHeaderStart;
  for (;;) {
    // The first test guards the subtraction: with at beyond the end, the unsigned difference would
    // wrap to a huge number and pass.
    if (at > image.size() || image.size() - at < 2) return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
    const std::uint16_t tag = fx::LoadU16(&image[at]);
    if (tag == fx::kTagEnd || tag == fx::kTagHeaderEnd) return 0;
    const auto item = fx::MeasureItem(image.subspan(at));
    if (!item) return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
    const std::uint8_t* value = &image[at + item->valueOffset];
    switch (tag) {
      case fx::kTagFrameCount: frameCount_ = fx::LoadU16(value); break;
      case fx::kTagSourceTableFlag: sourceTableFlag_ = fx::LoadU16(value); break;
      case fx::kTagRunWord0C: runWord0C_ = fx::LoadU16(value); break;
      case fx::kTagDirection: directionWord_ = fx::LoadU16(value); break;
      case fx::kTagRunWord0E: runWord0E_ = fx::LoadU16(value); break;
      case fx::kTagSourceEntry: {
        const std::uint32_t index = fx::LoadU32(value);
        // An index outside the table is skipped without failing the load; the check keeps the
        // write inside the array.
        if (index < fx::kSourceTableSize) tables_.source[index] = fx::LoadU32(value + 4);
        break;
      }
      case fx::kTagColourEntry: {
        const std::uint32_t index = fx::LoadU32(value);
        if (index < fx::kColourTableSize) tables_.colour[index] = fx::LoadU32(value + 4);
        break;
      }
      case fx::kTagFrameTable:
        // The offset is counted from the start of the image, which is how RenderFrame uses it.
        // Entries are four bytes each, so a length of 10 yields 2 entries and the odd bytes are
        // ignored.
        frameTableOffset_ = std::uint32_t(at + item->valueOffset);
        frameTableEntries_ = std::uint32_t(item->length / 4);
        break;
      default: break;  // creator, type, sizes and unknown items have no use here
    }
    at += item->total;
  }
}

// Precomputes one pixel value per colour entry so that painting needs no conversion. The top byte
// is the kind, and only kinds 0 to 2 carry a colour; the others get pixel 0. For example 0xFF8000
// becomes (31 << 11) | (32 << 5) = 0xFC00 at depth 16 and (31 << 10) | (16 << 5) = 0x7E00 at depth
// 15.
void CVideoFX::ConvertColors() {
  const unsigned depth = environment_.mode.depth;
  for (std::size_t i = 0; i < fx::kColourTableSize; ++i) {
    const std::uint32_t entry = tables_.colour[i];
    const unsigned kind = entry >> 24;
    const unsigned r = (entry >> 16) & 0xFF, g = (entry >> 8) & 0xFF, b = entry & 0xFF;
    std::uint32_t pixel = 0;
    if (kind <= 2) {
      if (depth == 8) pixel = NearestPaletteIndex(entry & 0xFFFFFF);
      else if (depth == 15) pixel = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      else if (depth == 16) pixel = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    }
    converted_[i] = pixel;
  }
}

// Finds which pictures the tables refer to, which decides what PrepareSources copies. Without a
// source table both A and B are assumed to be used and no aux picture is.
void CVideoFX::AnalyseSources() {
  if (sourceTableFlag_ == 0) {
    sourceFlags_ = kUsesA | kUsesB;
    colourTableFlags_ = kUsesA | kUsesB;
    sourceTableFlags_ = 0;
    auxCount_ = 0;
    noSourceTable_ = 1;
    return;
  }
  // A flag per aux picture, not a running count, because several entries may name the same one: 5
  // and 106 both mean aux 0 and count once.
  std::array<bool, fx::kMaxAux> auxUsed{};
  // Both tables share one reading of the aux ranges: 5..104 and 106..205 name aux 0..99.
  auto markAux = [&](unsigned v) {
    if (v >= 5 && v <= 104) auxUsed[v - 5] = true;
    else if (v >= 106 && v <= 205) auxUsed[v - 106] = true;
  };
  sourceTableFlags_ = 0;
  for (std::uint32_t entry : tables_.source) {
    // The source table keeps its selector in the low byte, whereas the colour table below keeps it
    // in the top byte.
    const unsigned v = entry & 0xFF;
    if (v == 1 || v == 3) sourceTableFlags_ |= kUsesA;
    else if (v == 2 || v == 4) sourceTableFlags_ |= kUsesB;
    else if (v >= 5) {
      sourceTableFlags_ |= kUsesAux;
      markAux(v);
    }
  }
  colourTableFlags_ = 0;
  for (std::uint32_t entry : tables_.colour) {
    const unsigned kind = entry >> 24;
    if (kind == 1) colourTableFlags_ |= kUsesColourKind1;
    else if (kind == 3) colourTableFlags_ |= kUsesA;
    else if (kind == 4) colourTableFlags_ |= kUsesB;
    else if (kind >= 5) {
      colourTableFlags_ |= kUsesAux;
      markAux(kind);
    }
  }
  sourceFlags_ = sourceTableFlags_ | colourTableFlags_;
  auxCount_ = int(std::count(auxUsed.begin(), auxUsed.end(), true));
  noSourceTable_ = 0;
}

// Works out how many fields each frame stays up and how many frames are left out between shown
// ones. For both options -1 means choose automatically. The function uses only its arguments.
EffectTiming ComputeEffectTiming(const ModeResult& mode, int minSkipFlipFields, int minSkipEffectsFields,
                                 double audioBufferSeconds, std::uint32_t frameCount) {
  EffectTiming t;
  const long long n = frameCount;
  int fields = 1;
  if (!(mode.flags & kModeFast)) {
    // The larger blit cost is in hundredths of a field: 230 becomes 2.3 and rounds up to 3 fields.
    // The cap of 1000 keeps the conversion to int in range.
    const double uses = std::max(mode.sourceBlitUses, mode.colorBlitUses) * 0.01;
    // A frame takes at least one field, also when nothing was measured.
    fields = std::max(1, int(std::min(std::ceil(uses), 1000.0)));
  }
  // Options come from a text the user can edit: keep them in a range the arithmetic can hold.
  int skip = std::clamp(minSkipFlipFields, -1, kMaxFieldOption);
  // A requested skip can lengthen a frame but never shorten it. With 3 measured fields, a skip of
  // 4 gives 5 fields, a skip of 1 leaves 3, and -1 becomes a skip of 2.
  if (skip >= fields) fields = skip + 1;
  if (skip == -1) skip = fields - 1;
  t.fieldsPerFrame = fields;
  t.skipFields = std::max(skip, 0);

  const double refresh = mode.measuredRefresh > 0 ? mode.measuredRefresh : double(mode.refreshHz);
  int step = std::clamp(minSkipEffectsFields, -1, kMaxFieldOption);
  if (step == -1) {
    step = 0;
    // Starts from the smallest step that brings fields / (step + 1) down to 2 or less. With 9
    // fields the quotients are 4, 3 and 2, so the step is 3.
    if (fields > 2)
      for (step = 1; fields / (step + 1) > 2; ++step) {
      }
    // At 75 Hz with a one second buffer the limit is 52 fields. With one field per frame, 100
    // frames need 100 fields at step 0 but 51 at step 1, so the search ends at 1. An unknown
    // refresh makes the limit 0, which drives the step up to lastStep.
    const double limitValue = std::floor(refresh * audioBufferSeconds * 0.7);
    const unsigned long long limit = limitValue > 0 ? static_cast<unsigned long long>(std::min(limitValue, 1e18)) : 0;
    // The played frames must fit in 70 % of the audio buffer, since mixing pauses meanwhile; when
    // they cannot, showing only the first and the last frame is the most that can be done.
    const long long lastStep = std::max<long long>(n - 1, 0);
    auto playedFields = [&](long long k) {
      return static_cast<unsigned long long>(fields) * static_cast<unsigned long long>((n + k - 1) / (k + 1) + 1);
    };
    while (step < lastStep && playedFields(step) > limit) ++step;
  }
  t.frameStep = std::max(step, 0);
  if (refresh > 0) {
    t.idealSeconds = double(n) / refresh;
    // The same count that PlayedFrames produces: the frames reached by whole steps, plus the last
    // one.
    const long long shown = n == 0 ? 0 : (n + t.frameStep - 1) / (t.frameStep + 1) + 1;
    t.estimatedSeconds = double(fields * shown) / refresh;
  }
  return t;
}

// Lists the frame numbers in playing order, always with both the first and the last frame. Six
// frames with a step of 1 give 0, 2, 4, 5 forwards and 5, 3, 1, 0 backwards.
std::vector<int> PlayedFrames(std::uint32_t frameCount, int frameStep, bool forward) {
  std::vector<int> frames;
  const int n = int(frameCount);
  if (n == 0) return frames;
  // A step past the last frame shows the first and the last only; clamping keeps k + 1 in range.
  const int k = std::clamp(frameStep, 0, n);
  int current = forward ? 0 : n - 1;
  const int step = forward ? k + 1 : -(k + 1);
  for (int remaining = n - 1; remaining >= 0;) {
    frames.push_back(current);
    if (remaining > 0) {
      remaining -= k + 1;
      // The full step would overshoot, so the end frame is shown instead. Setting remaining to 0
      // allows one more pass to store it, and that pass then ends the loop.
      if (remaining < 0) {
        current = forward ? n - 1 : 0;
        remaining = 0;
      } else {
        current += step;
      }
    } else {
      remaining = -1;
    }
  }
  return frames;
}

// The caller puts the size of its structure in info->size, and no more than that is written, so a
// caller with a shorter structure gets just the leading fields. A null pointer counts as success.
HRESULT CVideoFX::GetInfo(EffectInfo* info) const {
  if (!info) return 0;
  EffectInfo full{};
  full.size = sizeof(EffectInfo);
  full.frameCount = frameCount_;
  full.usesB = (sourceFlags_ & kUsesB) ? 1 : 0;
  full.usesA = (sourceFlags_ & kUsesA) ? 1 : 0;
  full.auxCount = auxCount_;
  full.idealSeconds = timing_.idealSeconds;
  full.estimatedSeconds = timing_.estimatedSeconds;
  full.sourceTableFlags = sourceTableFlags_;
  full.colourTableFlags = colourTableFlags_;
  full.noSourceTable = noSourceTable_;
  const std::uint32_t copied = std::min<std::uint32_t>(info->size, sizeof(EffectInfo));
  std::memcpy(info, &full, copied);
  // The copy has just overwritten size with the full structure's size; this replaces it with the
  // bytes really delivered, provided the field itself fitted.
  if (copied >= sizeof(std::uint32_t)) info->size = copied;
  return 0;
}

}  // namespace vireo
