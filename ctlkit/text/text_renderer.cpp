// The text renderer object: its text, font, colour and opacity, the coverage mask it keeps, and
// blending that mask into bitmaps and onto device contexts. Its own lock is always taken before
// the font cache's or the render context's.
#include "ctlkit/text_renderer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "text/text_shared.h"

namespace ctlkit {
namespace {

// The colour and opacity as the bitmap library paints them: transparency in the top byte.
COLORREF PaintColour(COLORREF colour, unsigned alpha) { return (colour & 0xFFFFFF) | COLORREF(255 - alpha) << 24; }

}  // namespace

SIZE TargetSize(SIZE oversampled, int factor, SIZE* rounding) {
  const SIZE added{(factor - oversampled.cx % factor) % factor, (factor - oversampled.cy % factor) % factor};
  if (rounding != nullptr) *rounding = added;
  return SIZE{(oversampled.cx + added.cx) / factor, (oversampled.cy + added.cy) / factor};
}

// Until SetFont changes the size or style, the factor is the display's own: 8, or 1 below 8 bits
// per pixel.
NorvTextRenderer::NorvTextRenderer(IUnknown* outer, HRESULT* hr)
    : ComUtilsObject(outer, hr), factor_(text::Display().factor) {}

NorvTextRenderer::~NorvTextRenderer() = default;

// A failed allocation returns null and leaves hr untouched; the constructor reports through hr
// once there is an object.
ComUtilsObject* NorvTextRenderer::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) NorvTextRenderer(outer, hr);
}

// Loading builds the display traits and the filter tables up front, so that the first render
// doesn't pay for them. Unloading deletes the shared fonts, bitmap and device contexts, so no
// renderer may draw after it.
void NorvTextRenderer::ClassInit(BOOL init, const CLSID*) {
  if (init) {
    text::Display();
    text::Filter();
    return;
  }
  text::TheFontCache().Release();
  text::TheRenderContext().Release();
}

