#include "layout/page_layout.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "display/print_font.h"
#include "win/errors.h"
#include "win/gdi_text.h"
#include "win/module.h"
#include "win/resource.h"

namespace help {

namespace {

constexpr const char* kFace = "Arial";
constexpr const char* kUntitled = "Untitled";
constexpr COLORREF kPrintLinkColour = 0xA0A0A0;
constexpr COLORREF kPrintBackground = 0xFFFFFF;

// The frame of a linked picture keeps this much room round the picture for its bevel.
constexpr long kPiconWidth = 64;
constexpr long kPiconHeight = 48;
constexpr long kRuleHeight = 4;

bool IsLink(std::int32_t link) { return link == kLinkHref || link == kLinkView || link == kLinkProgram; }

// The PrivateBuild value of a module file's version block; none when any step fails.
std::optional<std::string> ReadBuildLabel(const char* path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return std::nullopt;
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path, handle, size, block.data())) return std::nullopt;
  void* value = nullptr;
  UINT valueLength = 0;
  if (!VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\PrivateBuild", &value, &valueLength) ||
      value == nullptr || valueLength == 0) {
    return std::nullopt;
  }
  return std::string(static_cast<const char*>(value));
}

// The build label of a loaded module, read from its file once: every page and every FIELD on it
// shows the label of the module as it was loaded, without reading the whole file again.
std::optional<std::string> BuildLabel(HINSTANCE library) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(library, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  static std::mutex lock;
  static std::map<std::string, std::optional<std::string>, std::less<>> labels;
  std::lock_guard guard(lock);
  const auto found = labels.find(std::string_view(path, length));
  if (found != labels.end()) return found->second;
  return labels.emplace(std::string(path, length), ReadBuildLabel(path)).first->second;
}

template <class Record>
const Record* AttributesOf(const HtmlElement& element) {
  return std::get_if<Record>(&element.attributes);
}

}  // namespace

HRESULT CPageLayout::Init(IClassFactory* renderers, const HelpPrintTarget* printer) {
  if (printer != nullptr) {
    printer_ = *printer;
    inset_ = kPrintInset;
    text_ = 0;
    link_ = kPrintLinkColour;
    background_ = kPrintBackground;
  }
  lines_.clear();
  pieceWidths_.clear();
  lines_.emplace_back(inset_, 0);
  lines_.back().SetHeight(LineHeight());
  current_ = lines_.begin();
  hasPending_ = false;
  lineCount_ = 1;
  pen_ = {static_cast<LONG>(inset_), 0};
  colour_ = text_;
  // Without the UI library's render engine the bevels are plain fills.
  bevelStyle_.Make();
  if (renderers == nullptr) return E_FAIL;
  renderers->AddRef();
  renderers_.reset(renderers);
  for (auto* renderer : {&body_, &space_, &runSize_}) {
    if (FAILED(renderers->CreateInstance(nullptr, IID_INorvTextRenderer, renderer->put_void())) || !*renderer) {
      renderer->reset();
      continue;
    }
    (*renderer)->SetFont(kFace, kFontSize, 0);
    (*renderer)->SetColor(colour_);
    (*renderer)->SetAlpha(255);
  }
  return space_ ? S_OK : E_FAIL;
}

void CPageLayout::Reset(long viewWidth, long viewHeight) {
  viewWidth_ = std::max(0L, viewWidth);
  viewHeight_ = std::max(0L, viewHeight);
  documentWidth_ = viewWidth_;
  marginLeft_ = inset_;
  marginRight_ = viewWidth_ - inset_;
  leftIndent_ = marginLeft_;
  rightLimit_ = marginRight_;
  documentBottom_ = 0;
}

void CPageLayout::WidenPage(long width) {
  // Paper does not grow.
  if (ForPrinter()) return;
  if (marginRight_ - marginLeft_ >= width) return;
  documentWidth_ += width - (marginRight_ - marginLeft_);
  marginRight_ = marginLeft_ + width;
}

bool CPageLayout::NextLine() {
  if (hasPending_) {
    // A picture's lines were made in advance: the text goes on beside the picture.
    current_ = pending_;
    ++pending_;
    hasPending_ = pending_ != lines_.end();
    pen_ = current_->Position();
    return false;
  }
  if (current_->Height() == 0) current_->SetHeight(LineHeight());
  const long y = current_->Position().y + current_->Height();
  pen_ = {static_cast<LONG>(marginLeft_), static_cast<LONG>(y)};
  lines_.emplace_back(pen_.x, pen_.y);
  current_ = std::prev(lines_.end());
  ++lineCount_;
  documentBottom_ = pen_.y;
  return true;
}

