// The JPEG save: every picture is written as a three-component colour JPEG at the quality the
// compression value names, one line at a time straight from the picture's rows.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/formats/jpeg/jpeg_format.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"

namespace pixvert {

HRESULT JpegFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  // A name the buffer cannot hold is refused, never cut short.
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_FAIL;
  std::lock_guard hold(jpeg_codec_lock());
  clear_refusal();
  return encode(image, save_progress_sink(progress));
}

HRESULT JpegFormat::encode(IPixvertImage2* image, IFotrixProgress* progress) {
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->header == nullptr || bitmap->bits == nullptr)
    return refuse(E_FAIL, saveName_, "no picture to save");
  const LONG stages = bitmap->pixelFormat == PF_RGB24 ? 1 : 2;
  ProgressScope scope(progress);
  if (progress != nullptr) progress->SetProgressState(stages);

  // Grey and palette pictures are written as colour: the codec is only ever given 24-bit rows.
  const DWORD original = bitmap->pixelFormat;
  ComPtr<IPixvertImage> picture;
  if (FAILED(picture_in_format(image, PF_RGB24, progress, &picture, &bitmap)))
    return refuse(E_FAIL, saveName_, "picture of format 0x%x cannot become 24-bit", static_cast<unsigned>(original));
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  const LONG height = std::labs(storedHeight);
  if (width <= 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
    return refuse(E_FAIL, saveName_, "a JPEG cannot hold %ld x %ld pixels",
                  static_cast<long>(width), static_cast<long>(height));

  SaveTarget target(stream_);
  if (FAILED(target.open(saveName_))) return E_FAIL;
  stream_->SetByteOrder(kLittleEndian);
  jpeg_bind_error_manager(reinterpret_cast<j_common_ptr>(&compress_), &compressErrors_, saveName_);
  struct CodecState {
    jpeg_compress_struct* codec;
    bool created = false;
    ~CodecState() {
      if (created) jpeg_destroy_compress(codec);
    }
  } state{&compress_};

  // Bottom-up pictures (positive height) keep the top line in the last memory row.
  const std::size_t pitch = GetImageBytesForFormat(PF_RGB24, width);
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  BYTE* top = storedHeight > 0 ? bits + static_cast<std::size_t>(height - 1) * pitch : bits;
  const std::ptrdiff_t step = storedHeight > 0 ? -static_cast<std::ptrdiff_t>(pitch)
                                               : static_cast<std::ptrdiff_t>(pitch);
  ProgressInfo info{0, height, 0, stages};
  bool stopped = false;
  const bool written = jpeg_guarded(compressErrors_, [&] {
    jpeg_create_compress(&compress_);
    state.created = true;
    jpeg_bind_stream_destination(&compress_, &destination_, stream_);
    compress_.image_width = static_cast<JDIMENSION>(width);
    compress_.image_height = static_cast<JDIMENSION>(height);
    compress_.input_components = 3;
    compress_.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compress_);
    // The rows hold blue, green, red; the codec reads them in that order.
    compress_.in_color_space = JCS_EXT_BGR;
    jpeg_set_quality(&compress_, compressionValue_, TRUE);
    jpeg_start_compress(&compress_, TRUE);
    while (compress_.next_scanline < compress_.image_height) {
      JSAMPROW row = top + step * static_cast<std::ptrdiff_t>(compress_.next_scanline);
      jpeg_write_scanlines(&compress_, &row, 1);
      if (progress != nullptr) {
        info.rowsDone = static_cast<std::int32_t>(compress_.next_scanline);
        if (progress->UpdateProgress(&info) != S_OK) {
          stopped = true;
          return;
        }
      }
    }
    jpeg_finish_compress(&compress_);
  });
  // A failed or stopped save keeps nothing; only a whole file replaces the old one.
  if (!written) return E_FAIL;  // reported by the library's error exit
  if (stopped) return E_FAIL;
  return FAILED(target.commit()) ? E_FAIL : S_OK;
}

}  // namespace pixvert
