// Printer DCs: pages are drawn by the same rasteriser onto a 300 dpi page and written into a
// PDF (through the layer's printing module); the finished file goes to its chosen path or to
// CUPS' `lp`. The text drawn on a page also goes into the PDF as text, under the page's picture,
// so that the document can be searched and its text copied while it looks exactly like the
// rasterised page.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ansi_text.h"
#include "core/layer_module.h"
#include "gdi/dc.h"
#include "gdi/font.h"
#include "gdi/pdf_services.h"
#include "gdi/printer_dc.h"
#include "gdi/text.h"
#include "win/errors.h"
#include "kernel/files/path_map.h"
#include "norv/settings.h"
#include "norv/host_temporary_file.h"
#include "norv/utf16.h"

extern char** environ;

namespace norv::gdi {
namespace {

// Pages at 300 dots per inch with a quarter inch round them that the printer cannot reach.
constexpr int kDpi = 300;
constexpr int kMargin = 75;

// Tenths of a millimetre in dots, and in PDF points.
int dots(int tenths) { return int(std::lround(tenths * double(kDpi) / 254.0)); }
double points(int tenths) { return tenths * 72.0 / 254.0; }

std::atomic<int> g_next_job{1};

// A printing call that failed: the error is left for GetLastError, as the system's calls do.
int failed(DWORD error) {
  SetLastError(error);
  return SP_ERROR;
}

// Why a file of the printer's cannot be made there.
DWORD file_error(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() || std::filesystem::is_directory(folder, ignored) ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
}

// A document's name as the PDF's title, which is UTF-8: the name is "A" text, so a name in code
// page 1252 ("Caf\xE9") is taken as well as one in UTF-8.
std::string document_title(const char* name) {
  std::string title;
  for (char32_t c : norv::platform::decode_ansi(name)) norv::platform::append_utf8(title, c);
  return title;
}

class PrinterDc final : public DeviceContext {
 public:
  // `output` is a PDF path; `queue` set means the PDF goes to `lp` when the document ends.
  PrinterDc(std::string output, std::optional<std::string> queue, PaperChoice paper)
      : DeviceContext(Device::printer, false),
        output_(std::move(output)),
        queue_(std::move(queue)),
        paper_(paper),
        extent_(paper_extent(paper)),
        width_(dots(extent_.cx)),
        height_(dots(extent_.cy)) {}
  ~PrinterDc() override { abort_document(); }

  Surface surface() override {
    Surface s;
    if (!page_) return s;
    s.pixels = page_->pixels();
    s.visible = Region(RECT{0, 0, page_->width, page_->height});
    return s;
  }

  int device_caps(int index) const override {
    const int width = width_ - 2 * kMargin, height = height_ - 2 * kMargin;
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
      case PHYSICALWIDTH: return width_;
      case PHYSICALHEIGHT: return height_;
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
    if (pdf_) return failed(ERROR_INVALID_PARAMETER);
    std::string target = output_;
    if (info && info->lpszOutput && *info->lpszOutput) {
      DWORD error = 0;
      auto host = norv::platform::to_host_path(info->lpszOutput, &error);
      if (!host) return failed(error != 0 ? error : ERROR_INVALID_NAME);
      target = host->string();
      to_file_ = true;
    }
    if (target.empty()) return failed(ERROR_INVALID_NAME);
    target_ = target;
    const PdfServices* services = pdf_services();
    if (services == nullptr) return failed(ERROR_NOT_SUPPORTED);
    temporary_.emplace(target);
    if (temporary_->path().empty()) {
      temporary_.reset();
      return failed(file_error(target));
    }
    const std::optional<std::string> title =
        info && info->lpszDocName ? std::optional(document_title(info->lpszDocName)) : std::nullopt;
    pdf_ = services->create(temporary_->path().string(), points(extent_.cx), points(extent_.cy),
                            title ? title->c_str() : nullptr);
    if (!pdf_) {
      const DWORD reason = file_error(temporary_->path().string());
      temporary_.reset();
      return failed(reason);
    }
    return g_next_job++;
  }