void CPageLayout::BreakLine() {
  Current().Close();
  NextLine();
  SIZE size{0, static_cast<LONG>(LineHeight())};
  if (ForPrinter()) {
    size = MeasureOnPrinter(" ", 0, 1, 0);
  } else if (space_) {
    space_->SetText(" ");
    space_->GetSize(&size);
  }
  spaceFont_.colour = colour_;
  Current().AddTextRun(renderers_.get(), " ", size, spaceFont_, nullptr, directory_, panel_);
  Current().SetHeight(size.cy);
  Current().Close();
}

void CPageLayout::ApplyBreak(const HtmlBreakAttributes& attributes) {
  if (attributes.kind == kBreakLineEnd) {
    // The next text starts on a line of its own, without a blank line between; a line that
    // holds nothing yet has nothing to end.
    if (!Current().Runs().empty()) Current().Close();
    return;
  }
  if (attributes.kind == kBreakLine && attributes.clear >= 1 && attributes.clear <= 3) {
    // Past the picture: each line made for it is taken and broken in turn.
    while (hasPending_) {
      current_ = pending_;
      ++pending_;
      hasPending_ = pending_ != lines_.end();
      pen_ = current_->Position();
      BreakLine();
    }
    return;
  }
  // On paper a rule is only the break it makes.
  if (attributes.kind == kBreakRule && !ForPrinter()) {
    PlaceRule();
    BreakLine();
  }
  BreakLine();
}

void CPageLayout::LayOutText(const HtmlElement& element, const std::string& text) {
  if (!body_) return;
  const long length = static_cast<long>(text.size());
  HelpFontRecord font;
  font.style = element.style;
  font.colour = colour_;
  if (ForPrinter()) SetTextJustification(printer_.dc, 0, 0);
  std::optional<RunMeasure> measure;
  if (ForPrinter()) {
    measure.emplace(printer_, text, kFace, kPrintFontSize, element.style, pieceWidths_);
  } else {
    measure.emplace(body_.get(), runSize_.get(), text, kFace, kFontSize, element.style, pieceWidths_);
  }
  // The run that text[from..to) makes at the pen: without the blanks at its end, and without
  // one leading blank at the margin.
  auto runStart = [&](long from, long to) {
    return pen_.x == inset_ && from < to && text[static_cast<std::size_t>(from)] == ' ' ? from + 1 : from;
  };
  auto runEnd = [&](long from, long to) {
    while (to > from && text[static_cast<std::size_t>(to - 1)] == ' ') --to;
    return to;
  };
  long i = 0;
  while (i < length) {
    if (!Current().IsOpen()) {
      NextLine();
      if (leftIndent_ != marginLeft_) {
        pen_.x = static_cast<LONG>(leftIndent_);
        Current().SetX(leftIndent_);
      }
    }
    // Word after word until the run would pass the right limit. A run is judged by the size it
    // will be drawn at; the sum of its pieces' widths bounds that size, and only a run whose
    // bounds leave it open is measured whole.
    const long room = rightLimit_ - pen_.x;
    long fitted = -1;
    long end = i;
    long bound = 0;
    long pieces = 0;
    std::optional<SIZE> size;  // of the run up to `end`, once measured whole
    bool wrapped = false;
    bool forced = false;
    bool tryNextLine = false;
    for (;;) {
      // The next word ends at the next space after the last end (or at the end of the text).
      const std::size_t space = text.find(' ', static_cast<std::size_t>(end) + 1);
      const long candidate = space == std::string::npos ? length : static_cast<long>(space);
      const long first = runStart(i, candidate);
      const long last = runEnd(first, candidate);
      const long from = end == i ? first : end;
      bound += measure->Piece(from, candidate - from).cx;
      ++pieces;
      std::optional<SIZE> whole;
      bool fits = false;
      if (last == candidate && bound > room) {
        fits = false;
      } else if (last == candidate && bound + pieces + 1 <= room) {
        fits = true;
      } else {
        // Blanks at its end are not drawn, and the bounds count them: measured whole.
        whole = measure->Run(first, last - first);
        fits = whole->cx <= room;
      }
      if (!fits) {
        if (fitted >= 0) {
          end = fitted;
          wrapped = true;
        } else {
          if (!whole) whole = measure->Run(first, last - first);
          if (pen_.x == leftIndent_ || whole->cx > documentWidth_) {
            // Placed whole: the screen's page widens for it, paper cuts it at the edge.
            WidenPage(pen_.x + whole->cx);
            end = candidate;
            size = whole;
            forced = true;
          } else {
            tryNextLine = true;
          }
        }
        break;
      }
      fitted = candidate;
      end = candidate;
      size = whole;
      if (candidate >= length) break;
    }
    if (tryNextLine) {
      Current().Close();
      continue;
    }
    const long first = runStart(i, end);
    const long last = runEnd(first, end);
    if (last > first) {
      if (!size) size = measure->Run(first, last - first);
      const std::string run = text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
      Current().AddTextRun(renderers_.get(), run, *size, font, &element, directory_, panel_);
      Current().SetHeight(std::max(Current().Height(), static_cast<long>(size->cy)));
    }
    if (wrapped || forced) {
      Current().Close();
    } else {
      // Blanks at the run's end are not drawn, but the next run keeps its distance: words of
      // two runs never touch. At the margin they are dropped, as a leading blank is.
      if (last < end && Current().Position().x != inset_) {
        Current().SetX(Current().Position().x + measure->Run(last, end - last).cx);
      }
      pen_.x = Current().Position().x;
      if (pen_.x > rightLimit_) Current().Close();
    }
    i = end + 1;
  }
  body_->SetFont(kFace, kFontSize, 0);
}

