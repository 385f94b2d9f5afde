// What the layer's printing module serves: PDF files of page pictures, through cairo. The module
// and cairo are opened when a document is first started on a printer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace norv::gdi {

// A run of text drawn on a page: its characters with their advances from the baseline-left at
// (x, baseline), in page pixels, in a font file at an em size in pixels.
struct PageText {
  std::string font_file;
  double em = 0;
  int x = 0;
  int baseline = 0;
  std::u32string codes;
  std::vector<int> advances;
};

class PdfDocument {
 public:
  virtual ~PdfDocument() = default;  // without finish: the file is left incomplete
  // Adds a page showing a picture of x8r8g8b8 rows (`stride` bytes apart) at `dpi` dots per
  // inch, `margin` dots in from the page's top and left edges, with `texts` (in the picture's
  // pixels) as text beneath it, so that the page can be searched and its text copied.
  virtual bool add_page(std::uint8_t* pixels, int width, int height, int stride, double dpi, double margin,
                        const std::vector<PageText>& texts) = 0;
  // Completes the file; false when anything could not be written.
  virtual bool finish() = 0;
};

struct PdfServices {
  // A new document at `path` with pages of the given size in points; null when it cannot be made.
  std::unique_ptr<PdfDocument> (*create)(const std::string& path, double width_points, double height_points,
                                         const char* title);
};

// The module's services; null when it cannot be opened.
const PdfServices* pdf_services();

}  // namespace norv::gdi
