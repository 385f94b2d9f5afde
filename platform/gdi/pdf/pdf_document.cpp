// PDF documents of page pictures through cairo: the layer's "print" module. The text drawn on a
// page also goes into the PDF as text, under the page's picture, so that the document can be
// searched and its text copied while it looks exactly like the rasterised page.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <string>
#include <vector>

#include "core/layer_module.h"
#include "gdi/pdf_services.h"
#include "norv/utf16.h"

namespace norv::gdi {
namespace {

// Cairo font faces by font file, kept for the document.
class FontFaces {
 public:
  FontFaces() = default;
  FontFaces(const FontFaces&) = delete;
  FontFaces& operator=(const FontFaces&) = delete;
  ~FontFaces() {
    for (auto& [file, face] : faces_) cairo_font_face_destroy(face);
  }

  cairo_font_face_t* face(const std::string& file) {
    if (auto found = faces_.find(file); found != faces_.end()) return found->second;
    // A pattern naming the file is opened as it is: no fontconfig configuration is read.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, 0);
    cairo_font_face_t* made = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    if (cairo_font_face_status(made) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(made);
      made = nullptr;
    }
    faces_.emplace(file, made);
    return made;
  }

 private:
  std::map<std::string, cairo_font_face_t*> faces_;
};

// Writes the runs as PDF text at their places, each character at the pen position the
// rasteriser gave it, so that text extraction finds the words where the picture shows them.
void write_page_text(cairo_t* cr, const std::vector<PageText>& texts, FontFaces& faces) {
  for (const PageText& text : texts) {
    cairo_font_face_t* face = text.font_file.empty() || text.em <= 0 ? nullptr : faces.face(text.font_file);
    if (!face) continue;
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, text.em);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    std::string utf8;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    int pen = text.x;
    for (std::size_t i = 0; i < text.codes.size(); ++i) {
      const int advance = i < text.advances.size() ? text.advances[i] : 0;
      std::string character;
      if (text.codes[i] >= U' ') norv::platform::append_utf8(character, text.codes[i]);
      cairo_glyph_t* found = nullptr;
      int count = 0;
      if (!character.empty() &&
          cairo_scaled_font_text_to_glyphs(scaled, pen, text.baseline, character.data(), static_cast<int>(character.size()),
                                           &found, &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
        if (count > 0) {
          for (int g = 0; g < count; ++g) glyphs.push_back(cairo_glyph_t{found[g].index, static_cast<double>(pen), static_cast<double>(text.baseline)});
          clusters.push_back(cairo_text_cluster_t{static_cast<int>(character.size()), count});
          utf8 += character;
        }
        cairo_glyph_free(found);
      }
      pen += advance;
    }
    if (glyphs.empty()) continue;
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(), static_cast<int>(glyphs.size()),
                           clusters.data(), static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
  }
}

class CairoPdf final : public PdfDocument {
 public:
  explicit CairoPdf(cairo_surface_t* surface) : pdf_(surface) {}
  ~CairoPdf() override { cairo_surface_destroy(pdf_); }
  CairoPdf(const CairoPdf&) = delete;
  CairoPdf& operator=(const CairoPdf&) = delete;

  bool add_page(std::uint8_t* pixels, int width, int height, int stride, double dpi, double margin,
                const std::vector<PageText>& texts) override {
    cairo_surface_t* image = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride);
    cairo_t* cr = cairo_create(pdf_);
    cairo_scale(cr, 72.0 / dpi, 72.0 / dpi);
    // The text first, inside the printable area: the opaque picture painted over it is what
    // the page shows, and the text stays in the page for search and copy.
    cairo_save(cr);
    cairo_translate(cr, margin, margin);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    write_page_text(cr, texts, faces_);
    cairo_restore(cr);
    cairo_set_source_surface(cr, image, margin, margin);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS;
  }

  bool finish() override {
    cairo_surface_finish(pdf_);
    return cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS;
  }

 private:
  cairo_surface_t* pdf_;
  FontFaces faces_;
};

std::unique_ptr<PdfDocument> create_pdf(const std::string& path, double width_points, double height_points,
                                        const char* title) {
  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), width_points, height_points);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    return nullptr;
  }
  if (title != nullptr) cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, title);
  return std::make_unique<CairoPdf>(pdf);
}

}  // namespace
}  // namespace norv::gdi

NORV_LAYER_MODULE_ENTRY const norv::gdi::PdfServices* norv_platform_print() {
  static const norv::gdi::PdfServices services{&norv::gdi::create_pdf};
  return &services;
}
