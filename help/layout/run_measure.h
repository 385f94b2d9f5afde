// Widths of the runs of one text of a help page, in one style, on screen or on paper. A run is
// measured whole, as it will be drawn: on screen as a text renderer sizes the picture it draws
// of it, on paper with the printer's font and rounded up to whole pixels. Words measured one by
// one add up narrower than that. They still serve to bound a run cheaply: each piece of a run (a
// word with the blank before it) is measured once per style and rounded down, and the run's
// width is at least the sum of its pieces and less than that sum plus a pixel per piece.
#pragma once

#include <string>
#include <unordered_map>

#include "ctlkit/text_renderer.h"
#include "win/types.h"

namespace help {

// A printer a page is laid out for: its device context, its printable size in device pixels and
// how many device pixels one screen pixel takes.
struct HelpPrintTarget {
  HDC dc = nullptr;
  long deviceWidth = 0;
  long deviceHeight = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};

// Pieces measured so far, by style and text.
using HelpPieceWidths = std::unordered_map<std::string, SIZE>;

class RunMeasure {
 public:
  // On screen: `pieces` holds `text` whole and measures parts of it, `runs` sizes whole runs;
  // both get the font.
  RunMeasure(INorvTextRenderer* pieces, INorvTextRenderer* runs, const std::string& text, const char* face,
             long size, long style, HelpPieceWidths& known);
  // On paper: the printer's font of `size` screen pixels, selected while this lives.
  RunMeasure(const HelpPrintTarget& printer, const std::string& text, const char* face, float size, long style,
             HelpPieceWidths& known);
  ~RunMeasure();
  RunMeasure(const RunMeasure&) = delete;
  RunMeasure& operator=(const RunMeasure&) = delete;

  // The size text[start, start + count) is drawn at; {0, 0} for no text.
  SIZE Run(long start, long count) const;
  // The width of a piece, rounded down, and its height.
  SIZE Piece(long start, long count);

 private:
  bool Valid(long start, long count) const;
  SIZE OnPaper(long start, long count, bool roundUp) const;

  const std::string& text_;
  long style_;
  HelpPieceWidths& known_;
  INorvTextRenderer* pieces_ = nullptr;
  INorvTextRenderer* runs_ = nullptr;
  const HelpPrintTarget* printer_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace help
