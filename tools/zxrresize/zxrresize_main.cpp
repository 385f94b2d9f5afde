// zxrresize: loads a picture through the picture library, resizes it with the graphics
// library's smooth resize and saves it through the format the output file's extension names.
//
//   zxrresize INPUT OUTPUT WIDTH HEIGHT
//
// Exit status: 0 resized, 1 wrong arguments, 2 a library could not start, 3 the input could not
// be loaded, 4 the resize failed, 5 the output could not be saved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pixvert/format.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "pixvert/pixel_format.h"
#include "com_object.h"
#include "com_session.h"
#include "win/com.h"
#include "win/module.h"
#include "zxr/izxr.h"

namespace {

enum Exit { kResized = 0, kUsage = 1, kNoLibrary = 2, kLoadFailed = 3, kResizeFailed = 4, kSaveFailed = 5 };

using toolkit::ComSession;
using toolkit::Held;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "zxrresize: %s\n", message.c_str());
  return status;
}

bool parse_side(const char* text, LONG* side) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 65535) return false;
  *side = static_cast<LONG>(value);
  return true;
}

// DIB rows are padded to whole 32-bit words.
LONG dib_stride(LONG width) { return (width * 3 + 3) & ~3; }

struct ZxrBuffer {
  IZXR* raster;
  BYTE* bits = nullptr;
  ~ZxrBuffer() {
    if (bits != nullptr) raster->FreeBuffer(bits);
  }
};

int resize(const char* input, const char* output, LONG width, LONG height) {
  ComSession com;
  if (!com.started) return fail(kNoLibrary, "COM could not start");
  Held<IPixvertManager> manager;
  Held<IZXR> raster;
  if (FAILED(toolkit::CreateRegistering(CLSID_FormatManager, IID_IPixvertManager, "pixvert2.dll", manager.out())))
    return fail(kNoLibrary, "the picture library could not start");
  if (FAILED(toolkit::CreateRegistering(CLSID_ZXR, IID_IZXR, "zxr_mmx.dll", raster.out())))
    return fail(kNoLibrary, "the graphics library could not start");

  Held<IPixvertImage> source;
  if (FAILED(manager.p->LoadFile(input, pixvert::PF_RGB24, &source.p, nullptr, nullptr)) || source.p == nullptr)
    return fail(kLoadFailed, std::string("\"") + input + "\" could not be loaded");
  SNorvBitMap* from = nullptr;
  if (FAILED(source.p->GetSNorvBitMap(&from)) || from == nullptr || from->header == nullptr || from->bits == nullptr ||
      from->pixelFormat != pixvert::PF_RGB24)
    return fail(kLoadFailed, std::string("\"") + input + "\" did not load as a 24-bit picture");
  const LONG sourceWidth = from->header->biWidth;
  const LONG sourceHeight = std::labs(from->header->biHeight);

  // Rows keep the picture's own order through the resize, so no flip is asked for.
  ZxrBuffer resized{raster.p};
  if (FAILED(raster.p->ResizeImage24(static_cast<const BYTE*>(from->bits), &resized.bits, dib_stride(sourceWidth),
                                     sourceWidth, sourceHeight, width, height, 0)))
    return fail(kResizeFailed, "the resize failed");

  Held<IPixvertImage> target;
  if (FAILED(source.p->Duplicate(&target.p)) || target.p == nullptr ||
      FAILED(target.p->Create(width, height, pixvert::PF_RGB24)))
    return fail(kResizeFailed, "no picture of the new size could be made");
  SNorvBitMap* to = nullptr;
  if (FAILED(target.p->GetSNorvBitMap(&to)) || to == nullptr || to->bits == nullptr || to->header == nullptr)
    return fail(kResizeFailed, "no picture of the new size could be made");
  // A picture made by Create runs bottom-up unless its height says otherwise; the loaded one
  // may run either way.
  const bool same_order = (to->header->biHeight < 0) == (from->header->biHeight < 0);
  const std::size_t row_bytes = std::size_t(width) * 3;
  for (LONG y = 0; y < height; ++y) {
    const LONG from_row = same_order ? y : height - 1 - y;
    std::memcpy(static_cast<BYTE*>(to->bits) + std::size_t(y) * std::size_t(dib_stride(width)),
                resized.bits + std::size_t(from_row) * row_bytes, row_bytes);
  }
  const char* dot = std::strrchr(output, '.');
  Held<IPixvertFormat> writer;
  if (dot == nullptr || FAILED(manager.p->GetFormatForExt(dot + 1, &writer.p)) || writer.p == nullptr)
    return fail(kSaveFailed, std::string("no format saves \"") + output + "\"");
  if (FAILED(writer.p->Save(output, target.p, 0)))
    return fail(kSaveFailed, std::string("\"") + output + "\" could not be saved");
  return kResized;
}

}  // namespace

int main(int argc, char** argv) {
  LONG width = 0, height = 0;
  if (argc != 5 || !parse_side(argv[3], &width) || !parse_side(argv[4], &height)) {
    std::fprintf(stderr, "usage: zxrresize INPUT OUTPUT WIDTH HEIGHT\n");
    return kUsage;
  }
  return resize(argv[1], argv[2], width, height);
}
