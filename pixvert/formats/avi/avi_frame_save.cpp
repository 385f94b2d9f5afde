// Saving one frame at the current frame index: appended to the movie's video stream (a new
// movie for the first frame), an uncompressed frame overwritten in place, or a frame compressed
// by the chosen compressor and appended.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/formats/avi/avi_chunks.h"
#include "pixvert/formats/avi/avi_format.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"

namespace pixvert {
namespace {

constexpr DWORD kNewMovieRate = 30;

// A picture as a movie frame: its header (with the colour table of 8-bit pictures) and its
// bottom-up rows.
struct FramePicture {
  ComPtr<IPixvertImage> picture;  // keeps the bits alive
  std::vector<std::uint8_t> format;
  const std::uint8_t* bits = nullptr;
  DWORD size = 0;
  BITMAPINFOHEADER header{};
};

bool movie_pixel_format(DWORD format) {
  return format == PF_PAL8 || format == PF_RGB555 || format == PF_RGB24 || format == PF_RGBA32;
}

HRESULT frame_picture(IPixvertImage2* image, FramePicture& frame) {
  if (image == nullptr) return E_FAIL;
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->header == nullptr || bitmap->bits == nullptr) return E_FAIL;
  // Pictures in formats a movie frame cannot hold are saved as 24-bit frames.
  const DWORD format = movie_pixel_format(bitmap->pixelFormat) ? bitmap->pixelFormat : PF_RGB24;
  if (FAILED(picture_in_format(image, format, nullptr, &frame.picture, &bitmap))) return E_FAIL;
  LONG pitch = 0;
  frame.picture->GetImageBytes(&pitch);
  frame.header = *bitmap->header;
  frame.header.biSize = sizeof(BITMAPINFOHEADER);
  frame.header.biHeight = std::abs(frame.header.biHeight);
  frame.header.biCompression = BI_RGB;
  frame.size = static_cast<DWORD>(frame.header.biHeight) * static_cast<DWORD>(pitch);
  frame.header.biSizeImage = frame.size;
  frame.bits = static_cast<const std::uint8_t*>(bitmap->bits);
  const std::size_t table = frame.header.biBitCount <= 8 ? 1024 : 0;
  if (table != 0) frame.header.biClrUsed = 256;
  frame.format.resize(sizeof(BITMAPINFOHEADER) + table);
  std::memcpy(frame.format.data(), &frame.header, sizeof frame.header);
  if (table != 0) std::memcpy(frame.format.data() + sizeof frame.header, bitmap->header + 1, table);
  return S_OK;
}

// Whether the file existed; it is made (empty) when it did not, as the first sign that it can be
// written.
bool file_existed(const char* name, bool& writable) {
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  writable = file != INVALID_HANDLE_VALUE;
  const bool existed = writable && GetLastError() == ERROR_ALREADY_EXISTS;
  if (writable) CloseHandle(file);
  return existed;
}

// A file that a save made and that holds no movie when the save fails is removed again, so
// that a later save into that name starts a new movie instead of refusing an empty file.
class MadeFile {
 public:
  MadeFile(const char* name, bool made) : name_(name), made_(made) {}
  ~MadeFile() {
    if (made_) DeleteFileA(name_);
  }
  MadeFile(const MadeFile&) = delete;
  MadeFile& operator=(const MadeFile&) = delete;
  void keep() { made_ = false; }

