// picontool: a file's picon as the picon cache gives it.
//
//   picontool get PATH [--size WxH] [--png OUT]
//
// Runs GetPicon through a registered PiconCache (rvx.so from the program folder) with the file's
// last-write time (0 when it has none), then CloseCache; prints the result code in hex and writes
// the picon as PNG. Exit status 0 for the results 0 (from the cache), 3 and 4 (made), else 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com_object.h"
#include "com_session.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "rvx/ipicon_cache.h"
#include "rvx/rvx_ids.h"
#include "win/file.h"
#include "zxr/izxr.h"
#include "zxr/zxr_ids.h"

namespace {

using toolkit::Held;

constexpr DWORD kPicture24 = 0x400;

int usage() {
  std::fprintf(stderr, "usage: picontool get PATH [--size WxH] [--png OUT]\n");
  return 1;
}

bool parse_size(const char* text, LONG* width, LONG* height) {
  int w = 0, h = 0;
  char tail = 0;
  if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2 || w < 0 || h < 0 || w > 4096 || h > 4096) return false;
  *width = w;
  *height = h;
  return true;
}

FILETIME last_write_time(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return FILETIME{0, 0};
  return data.ftLastWriteTime;
}

// The picon (rows top first) as a PNG file through the picture library.
bool save_png(const ZxrSurface& picon, const char* file) {
  Held<IPixvertImage> picture;
  if (FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, picture.out())) ||
      FAILED(picture.p->Create(picon.width, picon.height, kPicture24)))
    return false;
  SNorvBitMap* record = nullptr;
  if (FAILED(picture.p->GetSNorvBitMap(&record)) || record == nullptr) return false;
  const std::size_t row_bytes = std::size_t(picon.width) * 3, stride = (row_bytes + 3) & ~std::size_t{3};
  for (LONG y = 0; y < picon.height; ++y)
    std::memcpy(static_cast<BYTE*>(record->bits) + std::size_t(picon.height - 1 - y) * stride,
                picon.bits + std::ptrdiff_t(y) * picon.stride, row_bytes);
  Held<IPixvertManager> manager;
  Held<IPixvertFormat> png;
  return SUCCEEDED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                                    manager.out())) &&
         SUCCEEDED(manager.p->GetFormatForExt("PNG", &png.p)) && png.p != nullptr &&
         SUCCEEDED(png.p->Save(file, picture.p, 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "get") != 0) return usage();
  const char* path = argv[2];
  LONG width = 64, height = 48;
  const char* png = nullptr;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (!parse_size(argv[++i], &width, &height)) return usage();
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png = argv[++i];
    } else {
      return usage();
    }
  }

  toolkit::ComSession com;
  Held<IPiconCache> cache;
  Held<IZXR> raster;
  // The cache makes the picture library's objects itself: it is registered here when it is not.
  Held<IPixvertManager> pictures;
  if (FAILED(toolkit::CreateRegistering(CLSID_PiconCache, IID_IPiconCache, "rvx.so", cache.out())) ||
      FAILED(toolkit::CreateRegistering(CLSID_ZXR, IID_IZXR, "zxr_mmx.so", raster.out())) ||
      FAILED(toolkit::CreateRegistering(CLSID_FormatManager, IID_IPixvertManager2, "pixvert2.so", pictures.out()))) {
    std::fprintf(stderr, "picontool: the picon cache cannot be made\n");
    return 1;
  }
  if (const HRESULT hr = cache.p->Init(); FAILED(hr)) {
    std::fprintf(stderr, "picontool: the picon cache cannot start (0x%08X)\n", unsigned(hr));
    return 1;
  }
  const FILETIME time = last_write_time(path);
  ZxrSurface picon{nullptr, ZXR_FORMAT_RGB24, 0, width, height};
  const HRESULT hr = cache.p->GetPicon(path, 0, &picon, time.dwLowDateTime, time.dwHighDateTime);
  cache.p->CloseCache();
  std::printf("0x%08X\n", unsigned(hr));
  const bool made = hr == PICON_FROM_CACHE || hr == PICON_MADE_NOT_CACHED || hr == PICON_MADE;
  bool saved = true;
  if (made && png != nullptr && !save_png(picon, png)) {
    std::fprintf(stderr, "picontool: cannot write %s\n", png);
    saved = false;
  }
  if (picon.bits != nullptr) raster.p->FreeBuffer(picon.bits);
  return made && saved ? 0 : 1;
}