  int start_page() {
    if (!pdf_ || page_) return SP_ERROR;
    page_ = Bitmap::make_device(width_ - 2 * kMargin, height_ - 2 * kMargin, PixelFormat::rgb(32));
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
    const bool ok =
        pdf_->add_page(page_->storage.data(), page_->width, page_->height, page_->stride, kDpi, kMargin, texts_);
    texts_.clear();
    page_.reset();
    return ok ? 1 : SP_ERROR;
  }

  int end_document() {
    if (!pdf_) return SP_ERROR;
    if (page_) end_page(nullptr);
    bool ok = pdf_->finish();
    pdf_.reset();
    std::optional<norv::HostTemporaryFile> temporary = std::exchange(temporary_, std::nullopt);
    if (!ok) return failed(ERROR_WRITE_FAULT);
    if (!temporary->replace(target_)) return failed(file_error(target_));
    std::error_code error;
    if (queue_ && !to_file_) {
      ok = send_to_lp(target_);
      std::filesystem::remove(target_, error);
    }
    return ok ? 1 : SP_ERROR;
  }

  int abort_document() {
    if (!pdf_) return SP_ERROR;
    pdf_.reset();
    page_.reset();
    texts_.clear();
    temporary_.reset();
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
    // The printer takes the pages on the paper they were made for (a landscape page is turned to
    // lie on it by the printing system).
    if (const Paper* paper = find_paper(paper_.paper)) {
      args.push_back("-o");
      args.push_back(std::string("media=") + paper->cups_media);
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
  PaperChoice paper_;
  SIZE extent_;  // tenths of a millimetre, as the paper lies
  int width_;    // the whole paper in dots
  int height_;
  std::string target_;
  std::optional<norv::HostTemporaryFile> temporary_;  // while a document is open
  bool to_file_ = false;
  std::unique_ptr<PdfDocument> pdf_;
  std::shared_ptr<Bitmap> page_;
  std::vector<PageText> texts_;
  ABORTPROC abort_proc_ = nullptr;
};

std::shared_ptr<PrinterDc> printer_get(HDC dc) { return object_get<PrinterDc>(dc); }

}  // namespace

const PdfServices* pdf_services() {
  static const PdfServices* services =
      norv::platform::layer_module_services<PdfServices>("print", "norv_platform_print");
  return services;
}

HDC make_printer_dc(const std::string& choice, const PaperChoice& paper) {
  if (choice.rfind("pdf:", 0) == 0 && choice.size() > 4) {
    return dc_insert(std::make_shared<PrinterDc>(choice.substr(4), std::nullopt, paper));
  }
  if (choice == "lp" || choice.rfind("lp:", 0) == 0) {
    std::string queue = choice.size() > 3 ? choice.substr(3) : std::string();
    auto spool = (settings::root() / "spool").string();
    std::filesystem::create_directories(spool);
    auto file = spool + "/job-" + std::to_string(::getpid()) + "-" + std::to_string(g_next_job.load()) + ".pdf";
    return dc_insert(std::make_shared<PrinterDc>(file, queue, paper));
  }
  return nullptr;
}

}  // namespace norv::gdi

using namespace norv::gdi;

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA* mode) {
  // The layer's printers are its only devices by name.
  if ((driver && *driver && std::string(driver) != "norv") || !device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HDC dc = make_printer_dc(device, paper_of_mode(mode, default_paper()));
  if (!dc) SetLastError(ERROR_INVALID_PRINTER_NAME);
  return dc;
}

int StartDocA(HDC dc, const DOCINFOA* info) {
  auto p = printer_get(dc);
  return p ? p->start_document(info) : failed(ERROR_INVALID_HANDLE);
}

int StartPage(HDC dc) {
  auto p = printer_get(dc);
  return p ? p->start_page() : failed(ERROR_INVALID_HANDLE);
}

int EndPage(HDC dc) {
  auto p = printer_get(dc);
  return p ? p->end_page(dc) : failed(ERROR_INVALID_HANDLE);
}

int EndDoc(HDC dc) {
  auto p = printer_get(dc);
  return p ? p->end_document() : failed(ERROR_INVALID_HANDLE);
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