 private:
  const char* name_;
  bool made_;
};

struct OpenVideo {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  AVISTREAMINFOA info{};
  BITMAPINFOHEADER format{};
  ~OpenVideo() {
    AVIStreamRelease(stream);
    AVIFileRelease(file);
  }
  void release() {
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    stream = nullptr;
    file = nullptr;
  }
};

// The existing movie's video stream, opened for appending; E_INVALIDARG when there is none.
HRESULT open_existing(const char* name, OpenVideo& video) {
  if (AVIFileOpenA(&video.file, name, OF_READWRITE, nullptr) != AVIERR_OK) return E_INVALIDARG;
  if (AVIFileGetStream(video.file, &video.stream, streamtypeVIDEO, 0) != AVIERR_OK ||
      AVIStreamInfoA(video.stream, &video.info, sizeof video.info) != AVIERR_OK ||
      video.info.fccType != streamtypeVIDEO) {
    return E_INVALIDARG;
  }
  LONG size = sizeof video.format;
  if (AVIStreamReadFormat(video.stream, 0, &video.format, &size) != AVIERR_OK || size < LONG{sizeof video.format}) {
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT create_movie(const char* name, DWORD handler, DWORD quality, std::span<const std::uint8_t> format,
                     OpenVideo& video) {
  if (AVIFileOpenA(&video.file, name, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) return E_INVALIDARG;
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  info.fccHandler = handler;
  info.dwScale = 1;
  info.dwRate = kNewMovieRate;
  info.dwQuality = quality;
  if (AVIFileCreateStreamA(video.file, &video.stream, &info) != AVIERR_OK ||
      AVIStreamSetFormat(video.stream, 0, const_cast<std::uint8_t*>(format.data()), static_cast<LONG>(format.size())) !=
          AVIERR_OK) {
    return E_FAIL;
  }
  video.info = info;
  return S_OK;
}

// The rows in the order the stream keeps them: turned over for a top-down stream.
std::vector<std::uint8_t> rows_for_stream(const FramePicture& frame, const BITMAPINFOHEADER& stream) {
  std::vector<std::uint8_t> rows(frame.bits, frame.bits + frame.size);
  if (stream.biHeight >= 0 || frame.header.biHeight == 0) return rows;
  const std::size_t pitch = frame.size / static_cast<DWORD>(frame.header.biHeight);
  for (LONG y = 0; y < frame.header.biHeight; ++y) {
    std::memcpy(rows.data() + pitch * static_cast<std::size_t>(y),
                frame.bits + pitch * static_cast<std::size_t>(frame.header.biHeight - 1 - y), pitch);
  }
  return rows;
}

bool same_shape(const BITMAPINFOHEADER& stream, const BITMAPINFOHEADER& picture) {
  return stream.biWidth == picture.biWidth && std::abs(stream.biHeight) == picture.biHeight &&
         stream.biBitCount == picture.biBitCount;
}

}  // namespace

HRESULT AviFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR) {
  if (!keep_name(saveName_, name)) return E_INVALIDARG;
  // A movie being read is closed before it changes under the reader.
  if (is_open_as(name)) close_movie();
  return compressor_ != 0 ? save_compressed(name, image) : save_uncompressed(name, image);
}

HRESULT AviFormat::save_uncompressed(const char* name, IPixvertImage2* image) {
  const auto index = static_cast<LONG>(std::floor(currentFrame_));
  if (index < 0) return E_INVALIDARG;
  FramePicture frame;
  if (FAILED(frame_picture(image, frame))) return E_FAIL;
  bool writable = false;
  const bool existed = file_existed(name, writable);
  if (!writable) return E_INVALIDARG;
  MadeFile made(name, !existed);
  OpenVideo video;
  std::vector<std::uint8_t> rows;
  if (existed) {
    HRESULT hr = open_existing(name, video);
    if (FAILED(hr)) return hr;
    // Only uncompressed frames of the movie's own size and depth are written into it.
    if (static_cast<DWORD>(index) > video.info.dwLength || video.format.biCompression != BI_RGB ||
        !same_shape(video.format, frame.header)) {
      return E_INVALIDARG;
    }
    rows = rows_for_stream(frame, video.format);
    if (static_cast<DWORD>(index) < video.info.dwLength) {
      video.release();
      hr = overwrite_frame(name, static_cast<std::uint32_t>(index), rows.data(), frame.size);
      if (SUCCEEDED(hr)) {
        framesWritten_ = true;
        lastWritten_ = name;
        frameCount_ = std::max<LONG>(frameCount_, index + 1);
      }
      return hr;
    }
  } else {
    if (index != 0) return E_INVALIDARG;
    const HRESULT hr = create_movie(name, 0, 0, frame.format, video);
    if (FAILED(hr)) return hr;
    frameScale_ = 1;
    frameRate_ = static_cast<LONG>(kNewMovieRate);
    rows.assign(frame.bits, frame.bits + frame.size);
  }
  // Every uncompressed frame stands on its own: each one is indexed as a key frame.
  const HRESULT written = AVIStreamWrite(video.stream, index, 1, rows.data(), static_cast<LONG>(frame.size),
                                         AVIIF_KEYFRAME, nullptr, nullptr);
  if (written != AVIERR_OK) return written;
  made.keep();
  framesWritten_ = true;
  lastWritten_ = name;
  frameCount_ = std::max<LONG>(frameCount_, index + 1);
  return S_OK;
}

HRESULT AviFormat::overwrite_frame(const char* name, std::uint32_t frame, const void* bits, std::uint32_t size) {
  AviFileBytes bytes(name);
  if (!bytes.ok()) return E_FAIL;
  const auto places = walk_avi(bytes);
  if (!places) return E_FAIL;
  // The frame is written only where the index places it and the chunk there is of its size.
  const auto at = indexed_frame(bytes, *places, first_video_stream(*places), frame, size);
  if (!at) return E_FAIL;
  return bytes.write(*at, std::span(static_cast<const std::uint8_t*>(bits), size)) ? S_OK : E_FAIL;
}

HRESULT AviFormat::save_compressed(const char* name, IPixvertImage2* image) {
  const auto index = static_cast<LONG>(std::floor(currentFrame_));
  if (index < 0) return E_INVALIDARG;
  FramePicture frame;
  if (FAILED(frame_picture(image, frame))) return E_FAIL;
  std::vector<std::uint8_t> input = frame.format;
  reinterpret_cast<BITMAPINFOHEADER*>(input.data())->biClrImportant = 255;
  std::vector<std::uint8_t> output(sizeof(BITMAPINFOHEADER) + 1024, 0);
  if (input.size() > sizeof(BITMAPINFOHEADER)) {
    std::memcpy(output.data() + sizeof(BITMAPINFOHEADER), input.data() + sizeof(BITMAPINFOHEADER), 1024);
  }
  ICINFO info{};
  if (ICInfo(ICTYPE_VIDEO, compressor_, &info) == 0) return E_INVALIDARG;
  HIC compressor = ICOpen(ICTYPE_VIDEO, compressor_, ICMODE_QUERY);
  if (compressor == nullptr) return E_INVALIDARG;
  std::vector<std::uint8_t> compressed;
  DWORD chunkFlags = 0;
  HRESULT hr = S_OK;
  auto* outputHeader = reinterpret_cast<BITMAPINFOHEADER*>(output.data());
  if (ICSendMessage(compressor, ICM_COMPRESS_GET_FORMAT, reinterpret_cast<DWORD_PTR>(input.data()),
                    reinterpret_cast<DWORD_PTR>(output.data())) != ICERR_OK) {
    hr = E_INVALIDARG;
  } else if (ICGetInfo(compressor, &info, sizeof info) == 0) {
    hr = E_FAIL;
  } else {
    try {
      compressed.resize(static_cast<std::size_t>(
          ICSendMessage(compressor, ICM_COMPRESS_GET_SIZE, reinterpret_cast<DWORD_PTR>(input.data()),
                        reinterpret_cast<DWORD_PTR>(output.data()))));
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  if (SUCCEEDED(hr)) {
    ICSendMessage(compressor, ICM_COMPRESS_BEGIN, reinterpret_cast<DWORD_PTR>(input.data()),
                  reinterpret_cast<DWORD_PTR>(output.data()));
    const DWORD quality = quality_ != 0 ? quality_ : static_cast<DWORD>(-1);
    if (ICCompress(compressor, 0, outputHeader, compressed.data(), reinterpret_cast<BITMAPINFOHEADER*>(input.data()),
                   const_cast<std::uint8_t*>(frame.bits), nullptr, &chunkFlags, index, 0, quality, nullptr,
                   nullptr) != static_cast<DWORD>(ICERR_OK)) {
      hr = E_INVALIDARG;
    }
    ICSendMessage(compressor, ICM_COMPRESS_END, 0, 0);
  }
  ICClose(compressor);
  if (FAILED(hr)) return hr;
  const DWORD compressedSize = outputHeader->biSizeImage;

  bool writable = false;
  const bool existed = file_existed(name, writable);
  if (!writable) return E_INVALIDARG;
  MadeFile made(name, !existed);
  OpenVideo video;
  if (existed) {
    hr = open_existing(name, video);
    if (FAILED(hr)) return hr;
    // Compressed frames are only appended, and only to a stream of that compressor and size.
    if (static_cast<DWORD>(index) != video.info.dwLength || video.format.biCompression != outputHeader->biCompression ||
        video.format.biWidth != outputHeader->biWidth || std::abs(video.format.biHeight) != outputHeader->biHeight) {
      return E_INVALIDARG;
    }
  } else {
    if (index != 0) return E_INVALIDARG;
    const std::size_t formatSize = frame.header.biBitCount <= 8 ? output.size() : sizeof(BITMAPINFOHEADER);
    hr = create_movie(name, compressor_, static_cast<DWORD>(-1), std::span(output.data(), formatSize), video);
    if (FAILED(hr)) return hr;
    frameScale_ = 1;
    frameRate_ = static_cast<LONG>(kNewMovieRate);
    compressionValue_ = 0xFFFF;
  }
  const HRESULT written = AVIStreamWrite(video.stream, index, 1, compressed.data(), static_cast<LONG>(compressedSize),
                                         chunkFlags, nullptr, nullptr);
  if (written != AVIERR_OK) return written;
  made.keep();
  frameCount_ = std::max<LONG>(frameCount_, index + 1);
  return S_OK;
}

void AviFormat::fix_index_of_last_written() {
  // Only a movie whose video stream is uncompressed has its frames named as such.
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, lastWritten_.c_str(), OF_READ, nullptr) != AVIERR_OK) return;
  PAVISTREAM stream = nullptr;
  BITMAPINFOHEADER format{};
  LONG size = sizeof format;
  const bool uncompressed = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK &&
                            AVIStreamReadFormat(stream, 0, &format, &size) == AVIERR_OK &&
                            size >= LONG{sizeof format} && format.biCompression == BI_RGB;
  AVIStreamRelease(stream);
  AVIFileRelease(file);
  if (!uncompressed) return;
  AviFileBytes bytes(lastWritten_.c_str());
  if (!bytes.ok()) return;
  if (const auto places = walk_avi(bytes)) name_frames_uncompressed(bytes, *places, first_video_stream(*places));
}

}  // namespace pixvert
