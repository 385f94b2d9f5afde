// Effect images on untrusted bytes: the load-time check, and then, for images it lets through,
// every frame painted by the span renderers and the rectangle loops into 640x480 pictures.
// Under the sanitizers this shows that nothing the check accepts reaches outside them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/video_fx.h"
#include "spans/span_renderers.h"

namespace {

using namespace vireo;

// Receives the drawing steps of fx::WalkFrame and carries them out on plain memory. The
// destination and the four source pictures are separate heap blocks of exactly 640x480 pixels, so
// a step that runs past the end of one leaves its allocation, where a sanitizer can see it.
class MemoryPainter final : public fx::FrameVisitor {
 public:
  explicit MemoryPainter(int bytesPerPixel) : bpp_(bytesPerPixel) {
    destination_.assign(std::size_t(kPitch()) * 480, 0);
    for (auto& slot : slots_) slot.assign(std::size_t(kPitch()) * 480, 0x5A);
  }
  HRESULT BeginBlitList() override { return 0; }
  void SetHardwareCount(std::uint32_t) override {}
  HRESULT EndBlitList() override { return 0; }
  // For a colour fill the rectangle is the area painted. For a copy it is the area read from the
  // source, and e.x and e.y give the top left corner it lands on.
  HRESULT Blit(const fx::BlitEntry& e) override {
    const fx::Rect& r = e.rect;
    for (int y = 0; y < r.height(); ++y) {
      if (e.source.kind == fx::SourceKind::kColour) {
        std::memset(&destination_[std::size_t((r.top + y) * kPitch() + r.left * bpp_)], 0x11,
                    std::size_t(r.width() * bpp_));
      } else {
        std::memcpy(&destination_[std::size_t((e.y + y) * kPitch() + e.x * bpp_)],
                    &Slot(e.source)[std::size_t((r.top + y) * kPitch() + r.left * bpp_)], std::size_t(r.width() * bpp_));
      }
    }
    return 0;
  }
  // The renderer returns a pointer into the span program, and its distance from the program's
  // start goes back to the walker as the length.
  HRESULT Span(const fx::SpanJob& job, std::size_t& length) override {
    std::uint8_t* out = &destination_[std::size_t(job.y * kPitch() + job.x * bpp_)];
    const std::uint8_t* end = nullptr;
    if (job.source.kind == fx::SourceKind::kColour) {
      const SpanFillParams p{job.program.data(), out, kPitch(), 0x1234};
      end = bpp_ == 2 ? SpanFill16(p) : SpanFill8(p);
    } else {
      const SpanCopyParams p{job.program.data(), &Slot(job.source)[std::size_t(job.sourceY * kPitch() + job.sourceX * bpp_)],
                             out, kPitch(), kPitch()};
      end = bpp_ == 2 ? SpanCopy16(p) : SpanCopy8(p);
    }
    length = std::size_t(end - job.program.data());
    return 0;
  }

 private:
  // Bytes per row: 640 at 8 bits, 1280 at 16, so a picture takes 307,200 or 614,400 bytes.
  std::ptrdiff_t kPitch() const { return 640 * bpp_; }
  std::vector<std::uint8_t>& Slot(const fx::SourceRef& source) {
    // Sources A and B take slots 0 and 1, others 2 + aux. The remainder below keeps the index
    // inside the four slots: aux 1 gives slot 3, aux 2 wraps to slot 0.
    const int index = source.kind == fx::SourceKind::kA ? 0 : source.kind == fx::SourceKind::kB ? 1 : 2 + source.aux;
    return slots_[std::size_t(index) % slots_.size()];
  }
  int bpp_;
  std::vector<std::uint8_t> destination_;
  std::array<std::vector<std::uint8_t>, 4> slots_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  // The input's length picks the depth, so both renderer sets get used: 7 bytes run at 8 bits, 8
  // bytes at 16. The environment and the painter must be given the same depth.
  const int depth = size % 2 ? 8 : 16;
  EffectEnvironment env;
  env.mode = EmptyModeResult();
  env.mode.depth = std::uint16_t(depth);
  env.mode.modeBits = std::uint16_t(depth);
  env.mode.measuredRefresh = 60;
  env.audioBufferSeconds = 10;
  std::unique_ptr<CVideoFX> effect;
  if (CVideoFX::CreateFromMemory(env, image.data(), std::uint32_t(image.size()), effect) < 0) return 0;
  MemoryPainter painter(depth / 8);
  // The painter's own methods return 0, so a negative result comes from the walk and not from the
  // painting.
  for (std::uint32_t frame = 0; frame < effect->frameCount(); ++frame)
    if (fx::WalkFrame(effect->bytes(), effect->FrameOffset(int(frame)), effect->tables(), painter) < 0)
      __builtin_trap();  // the load-time check walked the same frame
  return 0;
}
