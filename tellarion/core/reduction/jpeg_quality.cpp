#include "reduction/jpeg_quality.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>

#include "win/crt.h"

// The platform's TRUE and FALSE come first; the library's macros of the same name give way.
#include <jpeglib.h>
#undef TRUE
#undef FALSE

namespace tellarion::reduction {

namespace {

// The standard error manager, except that a fatal error returns to the reader instead of ending
// the process: a damaged file named .jpg is simply not a JPEG to the packager.
struct RecoveringErrors {
  jpeg_error_mgr standard;
  std::jmp_buf resume;
};

[[noreturn]] void resume_reader(j_common_ptr info) {
  std::longjmp(reinterpret_cast<RecoveringErrors*>(info->err)->resume, 1);
}

void ignore_message(j_common_ptr) {}

// The largest entry of each quantization table (0 for a table the file lacks).
bool largest_entries(std::FILE* file, int (&largest)[4]) {
  jpeg_decompress_struct info{};
  RecoveringErrors errors{};
  info.err = jpeg_std_error(&errors.standard);
  errors.standard.error_exit = resume_reader;
  errors.standard.output_message = ignore_message;
  // Nothing with a destructor lives between here and the jump back.
  if (setjmp(errors.resume) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  for (int t = 0; t < 4; ++t) {
    largest[t] = 0;
    if (const JQUANT_TBL* table = info.quant_tbl_ptrs[t]; table != nullptr)
      largest[t] = *std::max_element(table->quantval, table->quantval + DCTSIZE2);
  }
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool HasJpegName(const std::string& path) {
  auto ends_with = [&](const char* suffix) {
    const std::string tail(suffix);
    if (path.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), path.end() - std::ptrdiff_t(tail.size()), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  return ends_with(".jpg") || ends_with(".jpeg");
}

int EstimateJpegQuality(const std::string& path) {
  const int descriptor = _open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (descriptor == -1) return 100;
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    _close(descriptor);
    return 100;
  }
  int largest[4] = {};
  const bool read = largest_entries(file, largest);
  std::fclose(file);
  if (!read) return 100;
  int quality = 100;
  if (largest[0] > 0) {
    // Inverts the IJG scaling: 121 is the standard luminance table's largest entry at quality 50.
    const int s = largest[0] * 100 / 121;
    quality = s <= 100 ? 100 - s / 2 : 5000 / s;
  }
  if (largest[1] == 0) quality = 1;
  return quality;
}

}  // namespace tellarion::reduction
