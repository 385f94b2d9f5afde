// Loading a picture file: the file is read whole, scanned for its first usable pixel map, and
// every band of that map's depth drawn into a cleared picture, placed by its offset in the
// frame. A damaged walk, a band that cannot be placed or a load the progress sink stops fail
// with nothing handed out.
#include <cstring>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/formats/pict/pict_format.h"

namespace pixvert {
namespace {

// Two code bytes stand for at most 128 bytes of a row.
constexpr std::uint64_t kBestPackBitsRatio = 64;

}  // namespace

HRESULT PictFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** result,
                             IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                             DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || result == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *result = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  ProgressScope scope(progress);
  std::vector<std::uint8_t> file;
  PictRect frame;
  PictScan found;
  if (scan(name, file, frame, found) != S_OK) return E_FAIL;
  const int depth = found.pixmap.depth();
  const DWORD produced = pict_produced_format(depth);
  if (produced == 0) return E_UNEXPECTED;
  const LONG width = frame.width(), rows = frame.height();
  if (!picture_size_acceptable(name, width, rows, produced, pixelFormat)) return E_FAIL;
  // A few hundred bytes of file do not make a picture of hundreds of megabytes.
  const std::uint64_t pictureBytes = std::uint64_t{GetImageBytesForFormat(produced, width)} * static_cast<std::uint64_t>(rows);
  if (!declared_size_plausible(name, pictureBytes, file.size(), kBestPackBitsRatio)) return E_FAIL;

  ProgressInfo record{0, rows, 1, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture_or_fail(request, produced, width, rows, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;

  PictCanvas canvas;
  canvas.bits = static_cast<BYTE*>(bitmap->bits);
  canvas.pitch = GetImageBytesForFormat(produced, width);
  canvas.palette = reinterpret_cast<RGBQUAD*>(bitmap->header + 1);
  canvas.paletteEntries = (GetInfoSizeForBitmap(produced) - sizeof(BITMAPINFOHEADER)) / sizeof(RGBQUAD);
  canvas.frame = frame;
  canvas.depth = depth;
  // Parts of the frame that no band covers stay black, also in a caller's buffer.
  std::memset(canvas.bits, 0, canvas.pitch * static_cast<std::size_t>(rows));
  if (progress != nullptr) {
    canvas.rowDone = [&] {
      ++record.rowsDone;
      return progress->UpdateProgress(&record) == S_OK;
    };
  }
  hr = pict_draw(file, found.position, canvas);
  if (hr != S_OK) return refuse(E_FAIL, name, hr == E_ABORT ? "the load was stopped" : "the picture's pixel maps are damaged");

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, static_cast<LONG>(file.size()), result);
}

}  // namespace pixvert