void CPageLayout::PlaceImage(const HtmlElement& element, const HtmlImageAttributes& image) {
  const bool linked = IsLink(element.link);
  PlaceFrame(image.width, image.height, image.hspace, image.vspace, &element, element.link, background_,
             linked ? link_ : background_, HelpPictureCache::Instance().Get(image.source));
}

void CPageLayout::PlacePicon(const HtmlElement& element) {
  PlaceFrame(kPiconWidth, kPiconHeight, 0, 0, &element, kLinkPicon, background_, background_);
}

void CPageLayout::PlaceRule() {
  PlaceFrame(marginRight_ - marginLeft_, kRuleHeight, 0, 0, nullptr, kLinkNone, background_, background_);
}

void CPageLayout::PlaceFrame(long width, long height, long hspace, long vspace, const HtmlElement* element,
                             std::int32_t link, COLORREF first, COLORREF second,
                             std::shared_ptr<const HelpPicture> picture) {
  CPictureItem& item = pictures_.emplace_back();
  item.picture = std::move(picture);
  CPictureFrame& frame = item.frame;
  const SIZE bevelSize =
      frame.Place(width, height, hspace, vspace, Current().Position().y, marginLeft_, marginRight_, IsLink(link));
  // An image that cannot be loaded is an empty frame of its stated size.
  item.bevel = BevelCache::Instance().Get(bevelSize.cx, bevelSize.cy, first, second, item.picture, frame.marginX,
                                          frame.marginY, &bevelStyle_);
  frame.bevel = item.bevel.get();

  // The picture's lines, one line height each, beside which the following text flows.
  const HtmlElement* anchorElement = link != kLinkNone ? element : nullptr;
  long y = frame.frame.top;
  bool firstLine = true;
  do {
    y += LineHeight();
    lines_.emplace_back(frame.frame.right, y);
    ++lineCount_;
    const CPictureSlice& slice = item.slices.emplace_back(CPictureSlice{
        {frame.frame.left, static_cast<LONG>(y - LineHeight()), frame.frame.right, static_cast<LONG>(y)}, &frame});
    lines_.back().SetPictureSlice(&slice, anchorElement, directory_, panel_);
    if (firstLine) {
      pending_ = std::prev(lines_.end());
      hasPending_ = true;
      firstLine = false;
    }
  } while (y < frame.frame.bottom);
  documentBottom_ = y;
}

