/*
 * Walks the frames of an effect image before it is played and stops at the first fault.
 * ValidateFrames proves that the frame table lies inside the image, then passes each frame's
 * offset to WalkFrame, which calls back into Checker for the items it meets. Checker keeps nothing
 * but the aux count, so one instance serves all frames.
 */
#include "effects/effect_validator.h"

#include "base/diagnostics.h"
#include "spans/span_validator.h"
#include "vireo/vireo_codes.h"

namespace vireo::fx {
namespace {

constexpr const char* kModule = "CVideoFX";

class Checker final : public FrameVisitor {
 public:
  explicit Checker(int auxCount) : auxCount_(auxCount) {}

  HRESULT BeginBlitList() override { return 0; }
  void SetHardwareCount(std::uint32_t) override {}
  HRESULT EndBlitList() override { return 0; }

  HRESULT Blit(const BlitEntry& e) override {
    if (!SourceExists(e.source)) return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
    const Rect& r = e.rect;
    // The right and bottom edges may equal the screen size, and an empty rectangle passes.
    if (r.left > r.right || r.top > r.bottom || r.right > kScreenWidth || r.bottom > kScreenHeight)
      return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
    // A colour has no picture to read from, so only the other kinds need the area at x, y to fit
    // as well.
    if (e.source.kind != SourceKind::kColour &&
        (e.x + r.width() > kScreenWidth || e.y + r.height() > kScreenHeight))
      return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
    return 0;
  }

  HRESULT Span(const SpanJob& job, std::size_t& length) override {
    if (!SourceExists(job.source)) return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
    const SpanArea destination{job.x, job.y, kScreenWidth, kScreenHeight};
    const SpanArea source{job.sourceX, job.sourceY, kScreenWidth, kScreenHeight};
    const bool copy = job.source.kind != SourceKind::kColour;
    const SpanCheck check = CheckSpanProgram(job.program, destination, copy ? &source : nullptr);
    if (!check.ok) return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
    length = check.length;
    return 0;
  }

 private:
  // Aux sources are numbered from 0; one the effect does not count would fall on another slot.
  bool SourceExists(const SourceRef& source) const {
    if (source.kind == SourceKind::kInvalid) return false;
    return source.kind != SourceKind::kAux || source.aux < auxCount_;
  }
  int auxCount_;
};

}  // namespace

HRESULT ValidateFrames(std::span<const std::uint8_t> image, std::uint32_t frameCount, std::uint32_t tableOffset,
                       std::uint32_t tableEntries, const SourceTables& tables, int auxCount) {
  if (frameCount == 0) return 0;
  // The offset is tested first so that the subtraction cannot wrap. With 100 bytes and a table at
  // 90, (100 - 90) / 4 leaves room for 2 entries, so 3 frames are refused.
  if (tableEntries < frameCount || tableOffset > image.size() || (image.size() - tableOffset) / 4 < frameCount)
    return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
  Checker checker(auxCount);
  for (std::uint32_t frame = 0; frame < frameCount; ++frame) {
    const std::uint32_t offset = LoadU32(&image[tableOffset + 4 * std::size_t(frame)]);
    if (HRESULT hr = WalkFrame(image, offset, tables, checker); hr < 0) return hr;
  }
  return 0;
}

}  // namespace vireo::fx