HRESULT NorvTextRenderer::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvTextRenderer) return ComUtilsGetInterface(static_cast<INorvTextRenderer*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

void NorvTextRenderer::DebugDescribe(ComUtilsOutputFunction output) {
  if (output == nullptr) return;
  std::lock_guard guard(lock_);
  const std::string line = "text: '" + (text_ ? *text_ : std::string("NULL")) + "', font: " +
                           (face_ ? *face_ : std::string("NULL")) + " " + std::to_string(size_);
  output(line.c_str());
}

// Callers hold lock_. The font belongs to the shared cache: select it, but never delete it.
HFONT NorvTextRenderer::Font() const {
  if (!face_) return nullptr;
  return text::TheFontCache().GetFont(face_->c_str(), OversampledHeight(), style_);
}

HRESULT NorvTextRenderer::SetText(const char* text) {
  if (text == nullptr) return E_INVALIDARG;
  std::lock_guard guard(lock_);
  // Setting the same text again keeps the mask, so a host may repeat the call without causing a
  // new render.
  if (text_ && *text_ == text) return S_OK;
  mask_.reset();
  text_ = text;
  return S_OK;
}

HRESULT NorvTextRenderer::SetFont(const char* face, long size, long style) {
  std::lock_guard guard(lock_);
  // A null face is kept as an empty one, which the font cache refuses; Render then answers
  // E_PENDING.
  const std::string wanted = face != nullptr ? face : "";
  if (!face_ || *face_ != wanted) {
    mask_.reset();
    face_ = wanted;
  }
  if (size != size_ || style != style_) {
    mask_.reset();
    size_ = size;
    style_ = style;
    // Hard edges need no oversampling: at factor 1 each buffer sample becomes one mask pixel,
    // either 0 or 255.
    factor_ = (style & kTextHardEdges) != 0 ? 1 : text::Display().factor;
  }
  return S_OK;
}

// Render calls this with lock_ already held, so the lock must allow the same thread to take it
// again.
HRESULT NorvTextRenderer::GetSize(SIZE* out) {
  if (out == nullptr) return E_POINTER;
  std::lock_guard guard(lock_);
  *out = SIZE{0, 0};
  if (!text_ || text_->empty() || !face_) return E_FAIL;
  SIZE extent{};
  if (!text::TheFontCache().MeasureWithFont(face_->c_str(), OversampledHeight(), style_, text_->c_str(),
                                            long(text_->size()), &extent)) {
    return E_FAIL;
  }
  oversampled_ = extent;
  *out = TargetSize(extent, factor_, &rounding_);
  oversampled_.cx += rounding_.cx;
  oversampled_.cy += rounding_.cy;
  return S_OK;
}

HRESULT NorvTextRenderer::MeasureText(long start, long count, SIZE* out) {
  if (out == nullptr) return E_POINTER;
  *out = SIZE{0, 0};
  if (count < 0) return S_OK;
  std::lock_guard guard(lock_);
  if (!text_ || !face_) return E_FAIL;
  // Only characters of the kept text are measured.
  const long length = long(text_->size());
  // With five characters kept, start 3 and count 10 measure the last two; a start past the end
  // measures none. The result is divided rounding down, so 83 samples give 10 pixels here but 11
  // from GetSize.
  const long first = std::clamp(start, 0L, length);
  const long taken = std::min(count, length - first);
  SIZE extent{};
  if (!text::TheFontCache().MeasureWithFont(face_->c_str(), OversampledHeight(), style_, text_->c_str() + first,
                                            taken, &extent)) {
    return E_FAIL;
  }
  *out = SIZE{extent.cx / factor_, extent.cy / factor_};
  return S_OK;
}

HRESULT NorvTextRenderer::Render() {
  std::lock_guard guard(lock_);
  HFONT font = Font();
  // E_PENDING means that text or font is still to be set. Empty text passes this test and fails in
  // GetSize with E_FAIL.
  if (!text_ || font == nullptr) return E_PENDING;
  SIZE size{};
  if (FAILED(GetSize(&size))) return E_FAIL;
  const LONG width = std::max<LONG>(size.cx, 1), height = std::max<LONG>(size.cy, 1);
  // A mask of the right size is reused without clearing, because RenderMask writes each of its
  // pixels.
  if (!mask_ || mask_->GetWidth() != width || mask_->GetHeight() != height) {
    auto mask = std::make_unique<Dib>();
    if (!mask->Create(int(width), int(height), 8)) return E_OUTOFMEMORY;
    mask_ = std::move(mask);
  }
  const HRESULT hr = text::TheRenderContext().RenderMask(font, *text_, factor_, *mask_);
  // A half-made mask is never blended.
  if (FAILED(hr)) mask_.reset();
  return hr;
}

HRESULT NorvTextRenderer::SetColor(COLORREF colour) {
  std::lock_guard guard(lock_);
  // Colour and opacity are applied when blending, so changing them keeps the mask. The top byte is
  // cleared because PaintColour puts the transparency there.
  colour_ = colour & 0xFFFFFF;
  return S_OK;
}

HRESULT NorvTextRenderer::SetAlpha(unsigned long alpha) {
  std::lock_guard guard(lock_);
  alpha_ = unsigned(std::min(alpha, 255UL));
  return S_OK;
}

HRESULT NorvTextRenderer::DrawToDib(BITMAPINFO* info, void* bits, long x, long y) {
  std::lock_guard guard(lock_);
  // Full transparency succeeds before the arguments are looked at, even with null bits.
  if (alpha_ == 0) return S_OK;
  if (info == nullptr || bits == nullptr) return E_INVALIDARG;
  if (!text_) return E_FAIL;
  // The setters only drop the mask; the first draw after a change makes it again.
  if (!mask_) {
    const HRESULT hr = Render();
    if (FAILED(hr)) return hr;
  }
  Dib target(info, bits);
  target.ColourThroughMask(int(x), int(y), mask_.get(), PaintColour(colour_, alpha_));
  return S_OK;
}

HRESULT NorvTextRenderer::DrawToDC(HDC dc, long x, long y) {
  std::lock_guard guard(lock_);
  if (alpha_ == 0) return S_OK;
  HFONT font = Font();
  if (!text_ || font == nullptr) return E_FAIL;
  if (text::Display().low_colour) {
    // Too few colours to blend: plain text, and nothing when it would be mostly transparent.
    if (alpha_ <= 128) return S_OK;
    // The device context is the caller's, so its colour, mode and font are put back; the cached
    // font must not stay selected, since Release deletes it. Low colour comes with factor 1, so
    // the font can be written directly, without reduction.
    const COLORREF previousColour = SetTextColor(dc, colour_);
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ previousFont = SelectObject(dc, font);
    TextOutA(dc, int(x), int(y), text_->c_str(), int(text_->size()));
    SelectObject(dc, previousFont);
    SetBkMode(dc, previousMode);
    SetTextColor(dc, previousColour);
    return S_OK;
  }
  if (!mask_) {
    const HRESULT hr = Render();
    if (FAILED(hr)) return hr;
  }
  const int width = int(mask_->GetWidth()), height = int(mask_->GetHeight());
  // The pixels under the text are copied out, blended and written back. If the copy or the blend
  // fails, the device context keeps what it showed.
  Dib area;
  area.GetFromDC(dc, int(x), int(y), width, height);
  if (area.IsEmpty() || area.ColourThroughMask(0, 0, mask_.get(), PaintColour(colour_, alpha_)) != 0) return E_FAIL;
  area.PutToDC(dc, int(x), int(y), 0, 0, width, height);
  return S_OK;
}

HRESULT NorvTextRenderer::FreeRender() {
  std::lock_guard guard(lock_);
  mask_.reset();
  return S_OK;
}

HRESULT NorvTextRenderer::GetText(long* length, char* buffer, long size) {
  std::lock_guard guard(lock_);
  // The length counts the terminator and is set even when the call fails, so a caller can ask for
  // it with size 0. Eleven characters report 12 and need a size of at least 12.
  if (length != nullptr) *length = text_ ? long(text_->size() + 1) : 0;
  if (!text_ || long(text_->size()) >= size) return E_FAIL;
  if (buffer == nullptr) return E_INVALIDARG;
  std::memcpy(buffer, text_->c_str(), text_->size() + 1);
  return S_OK;
}

}  // namespace ctlkit
