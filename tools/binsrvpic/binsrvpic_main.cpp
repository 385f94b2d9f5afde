// binsrvpic: runs binsrv2's picture kernels on a file through a bitmap surface made by the
// server's class factory; pictures are loaded and saved through the picture library.
//
//   binsrvpic resize INPUT OUTPUT WIDTH HEIGHT [--alpha]   ResizeImage24 (ResizeImage32 with --alpha)
//   binsrvpic palette INPUT OUTPUT                          8-bit indices of the display palette
//   binsrvpic blur INPUT OUTPUT H V                          BoxBlur32
//
// The output is a BMP file: 24-bit, or 8-bit with the display palette for `palette`. The kernel
// table follows the processor's MMX answer (NORV_CPU_MMX). The output is written whole or not
// at all. Exit status: 0 done, 1 wrong arguments, 2 a library could not start, 3 the input could
// not be loaded, 4 the kernel refused, 5 the output could not be saved.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "binsrv/bitmap_surface.h"
#include "pixvert/format.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "pixvert/pixel_format.h"
#include "com_object.h"
#include "com_session.h"
#include "win/com.h"
#include "win/module.h"
#include "zxr/kernels/dither_palette8.h"

namespace {

enum Exit { kDone = 0, kUsage = 1, kNoLibrary = 2, kLoadFailed = 3, kKernelFailed = 4, kSaveFailed = 5 };

using toolkit::ComSession;
using toolkit::Held;

// A buffer a resize method returned; the process-wide heap's.
struct ResizedBits {
  BYTE* bits = nullptr;
  ~ResizedBits() { ::operator delete(bits); }
};

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "binsrvpic: %s\n", message.c_str());
  return status;
}

bool parse_number(const char* text, long lowest, LONG* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < lowest || parsed > 65535) return false;
  *value = static_cast<LONG>(parsed);
  return true;
}

// DIB rows are padded to whole 32-bit words.
LONG dib_stride(LONG width, int bytesPerPixel) { return (width * bytesPerPixel + 3) & ~3; }

// The libraries, the surface and the loaded picture of one command.
struct Session {
  ComSession com;
  Held<IPixvertManager> manager;
  Held<IBitmapSurface> surface;
  Held<IPixvertImage> source;
  SNorvBitMap* picture = nullptr;
  LONG width = 0, height = 0;

  int open(const char* input) {
    if (!com.started) return fail(kNoLibrary, "COM could not start");
    if (FAILED(toolkit::CreateRegistering(CLSID_FormatManager, IID_IPixvertManager, "pixvert2.dll", manager.out())))
      return fail(kNoLibrary, "the picture library could not start");
    if (FAILED(toolkit::CreateRegistering(CLSID_BitmapSurface, IID_IBitmapSurface, "binsrv2.dll", surface.out())))
      return fail(kNoLibrary, "binsrv2 could not start");
    if (FAILED(manager.p->LoadFile(input, pixvert::PF_RGB24, &source.p, nullptr, nullptr)) || source.p == nullptr)
      return fail(kLoadFailed, std::string("\"") + input + "\" could not be loaded");
    if (FAILED(source.p->GetSNorvBitMap(&picture)) || picture == nullptr || picture->header == nullptr ||
        picture->bits == nullptr || picture->pixelFormat != pixvert::PF_RGB24)
      return fail(kLoadFailed, std::string("\"") + input + "\" did not load as a 24-bit picture");
    width = picture->header->biWidth;
    height = std::labs(picture->header->biHeight);
    return kDone;
  }

  BYTE* row(LONG y) const { return static_cast<BYTE*>(picture->bits) + std::size_t(y) * std::size_t(dib_stride(width, 3)); }

