/*
 * Measures parts of one text, either through text renderers or with a font selected into a
 * printer's device context; the constructor used decides which. Run measures a whole run afresh on
 * every call, while Piece looks in the caller's map first and adds what it had to measure. The
 * text, the map and the printer record are held by reference or pointer, so they must outlive the
 * measurer.
 */
#include "layout/run_measure.h"

#include <cmath>

#include "display/print_font.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/gdi_text.h"

namespace help {

RunMeasure::RunMeasure(INorvTextRenderer* pieces, INorvTextRenderer* runs, const std::string& text, const char* face,
                       long size, long style, HelpPieceWidths& known)
    : text_(text), style_(style), known_(known), pieces_(pieces), runs_(runs) {
  if (pieces_ != nullptr) {
    pieces_->SetText(text_.c_str());
    pieces_->SetFont(face, size, style);
  }
  // Only the font is set here, as Run gives this renderer a new text each time.
  if (runs_ != nullptr) runs_->SetFont(face, size, style);
}

RunMeasure::RunMeasure(const HelpPrintTarget& printer, const std::string& text, const char* face, float size,
                       long style, HelpPieceWidths& known)
    : text_(text), style_(style), known_(known), printer_(&printer) {
  font_ = FontForDC(printer.dc, face, size * printer.scaleY, size * printer.scaleX, style);
  if (font_ != nullptr) previous_ = SelectObject(printer.dc, font_);
}

RunMeasure::~RunMeasure() {
  if (font_ == nullptr) return;
  // GDI cannot properly delete a font that is still selected, so the previous one goes back first.
  SelectObject(printer_->dc, previous_);
  DeleteObject(font_);
}

bool RunMeasure::Valid(long start, long count) const {
  return count > 0 && start >= 0 && static_cast<std::size_t>(start + count) <= text_.size();
}

SIZE RunMeasure::OnPaper(long start, long count, bool roundUp) const {
  if (font_ == nullptr) return SIZE{0, 0};
  SIZE device{0, 0};
  GetTextExtentPoint32A(printer_->dc, text_.c_str() + start, static_cast<int>(count), &device);
  // Back in screen pixels.
  const float width = static_cast<float>(device.cx) / printer_->scaleX;
  // At a scale of 6, 100 device pixels are 16.67 on screen: 17 wide for a run, 16 for a piece.
  // Heights round to the nearest, here 17.
  return SIZE{static_cast<LONG>(roundUp ? std::ceil(width) : std::floor(width)),
              static_cast<LONG>(static_cast<float>(device.cy) / printer_->scaleY + 0.5f)};
}

SIZE RunMeasure::Run(long start, long count) const {
  SIZE size{0, 0};
  if (!Valid(start, count)) return size;
  if (printer_ != nullptr) return OnPaper(start, count, true);
  if (runs_ == nullptr) return size;
  const std::string run = text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
  runs_->SetText(run.c_str());
  if (FAILED(runs_->GetSize(&size))) size = SIZE{0, 0};
  return size;
}

SIZE RunMeasure::Piece(long start, long count) {
  if (!Valid(start, count)) return SIZE{0, 0};
  // Pages say the same words again and again: each is measured once per style.
  std::string key = std::to_string(style_) + ':';
  // The colon ends the style number, so style 1 with "2a" and style 12 with "a" stay apart. Face,
  // size and printer are not in the key, so one map must serve a single combination of them.
  key.append(text_, static_cast<std::size_t>(start), static_cast<std::size_t>(count));
  if (const auto found = known_.find(key); found != known_.end()) return found->second;
  SIZE size{0, 0};
  if (printer_ != nullptr) {
    size = OnPaper(start, count, false);
  } else if (pieces_ != nullptr) {
    pieces_->MeasureText(start, count, &size);
  }
  known_.emplace(std::move(key), size);
  return size;
}

}  // namespace help
