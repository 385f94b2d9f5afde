// Printer DCs: pages are drawn by the same rasteriser onto a 300 dpi page and written into a
// PDF through cairo; the finished file goes to its chosen path or to CUPS' `lp`. The text drawn
// on a page also goes into the PDF as text, under the page's picture, so that the document can
// be searched and its text copied while it looks exactly like the rasterised page.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/font.h"
#include "gdi/printer_dc.h"
#include "gdi/text.h"
#include "norv/utf16.h"
#include "win/errors.h"
#include "kernel/files/path_map.h"
#include "norv/settings.h"

extern char** environ;

namespace norv::gdi {
namespace {

// A Letter page at 300 dots per inch with a quarter inch that the printer cannot reach.
constexpr int kDpi = 300;
constexpr int kPaperWidth = 2550;
constexpr int kPaperHeight = 3300;
constexpr int kMargin = 75;

std::atomic<int> g_next_job{1};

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

class PrinterDc final : public DeviceContext {
 public:
  // `output` is a PDF path; `queue` set means the PDF goes to `lp` when the document ends.
  PrinterDc(std::string output, std::optional<std::string> queue)
      : DeviceContext(Device::printer, false), output_(std::move(output)), queue_(std::move(queue)) {}
  ~PrinterDc() override { abort_document(); }

  Surface surface() override {
    Surface s;
    if (!page_) return s;
    s.pixels = page_->pixels();
    s.visible = Region(RECT{0, 0, page_->width, page_->height});
    return s;
  }

  int device_caps(int index) const override {
    const int width = kPaperWidth - 2 * kMargin, height = kPaperHeight - 2 * kMargin;
    switch (index) {
      case TECHNOLOGY: return DT_RASPRINTER;
      case HORZRES: return width;
      case VERTRES: return height;
      case HORZSIZE: return static_cast<int>(std::lround(width * 25.4 / kDpi));
      case VERTSIZE: return static_cast<int>(std::lround(height * 25.4 / kDpi));
      case LOGPIXELSX:
      case LOGPIXELSY: return kDpi;
      case BITSPIXEL: return 24;
      case PLANES: return 1;
      case NUMCOLORS: return -1;
      case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
      case PHYSICALWIDTH: return kPaperWidth;
      case PHYSICALHEIGHT: return kPaperHeight;
      case PHYSICALOFFSETX:
      case PHYSICALOFFSETY: return kMargin;
      case ASPECTX:
      case ASPECTY: return 300;
      case ASPECTXY: return 424;
      default: return 0;
    }
  }

  PixelFormat compatible_format() const override { return PixelFormat::rgb(32); }

  void note_text(FontInstance& font, const TextRun& run, int x, int baseline) override {
    if (!page_ || run.codes.empty()) return;
    const TEXTMETRICA& tm = font.metrics();
    texts_.push_back(PageText{std::string(font.file()), static_cast<double>(tm.tmHeight - tm.tmInternalLeading), x,
                              baseline, run.codes, run.advances});
  }

