// The PNG save: 24-bit pictures as RGB, 32-bit ones as RGBA (alpha kept), anything else as RGB
// after conversion; always 8 bits a channel and Adam7-interlaced, rows handed to libpng
// straight from the picture's memory.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/formats/png/png_codec.h"
#include "pixvert/formats/png/png_format.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"

namespace pixvert {

HRESULT PngFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  // A name the buffer cannot hold is refused, never cut short.
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_FAIL;
  std::lock_guard hold(png_codec_lock());
  clear_refusal();
  return encode(image, save_progress_sink(progress));
}

HRESULT PngFormat::encode(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);

  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->header == nullptr || bitmap->bits == nullptr)
    return refuse(E_FAIL, saveName_, "no picture to save");
  // The picture's own depth decides: nothing of an earlier load or probe takes part.
  const DWORD original = bitmap->pixelFormat;
  ComPtr<IPixvertImage> picture;
  const HRESULT converted = picture_in_format(image, original == PF_RGBA32 ? PF_RGBA32 : PF_RGB24, progress,
                                              &picture, &bitmap);
  if (FAILED(converted))
    return refuse(converted, saveName_, "picture of format 0x%x cannot become 24-bit", static_cast<unsigned>(original));
  const bool alpha = bitmap->pixelFormat == PF_RGBA32;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  const LONG height = std::labs(storedHeight);
  if (width <= 0 || height == 0) return refuse(E_FAIL, saveName_, "picture of %ld x %ld pixels",
                                               static_cast<long>(width), static_cast<long>(height));
  LONG pitch = 0;
  picture->GetImageBytes(&pitch);

  SaveTarget target(stream_);
  if (const HRESULT hr = target.open(saveName_); FAILED(hr)) return hr;
  stream_->SetByteOrder(kLittleEndian);
  bool written = false;
  bool stopped = false;
  bool writerMade = false;
  {
    PngWriter writer(saveName_);
    writerMade = writer.created();
    if (writerMade) {
      png_structp png = writer.png;
      png_infop info = writer.info;
      // Bottom-up pictures (positive height) keep the top line in the last memory row.
      auto* bits = static_cast<png_byte*>(bitmap->bits);
      png_bytep top = storedHeight > 0 ? bits + static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(pitch)
                                       : bits;
      const std::ptrdiff_t step = storedHeight > 0 ? -static_cast<std::ptrdiff_t>(pitch) : pitch;
      const LONG stages = 7 + (original == PF_PAL8 ? 0 : 1);
      ProgressInfo record{0, height, 0, stages};
      written = png_guarded(png, [&] {
        png_bind_stream_writer(png, stream_);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_bgr(png);
        const int passes = png_set_interlace_handling(png);
        if (progress != nullptr) progress->SetProgressState(stages);
        for (int pass = 0; pass < passes; ++pass) {
          record.pass = pass;
          for (LONG i = 0; i < height; ++i) {
            if (progress != nullptr) {
              record.rowsDone = i;
              if (progress->UpdateProgress(&record) == S_FALSE) {
                stopped = true;
                return;
              }
            }
            png_bytep row = top + step * i;
            png_write_rows(png, &row, 1);
          }
        }
        png_write_end(png, info);
      });
    }
  }
  // A failed or stopped save keeps nothing; only a whole file replaces the old one.
  if (!written) return writerMade ? E_FAIL : refuse(E_FAIL, saveName_, "PNG structures cannot be made");
  if (stopped) return E_ABORT;
  return target.commit();
}

}  // namespace pixvert
