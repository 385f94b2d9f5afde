#pragma once
// An effect: a precomputed transition between two full-screen pictures, played frame by frame
// in step with the display's vertical blank. The image is checked whole when it is loaded
// (effect_validator.h); only then do its frames reach the painting code, which trusts it.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "effects/effect_environment.h"
#include "effects/effect_frame_walker.h"
#include "effects/memory_block.h"
#include "vireo/effect_info.h"
#include "vireo/rjv_container.h"

namespace vireo {

struct EffectTimingRecord {
  std::uint32_t valid = 0;
  // start, locked, blitsSent, blitsFinished, cpuFinished, beforeFlip, flipSent, flipFinished,
  // nextField
  std::array<std::uint64_t, 9> stamps{};
};
enum TimingStamp { kStart, kLocked, kBlitsSent, kBlitsFinished, kCpuFinished, kBeforeFlip, kFlipSent,
                   kFlipFinished, kNextField };

// Source flags.
inline constexpr std::uint32_t kUsesA = 1;
inline constexpr std::uint32_t kUsesB = 2;
inline constexpr std::uint32_t kUsesAux = 4;
inline constexpr std::uint32_t kUsesColourKind1 = 8;

// The timing an effect is played with, worked out at load.
struct EffectTiming {
  int fieldsPerFrame = 1;   // F
  int skipFields = 0;       // S: extra fields each flip waits
  int frameStep = 0;        // K: frames skipped between two shown
  double idealSeconds = 0;
  double estimatedSeconds = 0;
};
// F, S and K from the mode's measurements, the environment's options and the frame count.
EffectTiming ComputeEffectTiming(const ModeResult& mode, int minSkipFlipFields, int minSkipEffectsFields,
                                 double audioBufferSeconds, std::uint32_t frameCount);
// The frames a play shows, in order: the first and last of the direction and every
// (K + 1)-th between them.
std::vector<int> PlayedFrames(std::uint32_t frameCount, int frameStep, bool forward);

class CVideoFX : public CMemoryBlock {
 public:
  ~CVideoFX() override;

  static HRESULT CreateFromMemory(const EffectEnvironment& environment, void* data, std::uint32_t size,
                                  std::unique_ptr<CVideoFX>& out);
  // A ".rjv" path is a container holding the stream "VideoFX.nfx"; the open container is handed
  // to the caller (for the effect's aux pictures), who closes it.
  static HRESULT CreateFromFile(const EffectEnvironment& environment, const char* path,
                                std::unique_ptr<CVideoFX>& out, std::unique_ptr<RjvContainer>* container);

  HRESULT GetInfo(EffectInfo* info) const;
  HRESULT Play(std::span<IDirectDrawSurface* const> auxSurfaces, IDirectDrawSurface* surfaceB, bool playForward);
  HRESULT StepBegin(std::span<IDirectDrawSurface* const> auxSurfaces, IDirectDrawSurface* surfaceB);
  HRESULT StepFrame(int frame, double* renderFields);
  HRESULT StepEnd();

  // Fills the slots and sets the direction (also used by the effect driver to paint one frame).
  HRESULT PrepareSources(std::span<IDirectDrawSurface* const> auxSurfaces, IDirectDrawSurface* surfaceB,
                         bool playForward);
  // Paints the current frame into the back buffer.
  HRESULT RenderFrame();
  void SetCurrentFrame(int frame) { currentFrame_ = frame; }
  void ReleaseScreenCopy();

  std::uint32_t frameCount() const { return frameCount_; }
  std::uint32_t sourceFlags() const { return sourceFlags_; }
  int auxCount() const { return auxCount_; }
  const EffectTiming& timing() const { return timing_; }
  int slotA() const { return slotA_; }
  int slotB() const { return slotB_; }
  int filledSlots() const { return slotCount_; }
  std::uint16_t directionWord() const { return directionWord_; }
  std::uint32_t convertedColour(std::size_t index) const { return converted_[index]; }
  double lastRenderFields() const { return renderFields_; }
  const fx::SourceTables& tables() const { return tables_; }
  // Offset of frame `frame` (0 .. frame count - 1) in the image.
  std::uint32_t FrameOffset(int frame) const {
    return fx::LoadU32(data() + frameTableOffset_ + 4 * std::size_t(frame));
  }

 private:
  struct Slot {
    const std::uint8_t* memory = nullptr;
    std::ptrdiff_t pitch = 0;
  };
  class Painter;

  CVideoFX() = default;
  HRESULT Parse(const EffectEnvironment& environment);
  HRESULT WalkHeader();
  void ConvertColors();
  void AnalyseSources();
  int SlotOf(const fx::SourceRef& source) const;
  HRESULT AddSlot(IDirectDrawSurface* picture);
  void Stamp(int which);
  HRESULT FlipFrame(bool withWait);
  void PrintTimingColumn(const char* name, int n, int base) const;
  void PrintTimingTable() const;

  EffectEnvironment environment_{};
  std::uint32_t frameCount_ = 0;
  std::uint16_t sourceTableFlag_ = 0;
  std::uint32_t frameTableOffset_ = 0;
  std::uint32_t frameTableEntries_ = 0;
  int currentFrame_ = 0;
  int auxCount_ = 0;
  std::uint32_t sourceFlags_ = 0;
  std::uint32_t sourceTableFlags_ = 0;
  std::uint32_t colourTableFlags_ = 0;
  std::uint32_t noSourceTable_ = 0;
  int slotA_ = 0;
  int slotB_ = 0;
  // The run-time words live here, never in the image, which may be the caller's memory.
  std::uint16_t runWord0C_ = 0;
  std::uint16_t directionWord_ = 0;
  std::uint16_t runWord0E_ = 30;
  EffectTiming timing_{};
  std::array<Slot, fx::kMaxSlots> slots_{};
  int slotCount_ = 0;
  IDirectDrawSurface* screenCopy_ = nullptr;
  double renderFields_ = 0;
  std::uint64_t lastFlip_ = 0;
  std::vector<EffectTimingRecord> timingRecords_;
  EffectTimingRecord* currentRecord_ = nullptr;
  fx::SourceTables tables_{};
  std::array<std::uint32_t, fx::kColourTableSize> converted_{};
  bool prioritySet_ = false;
};

}  // namespace vireo