  int start_document(const DOCINFOA* info) {
    if (pdf_) return SP_ERROR;
    std::string target = output_;
    if (info && info->lpszOutput && *info->lpszOutput) {
      DWORD error = 0;
      auto host = norv::platform::to_host_path(info->lpszOutput, &error);
      if (!host) return SP_ERROR;
      target = host->string();
      to_file_ = true;
    }
    if (target.empty()) return SP_ERROR;
    target_ = target;
    temporary_ = target + ".part";
    pdf_ = cairo_pdf_surface_create(temporary_.c_str(), kPaperWidth * 72.0 / kDpi, kPaperHeight * 72.0 / kDpi);
    if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pdf_);
      pdf_ = nullptr;
      return SP_ERROR;
    }
    if (info && info->lpszDocName) cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_TITLE, info->lpszDocName);
    return g_next_job++;
  }

  int start_page() {
    if (!pdf_ || page_) return SP_ERROR;
    page_ = Bitmap::make_device(kPaperWidth - 2 * kMargin, kPaperHeight - 2 * kMargin, PixelFormat::rgb(32));
    std::fill(page_->storage.begin(), page_->storage.end(), BYTE{0xFF});
    texts_.clear();
    return 1;
  }

  int end_page(HDC handle) {
    if (!pdf_ || !page_) return SP_ERROR;
    if (abort_proc_ && !abort_proc_(handle, 0)) {
      abort_document();
      return SP_APPABORT;
    }
    cairo_surface_t* image = cairo_image_surface_create_for_data(page_->storage.data(), CAIRO_FORMAT_RGB24, page_->width,
                                                                 page_->height, page_->stride);
    cairo_t* cr = cairo_create(pdf_);
    cairo_scale(cr, 72.0 / kDpi, 72.0 / kDpi);
    // The text first, inside the printable area: the opaque picture painted over it is what
    // the page shows, and the text stays in the page for search and copy.
    cairo_save(cr);
    cairo_translate(cr, kMargin, kMargin);
    cairo_rectangle(cr, 0, 0, page_->width, page_->height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    write_page_text(cr, texts_, faces_);
    cairo_restore(cr);
    texts_.clear();
    cairo_set_source_surface(cr, image, kMargin, kMargin);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    page_.reset();
    return cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS ? 1 : SP_ERROR;
  }

  int end_document() {
    if (!pdf_) return SP_ERROR;
    if (page_) end_page(nullptr);
    cairo_surface_finish(pdf_);
    bool ok = cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf_);
    pdf_ = nullptr;
    std::error_code error;
    if (!ok) {
      std::filesystem::remove(temporary_, error);
      return SP_ERROR;
    }
    std::filesystem::rename(temporary_, target_, error);
    if (error) return SP_ERROR;
    if (queue_ && !to_file_) {
      ok = send_to_lp(target_);
      std::filesystem::remove(target_, error);
    }
    return ok ? 1 : SP_ERROR;
  }

  int abort_document() {
    if (!pdf_) return SP_ERROR;
    cairo_surface_destroy(pdf_);
    pdf_ = nullptr;
    page_.reset();
    texts_.clear();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    return 1;
  }

  void set_abort_proc(ABORTPROC proc) { abort_proc_ = proc; }

 private:
  bool send_to_lp(const std::string& file) const {
    std::vector<std::string> args{"lp"};
    if (!queue_->empty()) {
      args.push_back("-d");
      args.push_back(*queue_);
    }
    args.push_back("--");
    args.push_back(file);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "lp", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string output_;
  std::optional<std::string> queue_;
  std::string target_;
  std::string temporary_;
  bool to_file_ = false;
  cairo_surface_t* pdf_ = nullptr;
  std::shared_ptr<Bitmap> page_;
  std::vector<PageText> texts_;
  FontFaces faces_;
  ABORTPROC abort_proc_ = nullptr;
};

std::shared_ptr<PrinterDc> printer_get(HDC dc) { return object_get<PrinterDc>(dc); }

}  // namespace

HDC make_printer_dc(const std::string& choice) {
  if (choice.rfind("pdf:", 0) == 0 && choice.size() > 4) {
    return dc_insert(std::make_shared<PrinterDc>(choice.substr(4), std::nullopt));
  }
  if (choice == "lp" || choice.rfind("lp:", 0) == 0) {
    std::string queue = choice.size() > 3 ? choice.substr(3) : std::string();
    auto spool = (settings::root() / "spool").string();
    std::filesystem::create_directories(spool);
    auto file = spool + "/job-" + std::to_string(::getpid()) + "-" + std::to_string(g_next_job.load()) + ".pdf";
    return dc_insert(std::make_shared<PrinterDc>(file, queue));
  }
  return nullptr;
}

}  // namespace norv::gdi

using namespace norv::gdi;

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void*) {
  // The layer's printers are its only devices by name.
  if ((driver && *driver && std::string(driver) != "norv") || !device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC dc = make_printer_dc(device);
  if (!dc) SetLastError(ERROR_INVALID_PRINTER_NAME);
  return dc;
}

int StartDocA(HDC dc, const DOCINFOA* info) {
  auto p = printer_get(dc);
  return p ? p->start_document(info) : SP_ERROR;
}

int StartPage(HDC dc) {
  auto p = printer_get(dc);
  return p ? p->start_page() : SP_ERROR;
}

int EndPage(HDC dc) {
  auto p = printer_get(dc);
  return p ? p->end_page(dc) : SP_ERROR;
}

int EndDoc(HDC dc) {
  auto p = printer_get(dc);
  return p ? p->end_document() : SP_ERROR;
}

int AbortDoc(HDC dc) {
  auto p = printer_get(dc);
  return p ? p->abort_document() : SP_ERROR;
}

int SetAbortProc(HDC dc, ABORTPROC proc) {
  auto p = printer_get(dc);
  if (!p) return SP_ERROR;
  p->set_abort_proc(proc);
  return 1;
}
