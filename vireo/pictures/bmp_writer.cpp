/*
 * Saves pixel rows as a BMP file and makes an icon from what the display shows. The shorter
 * MakeIcon takes the display from the engine's state and calls the longer one, which copies the
 * screen to a surface, widens its pixels to 24 bits, scales them and passes the result to
 * SaveBMPfile. Surfaces and pixel blocks are released by their owners on each return, but the
 * surface lock is not, so it has to be undone by hand on the paths that leave while it is held.
 */
#include "pictures/bmp_writer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/vireo_state.h"
#include "display/surface_calls.h"
#include "display/surfaces.h"
#include "norv/temporary_file.h"
#include "pictures/picture_memory.h"
#include "pictures/scaler.h"
#include "win/file.h"
#include "win/process.h"

namespace vireo {
namespace {

bool WriteAll(HANDLE file, const void* data, std::size_t size) {
  DWORD written = 0;
  // WriteFile can succeed with fewer bytes than asked for, so a short count is a failure too.
  return WriteFile(file, data, DWORD(size), &written, nullptr) && written == size;
}

// Owns one page block.
struct DibBlock {
  std::uint8_t* bits = nullptr;
  ~DibBlock() { FreeDibBits(bits); }
};

// Holds one reference; the pointer stays null if the surface was never made, hence the test before
// Release.
struct SurfaceRef {
  IDirectDrawSurface* surface = nullptr;
  ~SurfaceRef() {
    if (surface) surface->Release();
  }
};

}  // namespace

bool SaveBMPfile(const char* fileName, int width, int height, int bitsPerPixel, const PaletteEntry* palette,
                 const std::uint8_t* bits) {
  const std::uint32_t stride = DibStride(width, bitsPerPixel);
  if (!fileName || !bits || stride == 0 || height <= 0 || height > kMaxPictureSide) return false;
  // Multiplied in 64 bits, so a large stride and height cannot wrap before the limit is checked.
  const std::uint64_t imageBytes = std::uint64_t(stride) * std::uint64_t(height);
  // A palette passed with 24 or more bits is ignored. With one at 8 bits there are 256 entries and
  // the pixels start at 14 + 40 + 1024 = 1078; without one they start at 54.
  const std::uint32_t colours = palette && bitsPerPixel < 24 ? 1u << bitsPerPixel : 0;
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  if (imageBytes + offset > kMaxPictureBytes) return false;

  const BmpFileHeader file{{'B', 'M'}, std::uint32_t(offset + imageBytes), 0, 0, offset};
  const BmpInfoHeader info{40, width, height, 1, std::uint16_t(bitsPerPixel), 0, 0, 0, 0, colours, 0};
  std::vector<std::uint8_t> headers(offset);
  std::memcpy(headers.data(), &file, sizeof file);
  std::memcpy(headers.data() + sizeof file, &info, sizeof info);
  for (std::uint32_t i = 0; i < colours; ++i) {
    std::uint8_t* entry = headers.data() + 54 + 4 * i;
    // BMP palette entries are stored blue first, with a zero fourth byte.
    entry[0] = palette[i].blue;
    entry[1] = palette[i].green;
    entry[2] = palette[i].red;
    entry[3] = 0;
  }

  norv::TemporaryFile temporary(fileName, "vir");
  if (temporary.name().empty()) return false;
  // Share mode 0 keeps others from opening the file while it is half written.
  HANDLE handle = CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool written = WriteAll(handle, headers.data(), 14) && WriteAll(handle, headers.data() + 14, 40 + 4 * colours) &&
                       WriteAll(handle, bits, std::size_t(imageBytes));
  // Closed even after a failed write, and before the replacement, which an open unshared handle
  // would block. A failed close also keeps the old file in place.
  const bool closed = CloseHandle(handle);
  return written && closed && SUCCEEDED(temporary.replace(fileName));
}

bool MakeIcon(IDirectDraw* directDraw, IDirectDrawSurface* primary, int displayBitsPerPixel, const char* fileName,
              int width, int height) {
  // The unpacking below assumes 5-6-5 pixels; a 15-bit screen would come out in wrong colours, so
  // it is refused as well.
  if (displayBitsPerPixel != 16) {
    Trace("MakeIcon() failed because we currently only support 16 bit HiColor\n");
    return false;
  }
  SurfaceRef frame;
  if (!directDraw || !primary || Display2Surface(directDraw, primary, &frame.surface) < 0) {
    Trace("Display2Surface failed during MakeIcon()\n");
    return false;
  }
  SurfaceMemory memory;
  if (LockSurface(frame.surface, memory) < 0) {
    Trace("GetSurfaceInfo failed during MakeIcon()\n");
    return false;
  }
  const int frameWidth = memory.width;
  const int frameHeight = memory.height;
  DibBlock whole{AllocDibBits(frameWidth, frameHeight, 24)};
  DibBlock icon{AllocDibBits(width, height, 24)};
  if (!whole.bits || !icon.bits) {
    // The frame is still locked here, and SurfaceRef only releases it.
    SafeUnlock(frame.surface, nullptr);
    Trace("MakeIcon failed.\tUnable to alloc 24 bit DIBs\n");
    return false;
  }
  const int wholeStride = int(DibStride(frameWidth, 24));
  for (int y = 0; y < frameHeight; ++y) {
    const std::uint8_t* source = memory.memory + std::ptrdiff_t(y) * memory.pitch;
    // BMP rows run from the bottom up, so row 0 of a 480-row frame goes to row 479 of the block.
    std::uint8_t* target = whole.bits + std::ptrdiff_t(frameHeight - 1 - y) * wholeStride;
    for (int x = 0; x < frameWidth; ++x) {
      // The low 5 bits are blue, the middle 6 green and the top 5 red. Each moves to the top of
      // its byte with the low bits left zero, so white 0xFFFF becomes 248, 252, 248 rather than
      // 255 throughout.
      const unsigned v = unsigned(source[2 * x]) | unsigned(source[2 * x + 1]) << 8;
      target[3 * x] = std::uint8_t((v << 3) & 0xFF);
      target[3 * x + 1] = std::uint8_t((v >> 3) & 0xFC);
      target[3 * x + 2] = std::uint8_t((v >> 8) & 0xF8);
    }
  }
  // Nothing reads the surface after this, so the failures below need no unlock.
  SafeUnlock(frame.surface, nullptr);
  if (!ScaleImage24(whole.bits, frameWidth, frameHeight, wholeStride, icon.bits, width, height,
                    int(DibStride(width, 24)))) {
    Trace("MakeIcon failed.\tUnable to scale icon\n");
    return false;
  }
  if (!SaveBMPfile(fileName, width, height, 24, nullptr, icon.bits)) {
    Trace("MakeIcon failed.\tUnable to SaveBMPfile\n");
    return false;
  }
  return true;
}

bool MakeIcon(const char* fileName, int width, int height) {
  VireoState* state = GetVireoState();
  if (!state || !state->directDraw) return false;
  IDirectDraw* directDraw = nullptr;
  // QueryInterface adds a reference, which is given back below whether or not the icon was made.
  if (state->directDraw->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&directDraw)) < 0) return false;
  // A null primary surface needs no test here, because the longer form refuses it.
  const bool made = MakeIcon(directDraw, state->primarySurface, CurrentPlayDepth(), fileName, width, height);
  directDraw->Release();
  return made;
}

}  // namespace vireo
