// The open movie and the load of its current frame. The movie stays open between loads, so that
// the frames of one movie are read one after another without opening it again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/avi/avi_format.h"

namespace pixvert {
namespace {

// Opens a movie through Video for Windows, decodes the frame that currentFrame_ selects and hands
// it out as a picture in the pixel format the caller asks for. ReadStep is the way in: it reuses
// the open movie when the name matches and otherwise goes through open_movie. Both routes end in
// fetch_current_frame, which fills frame_ and the layout fields that the copy relies on. A failure
// on either route closes the movie.
struct FrameShape {
  DWORD pixelFormat;
  DWORD bytesPerPixel;
  DWORD colourTableSize;
};

// The 1024 bytes are 256 palette entries of 4 bytes, which lie between the header and the pixels
// of an 8-bit frame. Other depths, such as 4, give no shape and the load is refused.
std::optional<FrameShape> shape_of(WORD bitCount) {
  switch (bitCount) {
    case 8: return FrameShape{PF_PAL8, 1, 1024};
    case 16: return FrameShape{PF_RGB555, 2, 0};
    case 24: return FrameShape{PF_RGB24, 3, 0};
    case 32: return FrameShape{PF_RGBA32, 4, 0};
    default: return std::nullopt;
  }
}

// A stream's compressor as its four characters, or as a number when they are not letters.
std::string compressor_name(PAVISTREAM stream) {
  AVISTREAMINFOA info{};
  if (AVIStreamInfoA(stream, &info, sizeof info) != AVIERR_OK) return "unknown";
  std::string name;
  // The code's lowest byte is its first character: 0x64697663 gives "cvid". A handler of 0 fails
  // the printable test below and comes out as 0x00000000.
  for (int k = 0; k < 4; ++k) name.push_back(static_cast<char>((info.fccHandler >> (8 * k)) & 0xFF));
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return "\"" + name + "\"";
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(info.fccHandler));
  return number;
}

}  // namespace

void AviFormat::close_movie() {
  // Released in the reverse of the order in which open_movie acquires them, since the frame reader
  // uses the stream and the stream belongs to the file. frame_ points into the reader's memory, so
  // it is cleared too.
  if (frames_ != nullptr) AVIStreamGetFrameClose(frames_);
  if (video_ != nullptr) AVIStreamRelease(video_);
  if (file_ != nullptr) AVIFileRelease(file_);
  frames_ = nullptr;
  video_ = nullptr;
  file_ = nullptr;
  frame_ = nullptr;
  movieOpen_ = false;
}

HRESULT AviFormat::fetch_current_frame(const char* name) {
  // A fractional position gives the frame it has reached: 2.7 fetches frame 2.
  const auto index = static_cast<LONG>(std::floor(currentFrame_));
  frame_ = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames_, index));
  if (frame_ == nullptr)
    return refuse(E_FAIL, name, "frame %ld of the movie cannot be decoded (compressor %s)", static_cast<long>(index),
                  compressor_name(video_).c_str());
  const std::optional<FrameShape> shape = shape_of(frame_->biBitCount);
  if (!shape) return refuse(E_FAIL, name, "the movie's frames have %u bits per pixel", static_cast<unsigned>(frame_->biBitCount));
  producedFormat_ = shape->pixelFormat;
  bytesPerPixel_ = shape->bytesPerPixel;
  colourTableSize_ = shape->colourTableSize;
  frameSize_ = frame_->biSizeImage;
  // A header may leave biSizeImage at 0 for uncompressed pixels, so the size is worked out from
  // rows padded to 4 bytes: 5 pixels of 3 bytes take 15, padded to 16, and 4 such rows make 64.
  if (frameSize_ == 0) {
    const std::uint64_t stride = (std::uint64_t{static_cast<DWORD>(frame_->biWidth)} * bytesPerPixel_ + 3) / 4 * 4;
    frameSize_ = static_cast<DWORD>(stride * static_cast<DWORD>(frame_->biHeight));
  }
  return S_OK;
}

HRESULT AviFormat::open_movie(const char* name) {
  close_movie();
  if (AVIFileOpenA(&file_, name, OF_READ, nullptr) != AVIERR_OK) {
    file_ = nullptr;
    return refuse(E_INVALIDARG, name, "the file cannot be opened as a movie");
  }
  HRESULT result = E_FAIL;
  if (AVIFileGetStream(file_, &video_, streamtypeVIDEO, 0) != AVIERR_OK) {
    video_ = nullptr;
    result = refuse(E_FAIL, name, "the movie has no video stream");
  } else if ((frames_ = AVIStreamGetFrameOpen(video_, nullptr)) == nullptr) {
    result = refuse(E_FAIL, name, "no decompressor reads the movie's video (compressor %s)", compressor_name(video_).c_str());
  } else {
    result = fetch_current_frame(name);
  }
  if (FAILED(result)) {
    close_movie();
    return result;
  }
  // Set only after a first frame has been decoded, so a movie marked open has frame_ and its
  // layout fields filled.
  movieName_ = name;
  movieOpen_ = true;
  return S_OK;
}

HRESULT AviFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                            BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  try {
    // A movie whose frame cannot be fetched is closed, so that nothing answers from a frame
    // that is not there.
    if (is_open_as(name) && FAILED(fetch_current_frame(name))) {
      close_movie();
      return E_FAIL;
    }
    if (!is_open_as(name) && FAILED(open_movie(name))) return E_FAIL;
  } catch (const std::exception& e) {
    close_movie();
    return refuse(E_FAIL, name, "the movie cannot be read: %s", e.what());
  }
  const LONG width = frame_->biWidth;
  const LONG height = frame_->biHeight;
  if (!picture_size_acceptable(name, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                               producedFormat_, pixelFormat)) {
    return E_FAIL;
  }
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  ComPtr<IPixvertImage> picture;
  HRESULT hr = make_load_picture(request, producedFormat_, width, height, &picture);
  // These two codes reach the caller unchanged, so that a buffer too small can be told from a
  // failed load; other failures become E_FAIL.
  if (hr == PIXVERT_E_BUFFER_TOO_SMALL || hr == E_INVALIDARG) return hr;
  if (FAILED(hr)) return E_FAIL;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->header == nullptr || bitmap->bits == nullptr) return E_FAIL;
  // The frame's header and colour table, then its pixels, as far as the picture holds them.
  const auto* packed = reinterpret_cast<const std::uint8_t*>(frame_);
  std::memcpy(bitmap->header, packed, sizeof(BITMAPINFOHEADER));
  bitmap->header->biHeight = height;
  if (colourTableSize_ != 0) std::memcpy(bitmap->header + 1, packed + sizeof(BITMAPINFOHEADER), colourTableSize_);
  const std::size_t pictureBytes = GetBitsSizeForFormat(producedFormat_, width, height);
  // The smaller size wins, so a short frame is not read past its stated size and a long one does
  // not overrun the picture: with 64 and 60, 60 bytes are copied.
  std::memcpy(bitmap->bits, packed + sizeof(BITMAPINFOHEADER) + colourTableSize_,
              std::min<std::size_t>(pictureBytes, frameSize_));
  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, producedFormat_, picture.get(), progress, &loaded);
  if (FAILED(hr)) return E_FAIL;
  // A frame of a movie carries no file size.
  loaded->SetSource(static_cast<IPixvertFormat*>(this));
  *image = loaded.detach();
  return S_OK;
}

}  // namespace pixvert
