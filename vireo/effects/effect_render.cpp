// Painting one frame into the back buffer: the blits the display hardware does well go first and
// run while the processor waits once; the processor paints the rest, rectangles by row loops and
// span jobs through the span renderers. The image was checked at load, so nothing here checks a
// rectangle or a span again.
#include <algorithm>
#include <cstring>

#include "base/diagnostics.h"
#include "display/surface_calls.h"
#include "effects/direct_draw_calls.h"
#include "effects/video_fx.h"
#include "norv/clock.h"
#include "spans/span_renderers.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

// Paints the current frame into the back buffer. RenderFrame finds the frame's data through the
// frame table and lets fx::WalkFrame call a Painter for each blit and span job. The Painter
// switches the back buffer between two states: unlocked for hardware blits, and locked with no
// blits outstanding for processor writes. Sources resolve through SlotOf to a work surface filled
// by PrepareSources, or else to a colour converted at load. PrepareSources must therefore have run
// before any frame is painted.
constexpr const char* kModule = "CVideoFX";

// Width is in pixels and the pitches in bytes. Rows are copied one at a time because the two
// surfaces may have different pitches.
void CopyRect(const std::uint8_t* source, std::ptrdiff_t sourcePitch, std::uint8_t* destination,
              std::ptrdiff_t destinationPitch, int width, int height, int bytesPerPixel) {
  if (width <= 0 || height <= 0 || (bytesPerPixel != 1 && bytesPerPixel != 2)) return;
  for (int row = 0; row < height; ++row)
    std::memcpy(destination + row * destinationPitch, source + row * sourcePitch, std::size_t(width) * bytesPerPixel);
}

// The low byte of pixel is used at one byte per pixel and the low 16 bits at two; other sizes
// write nothing.
void FillRect(std::uint8_t* destination, std::ptrdiff_t pitch, int width, int height, int bytesPerPixel,
              std::uint32_t pixel) {
  if (width <= 0 || height <= 0) return;
  for (int row = 0; row < height; ++row) {
    std::uint8_t* out = destination + row * pitch;
    if (bytesPerPixel == 1) std::memset(out, int(pixel & 0xFF), std::size_t(width));
    else if (bytesPerPixel == 2) std::fill_n(reinterpret_cast<std::uint16_t*>(out), width, std::uint16_t(pixel));
  }
}

}  // namespace

// Lives for one frame. memory_ is non-null exactly while this object holds the back buffer locked,
// and each method relies on that to decide whether to lock or unlock. The destructor covers exits
// on which nobody called Unlock.
class CVideoFX::Painter final : public fx::FrameVisitor {
 public:
  Painter(CVideoFX& effect, int bytesPerPixel) : fx_(effect), bytesPerPixel_(bytesPerPixel) {}
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  ~Painter() override { Unlock(); }

  // Each list starts with a hardware count of 0, so a list that sets no count is painted wholly by
  // the processor.
  HRESULT BeginBlitList() override {
    hardwareCount_ = 0;
    counter_ = 0;
    return 0;
  }
  void SetHardwareCount(std::uint32_t count) override { hardwareCount_ = count; }
  HRESULT EndBlitList() override { return 0; }

  HRESULT Blit(const fx::BlitEntry& e) override {
    // Counts from 1. With a hardware count of 3, entries 1 to 3 go to the blitter, the third also
    // waits for all of them, and entry 4 is the first for the processor.
    ++counter_;
    const int slot = fx_.SlotOf(e.source);
    const fx::Rect& r = e.rect;
    if (counter_ <= hardwareCount_) {
      // DirectDraw cannot blit to a surface that is locked, and an earlier processor entry or span
      // may have left the back buffer locked.
      if (HRESULT hr = Unlock(); hr < 0) return hr;
      HRESULT hr = 0;
      IDirectDrawSurface* back = fx_.environment_.backBuffer;
      if (r.width() <= 0 || r.height() <= 0) {
        // Nothing to paint, and the blitter refuses empty rectangles.
      } else if (slot >= 0) {
        RECT source{r.left, r.top, r.right, r.bottom};
        hr = SafeBltFast(back, DWORD(e.x), DWORD(e.y), fx_.environment_.workSurfaces[std::size_t(slot)], &source, DDBLTFAST_WAIT);
      } else {
        RECT area{r.left, r.top, r.right, r.bottom};
        // A colour entry fills its own rectangle; e.x and e.y matter only for pictures, where they
        // are the destination.
        hr = SafeColourFill(back, area, fx_.converted_[e.source.colourIndex]);
      }
      if (hr < 0) return Report(hr, kModule, __LINE__);
      blitsOutstanding_ = true;
      // An empty rectangle reaches this point too, so the wait still happens when the last
      // hardware entry has nothing to paint.
      if (counter_ == hardwareCount_) return WaitForBlits();
      return 0;
    }
    if (HRESULT hr = PrepareCpu(); hr < 0) return hr;
    if (slot >= 0) {
      const Slot& s = fx_.slots_[std::size_t(slot)];
      CopyRect(s.memory + r.top * s.pitch + r.left * bytesPerPixel_, s.pitch,
               memory_ + e.y * pitch_ + e.x * bytesPerPixel_, pitch_, r.width(), r.height(), bytesPerPixel_);
    } else {
      // A colour fills the entry's rectangle, as the hardware fill does.
      FillRect(memory_ + r.top * pitch_ + r.left * bytesPerPixel_, pitch_, r.width(), r.height(), bytesPerPixel_,
               fx_.converted_[e.source.colourIndex]);
    }
    return 0;
  }