  // A new picture of the library in the given format whose rows are filled by `fill`(row
  // address, row index in the loaded picture's order).
  template <class Fill>
  HRESULT make(LONG w, LONG h, DWORD format, Held<IPixvertImage>& out, SNorvBitMap** record, Fill&& fill) {
    HRESULT hr = source.p->Duplicate(&out.p);
    if (SUCCEEDED(hr) && out.p != nullptr) hr = out.p->Create(w, h, format);
    if (FAILED(hr) || out.p == nullptr) return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(out.p->GetSNorvBitMap(record)) || *record == nullptr || (*record)->bits == nullptr) return E_FAIL;
    // A picture made by Create runs bottom-up unless its height says otherwise; the loaded one
    // may run either way, and the kernels keep its order.
    const bool sameOrder = ((*record)->header->biHeight < 0) == (picture->header->biHeight < 0);
    const LONG stride = dib_stride(w, format == pixvert::PF_PAL8 ? 1 : 3);
    for (LONG y = 0; y < h; ++y)
      fill(static_cast<BYTE*>((*record)->bits) + std::size_t(y) * std::size_t(stride), sameOrder ? y : h - 1 - y);
    return S_OK;
  }

  // The format writes a temporary file beside the output and renames it over the output once
  // complete, so a failed save keeps the old file.
  int save(IPixvertImage* image, const char* output) {
    Held<IPixvertFormat> writer;
    if (FAILED(manager.p->GetFormatForExt("BMP", &writer.p)) || writer.p == nullptr)
      return fail(kSaveFailed, "no format saves BMP files");
    if (FAILED(writer.p->Save(output, image, 0)))
      return fail(kSaveFailed, std::string("\"") + output + "\" could not be saved");
    return kDone;
  }
};

// The loaded picture as 32-bit pixels (alpha 255) in rows of exactly 4 x width bytes.
std::vector<BYTE> opaque_32(Session& s) {
  std::vector<BYTE> pixels(std::size_t(s.width) * std::size_t(s.height) * 4);
  for (LONG y = 0; y < s.height; ++y) {
    const BlitBlock block{pixels.data() + std::size_t(y) * std::size_t(s.width) * 4, s.width * 4, s.width, 1, s.row(y),
                          0, 0, 0, 0, 0};
    s.surface.p->ConvertRgb24ToArgb32(&block);
  }
  return pixels;
}

// The colour bytes of 32-bit pixels (alpha first) into a 24-bit row.
void colour_of(const BYTE* from, BYTE* to, LONG width) {
  for (LONG x = 0; x < width; ++x) std::memcpy(to + x * 3, from + x * 4 + 1, 3);
}

int resize(const char* input, const char* output, LONG newWidth, LONG newHeight, bool alpha) {
  Session s;
  if (int status = s.open(input); status != kDone) return status;
  ResizedBits resized;
  HRESULT hr = S_OK;
  std::vector<BYTE> source32;
  if (alpha) {
    source32 = opaque_32(s);
    hr = s.surface.p->ResizeImage32(source32.data(), &resized.bits, s.width * 4, s.width, s.height, newWidth, newHeight,
                                    0);
  } else {
    hr = s.surface.p->ResizeImage24(s.row(0), &resized.bits, dib_stride(s.width, 3), s.width, s.height, newWidth,
                                    newHeight, 0);
  }
  if (FAILED(hr)) return fail(kKernelFailed, "the resize failed");
  // No buffer: the size is the picture's own, which is saved as it is. The 32-bit resize also
  // gives none when one side keeps its size and the other does not shrink with it.
  if (resized.bits == nullptr && (newWidth != s.width || newHeight != s.height))
    return fail(kKernelFailed, "binsrv2 does not resize a 32-bit picture when one side keeps its size");

  Held<IPixvertImage> target;
  SNorvBitMap* record = nullptr;
  const std::size_t rowBytes = std::size_t(newWidth) * (alpha ? 4 : 3);
  hr = s.make(newWidth, newHeight, pixvert::PF_RGB24, target, &record, [&](BYTE* to, LONG y) {
    if (resized.bits == nullptr) std::memcpy(to, s.row(y), std::size_t(newWidth) * 3);
    else if (alpha) colour_of(resized.bits + std::size_t(y) * rowBytes, to, newWidth);
    else std::memcpy(to, resized.bits + std::size_t(y) * rowBytes, rowBytes);
  });
  if (FAILED(hr)) return fail(kKernelFailed, "no picture of the new size could be made");
  return s.save(target.p, output);
}

