/*
 * Places, draws and prints the parts of one line of a page: at most one picture slice and a row of
 * text runs. Adding a run moves the line's position to the right, and linked runs and pictures
 * also get an anchor for clicks. Draw copies pixels into the page's Dib, with text coming from
 * masks rendered when first needed. Print goes to a device context instead, scales page
 * coordinates to device pixels and writes the text with a GDI font.
 */
#include "display/layout_line.h"

#include <algorithm>
#include <cmath>

#include "display/print_font.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/gdi_text.h"

namespace help {

namespace {

// The font a run is printed with: "Arial", 20 units high and wide before the printer's scale.
constexpr float kPrintFontUnits = 20.0f;

// A page coordinate in device pixels.
int ScaledEdge(long at, float scale) { return static_cast<int>(std::lround(static_cast<float>(at) * scale)); }

// Width and height follow their own scale: with scaleY 2.5 the height asked for is 50. A run's own
// face and size play no part on paper, only its style. The caller deletes the font.
HFONT PrintFont(HDC dc, long style, float scaleX, float scaleY) {
  return FontForDC(dc, "Arial", kPrintFontUnits * scaleY, kPrintFontUnits * scaleX, style);
}

// The border round a linked picture, in pixels on each side.
constexpr long kBorderMargin = 3;

}  // namespace

SIZE CPictureFrame::Place(long width, long height, long hspace, long vspace, long lineY, long leftMargin,
                          long rightMargin, bool bordered) {
  frame = {static_cast<LONG>(leftMargin), static_cast<LONG>(lineY), static_cast<LONG>(leftMargin + width + hspace),
           static_cast<LONG>(lineY + height + 2 * vspace)};
  long bevelWidth = width;
  long bevelHeight = height;
  marginX = marginY = 0;
  if (bordered) {
    marginX = marginY = kBorderMargin;
    bevelWidth += 2 * kBorderMargin;
    bevelHeight += 2 * kBorderMargin;
  }
  // With a right margin of 90 that frame ends at 90 and the bevel becomes 82 wide; the height
  // stays as it was.
  if (frame.right > rightMargin) {
    frame.right = static_cast<LONG>(rightMargin);
    bevelWidth = rightMargin - leftMargin;
  }
  return SIZE{static_cast<LONG>(bevelWidth), static_cast<LONG>(bevelHeight)};
}

// The slice's first row lands at rect.bottom, here and in Print alike; rect.top only selects the
// row of the bevel image to start from.
void CPictureSlice::Draw(long scrollX, long topY, Dib& page) const {
  if (frame == nullptr || frame->bevel == nullptr || rect.right < scrollX) return;
  page.CopyFrom(*frame->bevel, static_cast<int>(rect.left - scrollX), static_cast<int>(rect.bottom - topY), 0,
                static_cast<int>(rect.top - frame->frame.top), static_cast<int>(rect.right - rect.left),
                static_cast<int>(rect.bottom - rect.top));
}

HRESULT CPictureSlice::Print(long originX, long originY, long offsetX, long offsetY, HDC dc, float scaleX,
                             float scaleY) const {
  if (frame == nullptr || frame->bevel == nullptr || frame->bevel->GetHBITMAP() == nullptr) return E_FAIL;
  const Dib& bevel = *frame->bevel;
  const int sourceY = static_cast<int>(rect.top - frame->frame.top);
  // The band, clipped to the bevel image.
  const int width = std::min<int>(static_cast<int>(rect.right - rect.left), static_cast<int>(bevel.GetWidth()));
  // A 20-row slice that starts at row 40 of a 50-row bevel prints 10 rows.
  const int height = std::min<int>(static_cast<int>(rect.bottom - rect.top), bevel.Rows() - sourceY);
  // A slice wholly outside the image has nothing to print, which counts as success.
  if (width <= 0 || height <= 0) return S_OK;
  // Both edges are scaled, not the start and the size: the slices of a picture then meet on
  // paper without a row of paper showing between them.
  const long left = rect.left + offsetX - originX;
  const long top = rect.bottom + offsetY - originY;
  const int deviceLeft = ScaledEdge(left, scaleX);
  const int deviceTop = ScaledEdge(top, scaleY);
  // At scale 1.5 a slice from 3 to 8 covers 5 to 12, and the next one starts at exactly 12.
  const int deviceWidth = ScaledEdge(left + width, scaleX) - deviceLeft;
  const int deviceHeight = ScaledEdge(top + height, scaleY) - deviceTop;
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return E_FAIL;
  const HGDIOBJ previous = SelectObject(memory, bevel.GetHBITMAP());
  const BOOL copied =
      StretchBlt(dc, deviceLeft, deviceTop, deviceWidth, deviceHeight, memory, 0, sourceY, width, height, SRCCOPY);
  // The bitmap belongs to the bevel and must be out of the memory DC before that is deleted.
  SelectObject(memory, previous);
  DeleteDC(memory);
  return copied ? S_OK : E_FAIL;
}

CTextRunItem::CTextRunItem(ctlkit::ComRef<INorvTextRenderer> renderer, std::string_view text, SIZE size,
                           const HelpFontRecord& font, POINT at)
    : renderer_(std::move(renderer)),
      size_(size),
      rect_{at.x, at.y, at.x + size.cx, at.y},
      style_(font.style),
      colour_(font.colour) {
  if (!renderer_) return;
  // A string_view need not end in a terminator, but SetText is handed a plain C string.
  const std::string copy(text);
  renderer_->SetFont(font.face.c_str(), font.size, font.style);
  renderer_->SetColor(font.colour);
  renderer_->SetAlpha(font.alpha);
  hasText_ = SUCCEEDED(renderer_->SetText(copy.c_str()));
}

// Asks twice: the first call, without a buffer, only fetches the length, and the second fills a
// buffer with one byte more for the terminator.
std::string CTextRunItem::Text() const {
  if (!renderer_) return "";
  long length = 0;
  renderer_->GetText(&length, nullptr, 0);
  if (length <= 0) return "";
  std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
  if (FAILED(renderer_->GetText(&length, text.data(), static_cast<long>(text.size())))) return "";
  return text.data();
}

void CTextRunItem::Draw(long scrollX, long topY, Dib& page) const {
  if (!hasText_ || rect_.right < scrollX) return;
  // Rendered once, at the first Draw that gets past the scroll check. A failure is remembered too,
  // so a run that cannot be rendered is not tried again at each repaint.
  if (mask_ == Mask::kNotYet) mask_ = SUCCEEDED(renderer_->Render()) ? Mask::kReady : Mask::kFailed;
  if (mask_ != Mask::kReady) return;
  renderer_->DrawToDib(page.GetInfo(), page.GetBits(), rect_.left - scrollX, rect_.top - topY);
}

HRESULT CTextRunItem::Print(long originX, long originY, long offsetX, long offsetY, HDC dc, float scaleX,
                            float scaleY) const {
  // A run that ends left of the printed area is skipped as a success.
  if (rect_.right < originX) return S_OK;
  if (!renderer_) return E_FAIL;
  long length = 0;
  if (FAILED(renderer_->GetText(&length, printBuffer_.data(), static_cast<long>(printBuffer_.size())))) {
    // The renderer said how much room its text needs: the buffer grows to that once.
    if (length <= 0) return E_FAIL;
    printBuffer_.assign(static_cast<std::size_t>(length) + 1, '\0');
    if (FAILED(renderer_->GetText(&length, printBuffer_.data(), static_cast<long>(printBuffer_.size())))) return E_FAIL;
  }
  const int count = static_cast<int>(std::min<std::size_t>(std::char_traits<char>::length(printBuffer_.data()),
                                                           printBuffer_.size()));
  HFONT font = PrintFont(dc, style_, scaleX, scaleY);
  if (font == nullptr) return E_FAIL;
  const HGDIOBJ previous = SelectObject(dc, font);
  // Keeps the text's background from painting over what is already on the paper, such as the
  // line's picture.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour_);
  TextOutA(dc, static_cast<int>(static_cast<float>(rect_.left + offsetX - originX) * scaleX),
           static_cast<int>(static_cast<float>(rect_.top + offsetY - originY) * scaleY), printBuffer_.data(), count);
  // The font has to be deselected before it is deleted, as GDI does not delete an object still
  // selected into a DC.
  SelectObject(dc, previous);
  DeleteObject(font);
  return S_OK;
}

// The list is made for the first link on the line; the directory and panel given then stay in use,
// and those of later calls are ignored.
CAnchorList& CLayoutLine::AnchorsFor(HelpLinkHost* directory, HWND panel) {
  if (!anchors_) anchors_.emplace(directory, panel);
  return *anchors_;
}

HRESULT CLayoutLine::AddTextRun(IClassFactory* renderers, std::string_view text, SIZE size,
                                const HelpFontRecord& font, const HtmlElement* element, HelpLinkHost* directory,
                                HWND panel) {
  ctlkit::ComRef<INorvTextRenderer> renderer;
  // The renderer is obtained before anything changes, so a failure leaves runs, anchors and
  // position as they were.
  if (renderers == nullptr || FAILED(renderers->CreateInstance(nullptr, IID_INorvTextRenderer, renderer.put_void())) ||
      !renderer) {
    return E_FAIL;
  }
  runs_.emplace_back(std::move(renderer), text, size, font, position_);
  // A picon link on text gets no anchor; only pictures can carry one.
  if (element != nullptr &&
      (element->link == kLinkHref || element->link == kLinkView || element->link == kLinkProgram)) {
    AnchorsFor(directory, panel)
        .Add({position_.x, position_.y, position_.x + size.cx, position_.y + size.cy}, AnchorKindFor(element->link),
             element);
  }
  // The next run starts where this one ends: from x = 10, a run 50 wide moves the position to 60.
  position_.x += size.cx;
  return S_OK;
}

// Keeps the pointer and not a copy, so the slice must outlive the line's use of it. The anchor is
// the slice's rectangle moved down by the line's height.
void CLayoutLine::SetPictureSlice(const CPictureSlice* slice, const HtmlElement* element, HelpLinkHost* directory,
                                  HWND panel) {
  slice_ = slice;
  if (slice == nullptr || element == nullptr) return;
  const HelpLinkKind kind = AnchorKindFor(element->link);
  if (kind == HelpLinkKind::None) return;
  AnchorsFor(directory, panel)
      .Add({slice->rect.left, slice->rect.top + height_, slice->rect.right, slice->rect.bottom + height_}, kind,
           element);
}

void CLayoutLine::Draw(long scrollX, long topY, Dib& page) const {
  // The picture goes first so that text ends up on top of it.
  if (slice_ != nullptr) slice_->Draw(scrollX, topY, page);
  for (const CTextRunItem& run : runs_) run.Draw(scrollX, topY, page);
}

// A picture that fails ends the line at once, before any text. A failed run does not stop the runs
// after it; the last failure is the one returned.
HRESULT CLayoutLine::Print(long originX, long originY, long topOffset, HDC dc, float scaleX, float scaleY) const {
  if (slice_ != nullptr) {
    const HRESULT printed = slice_->Print(originX, originY, 0, topOffset, dc, scaleX, scaleY);
    if (FAILED(printed)) return printed;
  }
  HRESULT result = S_OK;
  for (const CTextRunItem& run : runs_) {
    const HRESULT printed = run.Print(originX, originY, 0, topOffset, dc, scaleX, scaleY);
    if (FAILED(printed)) result = printed;
  }
  return result;
}

}  // namespace help
