// Saving a picture as a metafile that draws it as one bitmap. GDI records the metafile in
// memory; the bytes (behind the placeable header for a Windows metafile) then go out through
// the translator's stream, so a save into memory stays in memory and a file is replaced only
// when the save completes. No temporary file is involved.
#include <cstdlib>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/metafile/metafile_format.h"
#include "win/gdi.h"
#include "win/gdi_metafile.h"

namespace pixvert {
namespace {

const BITMAPINFO* info_of(const SNorvBitMap& bitmap) { return reinterpret_cast<const BITMAPINFO*>(bitmap.header); }

// A Windows metafile whose window is the twips box, with the picture stretched over it.
HRESULT record_windows_metafile(const SNorvBitMap& bitmap, const TwipsBox& box, std::vector<std::uint8_t>& bytes) {
  HDC dc = CreateMetaFileA(nullptr);
  if (dc == nullptr) return E_FAIL;
  const LONG width = bitmap.header->biWidth, height = std::abs(bitmap.header->biHeight);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, box.width, box.height, nullptr);
  const bool drawn = StretchDIBits(dc, 0, 0, box.width, box.height, 0, 0, width, height, bitmap.bits,
                                   info_of(bitmap), DIB_RGB_COLORS, SRCCOPY) != 0;
  HMETAFILE metafile = CloseMetaFile(dc);
  if (metafile == nullptr) return E_FAIL;
  HRESULT hr = drawn ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) {
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    bytes.resize(size);
    if (size == 0 || GetMetaFileBitsEx(metafile, size, bytes.data()) != size) hr = E_FAIL;
  }
  if (!DeleteMetaFile(metafile)) hr = E_FAIL;
  return hr;
}

// An enhanced metafile made for the screen, whose frame is the picture at the screen's size of
// a pixel, with the picture set into it pixel for pixel.
HRESULT record_enhanced_metafile(const SNorvBitMap& bitmap, const ScreenMetrics& screen,
                                 std::vector<std::uint8_t>& bytes) {
  const LONG width = bitmap.header->biWidth, height = std::abs(bitmap.header->biHeight);
  if (screen.pixelsX <= 0 || screen.pixelsY <= 0) return E_FAIL;
  const RECT frame{0, 0, static_cast<LONG>(std::int64_t{screen.millimetresX} * width * 100 / screen.pixelsX),
                   static_cast<LONG>(std::int64_t{screen.millimetresY} * height * 100 / screen.pixelsY)};
  HDC reference = CreateCompatibleDC(nullptr);
  if (reference == nullptr) return E_FAIL;
  HDC dc = CreateEnhMetaFileA(reference, nullptr, &frame, nullptr);
  DeleteDC(reference);
  if (dc == nullptr) return E_FAIL;
  const int lines = SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                                      static_cast<UINT>(height), bitmap.bits, info_of(bitmap), DIB_RGB_COLORS);
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  if (metafile == nullptr) return E_FAIL;
  HRESULT hr = lines == height ? S_OK : E_FAIL;
  if (SUCCEEDED(hr)) {
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    bytes.resize(size);
    if (size == 0 || GetEnhMetaFileBits(metafile, size, bytes.data()) != size) hr = E_FAIL;
  }
  if (!DeleteEnhMetaFile(metafile)) hr = E_FAIL;
  return hr;
}

}  // namespace

HRESULT MetafileFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

HRESULT MetafileFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  const bool enhanced = saveEnhanced_;
  const LONG rows = std::abs(source->header->biHeight);
  ProgressInfo record{0, rows, 0, source->pixelFormat == PF_RGB24 ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, PF_RGB24, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth, height = std::abs(bitmap->header->biHeight);
  if (width <= 0 || height == 0) return refuse(E_INVALIDARG, saveName_, "an empty picture cannot be saved");
  const std::optional<ScreenMetrics> screen = screen_metrics();
  if (!screen) return E_FAIL;

  std::vector<std::uint8_t> bytes;
  if (enhanced) {
    hr = record_enhanced_metafile(*bitmap, *screen, bytes);
  } else {
    const TwipsBox box = twips_box(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), *screen);
    const auto head = placeable_header_bytes(box.width, box.height);
    bytes.assign(head.begin(), head.end());
    std::vector<std::uint8_t> body;
    hr = record_windows_metafile(*bitmap, box, body);
    bytes.insert(bytes.end(), body.begin(), body.end());
  }
  if (FAILED(hr)) return refuse(E_FAIL, saveName_, "the picture cannot be recorded as a metafile");
  // A stop while the file is being made fails the save; the file it was to replace stays.
  if (progress != nullptr && progress->UpdateProgress(&record) != S_OK) return E_FAIL;

  SaveTarget target(stream_);
  if (FAILED(target.open(saveName_))) return E_FAIL;
  stream_->SetByteOrder(1);
  if (FAILED(target.write(bytes))) return E_FAIL;
  record.rowsDone = height;
  record.pass = record.passCount - 1;
  if (progress != nullptr && progress->UpdateProgress(&record) != S_OK) return E_ABORT;
  return FAILED(target.commit()) ? E_FAIL : S_OK;
}

}  // namespace pixvert