int palette(const char* input, const char* output) {
  Session s;
  if (int status = s.open(input); status != kDone) return status;
  // The diffusion runs from the top row down, as on a screen: indices are kept top-down.
  const bool bottomUp = s.picture->header->biHeight > 0;
  const LONG stride = dib_stride(s.width, 3);
  std::vector<BYTE> indices(std::size_t(s.width) * std::size_t(s.height));
  // The kernel converts at most 1024 columns a call: wider pictures go in strips.
  constexpr LONG kStrip = 1024;
  for (LONG x = 0; x < s.width; x += kStrip)
    s.surface.p->ConvertRgb24ToPalette8(s.row(bottomUp ? s.height - 1 : 0) + std::size_t(x) * 3, indices.data() + x,
                                        std::min(kStrip, s.width - x), s.height, bottomUp ? -stride : stride, s.width);
  Held<IPixvertImage> target;
  SNorvBitMap* record = nullptr;
  const HRESULT hr = s.make(s.width, s.height, pixvert::PF_PAL8, target, &record, [&](BYTE* to, LONG y) {
    const LONG top = bottomUp ? s.height - 1 - y : y;
    std::memcpy(to, indices.data() + std::size_t(top) * std::size_t(s.width), std::size_t(s.width));
  });
  if (FAILED(hr)) return fail(kKernelFailed, "no 8-bit picture could be made");
  auto* colours = reinterpret_cast<RGBQUAD*>(record->header + 1);
  const auto entries = zxr::display_palette8();
  for (std::size_t i = 0; i < entries.size(); ++i) colours[i] = RGBQUAD{entries[i].b, entries[i].g, entries[i].r, 0};
  record->header->biClrUsed = 256;
  return s.save(target.p, output);
}

int blur(const char* input, const char* output, LONG horizontal, LONG vertical) {
  Session s;
  if (int status = s.open(input); status != kDone) return status;
  if (s.width > 32767 || s.height > 32767) return fail(kKernelFailed, "the picture is too large to blur");
  std::vector<BYTE> source32 = opaque_32(s);
  std::vector<BYTE> blurred(source32.size());
  const BinImageDescriptor from{2, SHORT(s.width), SHORT(s.height), source32.data(), s.width * 4};
  const BinImageDescriptor to{2, SHORT(s.width), SHORT(s.height), blurred.data(), s.width * 4};
  const HRESULT hr = s.surface.p->BoxBlur32(&from, &to, horizontal, vertical);
  if (FAILED(hr)) return fail(kKernelFailed, "the blur sizes must be 2 or more");
  // S_FALSE: a horizontal size of 0 blurs nothing, and the picture is saved as it is.
  const std::vector<BYTE>& result = hr == S_FALSE ? source32 : blurred;
  Held<IPixvertImage> target;
  SNorvBitMap* record = nullptr;
  if (FAILED(s.make(s.width, s.height, pixvert::PF_RGB24, target, &record, [&](BYTE* row, LONG y) {
        colour_of(result.data() + std::size_t(y) * std::size_t(s.width) * 4, row, s.width);
      })))
    return fail(kKernelFailed, "no picture could be made");
  return s.save(target.p, output);
}

int usage() {
  std::fprintf(stderr,
               "usage: binsrvpic resize INPUT OUTPUT WIDTH HEIGHT [--alpha]\n"
               "       binsrvpic palette INPUT OUTPUT\n"
               "       binsrvpic blur INPUT OUTPUT H V\n");
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string command = argv[1];
  LONG a = 0, b = 0;
  if (command == "resize" && (argc == 6 || (argc == 7 && std::strcmp(argv[6], "--alpha") == 0)) &&
      parse_number(argv[4], 1, &a) && parse_number(argv[5], 1, &b))
    return resize(argv[2], argv[3], a, b, argc == 7);
  if (command == "palette" && argc == 4) return palette(argv[2], argv[3]);
  if (command == "blur" && argc == 6 && parse_number(argv[4], 0, &a) && parse_number(argv[5], 0, &b))
    return blur(argv[2], argv[3], a, b);
  return usage();
}