HRESULT CPageLayout::Layout(const HtmlElementList& elements) {
  for (const HtmlElement& element : elements) {
    if (element.type != kElementImage) continue;
    if (const auto* image = AttributesOf<HtmlImageAttributes>(element)) WidenPage(image->width);
  }
  for (const HtmlElement& element : elements) {
    const std::string text = element.text.value_or("");
    switch (element.type) {
      case kElementBreak:
        if (const auto* attributes = AttributesOf<HtmlBreakAttributes>(element)) ApplyBreak(*attributes);
        break;
      case kElementText:
        if (element.link >= kLinkNamed || element.link == kLinkPicon || text.empty()) break;
        if (IsLink(element.link)) {
          const COLORREF earlier = colour_;
          colour_ = link_;
          LayOutText(element, text);
          colour_ = earlier;
        } else {
          LayOutText(element, text);
        }
        break;
      case kElementImage:
        if (const auto* image = AttributesOf<HtmlImageAttributes>(element)) PlaceImage(element, *image);
        break;
      case kElementPicon:
        PlacePicon(element);
        break;
      case kElementTitleOrField:
        // A printed page's header needs a name even for a title without text.
        if (element.subkind == kSubTitle) title_ = ForPrinter() && text.empty() ? std::string(kUntitled) : text;
        if (element.subkind == kSubField) {
          if (const auto label = BuildLabel(library_)) LayOutText(element, "Build " + *label);
        }
        break;
      case kElementMargin:
        if (const auto* margin = AttributesOf<HtmlMarginAttributes>(element); margin != nullptr && !margin->unset) {
          leftIndent_ = marginLeft_ + margin->indent;
        }
        break;
      case kElementPageSettings:
        // Paper keeps black on white.
        if (element.subkind != kSubBody || ForPrinter()) break;
        if (const auto* body = AttributesOf<HtmlBodyAttributes>(element)) {
          text_ = colour_ = body->text;
          link_ = body->link;
          background_ = body->bgcolor;
        }
        break;
      default:
        break;
    }
  }
  Finish();
  return S_OK;
}

SIZE CPageLayout::MeasureOnPrinter(const std::string& text, long start, long count, long style) const {
  SIZE size{0, 0};
  HFONT font = FontForDC(printer_.dc, kFace, kPrintFontSize * printer_.scaleY, kPrintFontSize * printer_.scaleX, style);
  if (font == nullptr) return size;
  const HGDIOBJ previous = SelectObject(printer_.dc, font);
  SIZE device{0, 0};
  if (count > 0 && start >= 0 && static_cast<std::size_t>(start + count) <= text.size()) {
    GetTextExtentPoint32A(printer_.dc, text.c_str() + start, static_cast<int>(count), &device);
  }
  SelectObject(printer_.dc, previous);
  DeleteObject(font);
  // Back in screen pixels, rounded.
  size.cx = static_cast<LONG>(static_cast<float>(device.cx) / printer_.scaleX + 0.5f);
  size.cy = static_cast<LONG>(static_cast<float>(device.cy) / printer_.scaleY + 0.5f);
  return size;
}

void CPageLayout::Finish() {
  current_ = std::prev(lines_.end());
  verticalBar_ = viewHeight_ < current_->Position().y;
  horizontalBar_ = viewWidth_ < documentWidth_;
}

std::list<CLayoutLine>::const_iterator CPageLayout::FirstVisible(long lines) const {
  auto line = lines_.begin();
  for (long moved = 0; moved < lines && std::next(line) != lines_.end(); ++moved) ++line;
  return line;
}

void CPageLayout::Draw(Dib& target, const RECT& band, HelpScroll scroll) const {
  if (lines_.empty()) return;
  auto line = FirstVisible(scroll.lines);
  const long topY = line->Position().y;
  for (; line != lines_.end(); ++line) {
    const long y = line->Position().y - topY;
    if (y >= band.bottom) break;
    // A line draws upwards from its top for its pictures and downwards for its text.
    if (y + std::max(line->Height(), kLineHeight) < band.top) continue;
    line->Draw(scroll.x, topY, target);
  }
}

HelpLinkKind CPageLayout::HitTest(POINT point, bool click, UINT mouseMessage, HelpScroll scroll) const {
  if (lines_.empty()) return HelpLinkKind::None;
  auto line = FirstVisible(scroll.lines);
  // Clicks are matched against the page as it is drawn: from the first visible line's top.
  const long offset = line->Position().y;
  const long x = point.x + scroll.x;
  const long y = point.y + offset;
  for (; line != lines_.end() && line->Position().y - offset < viewHeight_ + kLineHeight; ++line) {
    const CAnchorList* anchors = line->Anchors();
    if (anchors == nullptr) continue;
    if (const CAnchorItem* anchor = anchors->FindAt(x, y)) {
      if (click) anchors->OnClick(*anchor, mouseMessage);
      return anchor->kind;
    }
  }
  return HelpLinkKind::None;
}

}  // namespace help