  // Runs one span program, copying from a picture or filling with a colour. The renderers return
  // the position where they stopped in the program, and the difference from its start tells the
  // walker how many bytes the job took.
  HRESULT Span(const fx::SpanJob& job, std::size_t& length) override {
    if (HRESULT hr = PrepareCpu(); hr < 0) return hr;
    const int slot = fx_.SlotOf(job.source);
    std::uint8_t* destination = memory_ + job.y * pitch_ + job.x * bytesPerPixel_;
    const std::uint8_t* end = job.program.data();
    if (slot >= 0) {
      const Slot& s = fx_.slots_[std::size_t(slot)];
      const SpanCopyParams params{job.program.data(), s.memory + job.sourceY * s.pitch + job.sourceX * bytesPerPixel_,
                                  destination, s.pitch, pitch_};
      end = bytesPerPixel_ == 2 ? SpanCopy16(params) : SpanCopy8(params);
    } else {
      const SpanFillParams params{job.program.data(), destination, pitch_, fx_.converted_[job.source.colourIndex]};
      end = bytesPerPixel_ == 2 ? SpanFill16(params) : SpanFill8(params);
    }
    length = std::size_t(end - job.program.data());
    return 0;
  }

  HRESULT Unlock() {
    if (!memory_) return 0;
    // Cleared before the call, so a failed unlock is not tried again by the destructor.
    memory_ = nullptr;
    return SafeUnlock(fx_.environment_.backBuffer, nullptr);
  }

 private:
  // Processor writes follow the end of the hardware blits, and go to the locked back buffer.
  HRESULT PrepareCpu() {
    // Needed when a list ends before reaching its hardware count, since the wait in Blit is then
    // never triggered.
    if (blitsOutstanding_)
      if (HRESULT hr = WaitForBlits(); hr < 0) return hr;
    if (memory_) return 0;
    SurfaceMemory locked;
    if (HRESULT hr = LockSurface(fx_.environment_.backBuffer, locked); hr < 0) return Report(hr, kModule, __LINE__);
    memory_ = locked.memory;
    pitch_ = locked.pitch;
    return 0;
  }

  HRESULT WaitForBlits() {
    fx_.Stamp(kBlitsSent);
    blitsOutstanding_ = false;
    if (HRESULT hr = dd::WaitForBlits(fx_.environment_.backBuffer); hr < 0) return Report(hr, kModule, __LINE__);
    fx_.Stamp(kBlitsFinished);
    return 0;
  }

  CVideoFX& fx_;
  int bytesPerPixel_;
  std::uint32_t hardwareCount_ = 0;
  std::uint32_t counter_ = 0;
  bool blitsOutstanding_ = false;
  std::uint8_t* memory_ = nullptr;
  std::ptrdiff_t pitch_ = 0;
};

// Does nothing without a current record, so the painting code can stamp freely while timing is off
// or frames are being stepped.
void CVideoFX::Stamp(int which) {
  if (currentRecord_) currentRecord_->stamps[std::size_t(which)] = norv::clock::read_cycle_counter();
}

// Gives the work surface number for a picture and -1 for a colour, which callers then take from
// converted_. An aux number is its slot number because PrepareSources puts those pictures first.
int CVideoFX::SlotOf(const fx::SourceRef& source) const {
  switch (source.kind) {
    case fx::SourceKind::kA: return slotA_;
    case fx::SourceKind::kB: return slotB_;
    case fx::SourceKind::kAux: return source.aux;
    default: return -1;
  }
}

HRESULT CVideoFX::RenderFrame() {
  const std::uint64_t start = norv::clock::read_cycle_counter();
  // Presets the painting stages, since a frame without hardware blits never stamps theirs; they
  // would otherwise keep values from an earlier play.
  if (currentRecord_)
    for (int s = kStart; s <= kCpuFinished; ++s) currentRecord_->stamps[std::size_t(s)] = start;
  renderFields_ = 0;
  // Must come before the range check: an effect without frames has no valid currentFrame_, yet
  // rendering it counts as success.
  if (frameCount_ == 0) return 0;
  if (currentFrame_ < 0 || std::uint32_t(currentFrame_) >= frameCount_) return Report(E_INVALIDARG, kModule, __LINE__);
  const int bytesPerPixel = environment_.mode.modeBits / 8;
  if (bytesPerPixel != 1 && bytesPerPixel != 2) return Report(VIREO_E_PLAY_DEPTH, kModule, __LINE__);
  // Learn that the back buffer can be locked before anything is painted.
  SurfaceMemory probe;
  if (HRESULT hr = LockSurface(environment_.backBuffer, probe); hr < 0) return Report(hr, kModule, __LINE__);
  if (HRESULT hr = SafeUnlock(environment_.backBuffer, nullptr); hr < 0) return Report(hr, kModule, __LINE__);
  Stamp(kLocked);

  // Each table entry is a four-byte offset into the image, so frame 3 is read 12 bytes into the
  // table.
  const std::uint32_t offset = fx::LoadU32(data() + frameTableOffset_ + 4 * std::size_t(currentFrame_));
  HRESULT result = 0;
  {
    Painter painter(*this, bytesPerPixel);
    result = fx::WalkFrame(bytes(), offset, tables_, painter);
    // Unlocks explicitly because the destructor would lose the result. An error from the walk came
    // first and is kept in preference to an unlock error.
    if (HRESULT hr = painter.Unlock(); result >= 0 && hr < 0) result = Report(hr, kModule, __LINE__);
  }
  const double ticksPerField = environment_.mode.cyclesPerField;
  // Painting time in fields, measured after the unlock and including the probe lock. It stays 0
  // when the field length is unknown.
  if (ticksPerField > 0) renderFields_ = double(norv::clock::read_cycle_counter() - start) / ticksPerField;
  Stamp(kCpuFinished);
  return result;
}

}  // namespace vireo
