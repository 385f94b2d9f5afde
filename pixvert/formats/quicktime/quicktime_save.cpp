// Writing movies: pictures saved one by one under a name become the frames of a movie that is
// completed when another name is begun, a recompression starts, or the translator goes; and the
// recompression of a whole movie with the settings of the standard compression dialog.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/formats/quicktime/quicktime_format.h"

namespace pixvert {
namespace {

// The picture format a frame is drawn in: the chosen depth, else the picture's own where a
// movie frame can take it, else 24 bits.
DWORD frame_format(LONG saveDepth, DWORD pictureFormat) {
  if ((saveDepth & 0x38) != 0) return saveDepth == 16 ? PF_RGB555 : saveDepth == 24 ? PF_RGB24 : PF_RGBA32;
  if (pictureFormat == PF_RGB24 || pictureFormat == PF_RGBA32 || pictureFormat == PF_RGB555) return pictureFormat;
  return PF_RGB24;
}

norv::qt::WorldPixels world_pixels(DWORD format) {
  switch (format) {
    case PF_RGB555: return norv::qt::WorldPixels::Rgb555;
    case PF_RGBA32: return norv::qt::WorldPixels::Bgra32;
    default: return norv::qt::WorldPixels::Bgr24;
  }
}

// The picture's rows top first, as the offscreen world holds them: `pitch` bytes a row.
std::vector<std::uint8_t> world_rows(const SNorvBitMap& bitmap, std::size_t pitch) {
  const LONG height = std::abs(bitmap.header->biHeight);
  const bool bottomUp = bitmap.header->biHeight > 0;
  std::vector<std::uint8_t> rows(pitch * static_cast<std::size_t>(height));
  const auto* bits = static_cast<const std::uint8_t*>(bitmap.bits);
  for (LONG y = 0; y < height; ++y) {
    const LONG from = bottomUp ? height - 1 - y : y;
    std::memcpy(rows.data() + static_cast<std::size_t>(y) * pitch, bits + static_cast<std::size_t>(from) * pitch, pitch);
  }
  return rows;
}

struct FrameRows {
  LONG width = 0;
  LONG height = 0;
  std::size_t pitch = 0;
  std::vector<std::uint8_t> rows;
};

FrameRows frame_rows(const SNorvBitMap& bitmap, DWORD format) {
  FrameRows frame;
  frame.width = bitmap.header->biWidth;
  frame.height = std::abs(bitmap.header->biHeight);
  frame.pitch = GetImageBytesForFormat(format, frame.width);
  frame.rows = world_rows(bitmap, frame.pitch);
  return frame;
}

}  // namespace

HRESULT QuickTimeFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR) {
  if (!toolbox_available()) return E_FAIL;
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  clear_refusal();
  return add_frame(saveName_, image);
}

HRESULT QuickTimeFormat::add_frame(const char* name, IPixvertImage2* image) {
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  // Later frames of a movie take the format of its first.
  const bool continuing = build_.writer != nullptr && build_.name == name;
  const DWORD format = continuing ? build_.pixelFormat : frame_format(saveDepth_, source->pixelFormat);
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  const HRESULT hr = picture_in_format(image, format, nullptr, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG height = std::abs(bitmap->header->biHeight);
  if (!picture_size_acceptable(name, width, height, format)) return E_INVALIDARG;

  if (!continuing) {
    finish_building();
    build_.writer = norv::qt::MovieWriter::create(name, {codecType_, norv::qt::kQualityNormal}, width, height,
                                                  world_pixels(format), kMediaTimeScale);
    if (build_.writer == nullptr) {
      finish_building();
      return refuse(E_FAIL, name, "no movie of %ldx%ld pictures can be made with the chosen codec",
                    static_cast<long>(width), static_cast<long>(height));
    }
    build_.name = name;
    build_.width = width;
    build_.height = height;
    build_.pixelFormat = format;
  } else if (width != build_.width || height != build_.height) {
    // A movie's frames share one size; a picture of another would not fit its world.
    return refuse(E_FAIL, name, "a %ldx%ld picture cannot be a frame of a %ldx%ld movie", static_cast<long>(width),
                  static_cast<long>(height), static_cast<long>(build_.width), static_cast<long>(build_.height));
  }
  const FrameRows frame = frame_rows(*bitmap, format);
  if (!build_.writer->add_frame(frame.rows, frame.pitch, kFrameDuration)) return E_FAIL;
  frameCount_ = std::max(frameCount_, static_cast<LONG>(currentFrame_) + 1);
  return S_OK;
}

bool QuickTimeFormat::finish_building() {
  if (build_.writer == nullptr) return true;
  const bool written = build_.writer->finish();
  // A movie open for reading under that name is the file just replaced.
  if (open_.name == build_.name) close_movie();
  build_ = MovieBuild{};
  return written;
}

HRESULT QuickTimeFormat::WriteMovie(const char* destination, const char* source, IFotrixProgress* progress) {
  if (!toolbox_available()) return E_FAIL;
  if (destination == nullptr || source == nullptr || strcasecmp(destination, source) == 0) return E_INVALIDARG;
  finish_building();
  if (progress != nullptr) progress->SetProgressState(1);
  ProgressScope scope(progress);
  ProgressInfo record{0, 100, 1, 1};

  // Frame `index` of the source as 24-bit rows, top row first.
  const auto load_frame = [&](LONG index, FrameRows& frame) {
    currentFrame_ = index;
    ComPtr<IPixvertImage> picture;
    const HRESULT loaded = Load4(source, PF_RGB24, picture.put(), nullptr);
    if (FAILED(loaded)) return loaded;
    SNorvBitMap* bitmap = nullptr;
    picture->GetSNorvBitMap(&bitmap);
    if (bitmap == nullptr || bitmap->header == nullptr || bitmap->bits == nullptr) return E_FAIL;
    frame = frame_rows(*bitmap, PF_RGB24);
    return S_OK;
  };
  LONG count = 0;
  HRESULT hr = GetFrameCount(source, &count);
  if (FAILED(hr)) return hr;
  FrameRows firstFrame;
  hr = load_frame(0, firstFrame);
  if (FAILED(hr)) return hr;

  // The dialog's test picture: 24-bit rows without padding, the bottom row first.
  const std::size_t rowBytes = static_cast<std::size_t>(firstFrame.width) * 3;
  std::vector<std::uint8_t> test(rowBytes * static_cast<std::size_t>(firstFrame.height));
  for (LONG y = 0; y < firstFrame.height; ++y)
    std::memcpy(test.data() + static_cast<std::size_t>(y) * rowBytes,
                firstFrame.rows.data() + static_cast<std::size_t>(firstFrame.height - 1 - y) * firstFrame.pitch, rowBytes);
  const norv::qt::CodecSettings initial{codecType_, quality_ * norv::qt::kQualityMax / kQuickTimeQualityMax};
  const auto settings =
      norv::qt::standard_compression_dialog(initial, firstFrame.width, firstFrame.height, test);
  if (!settings) return E_FAIL;
  auto writer = norv::qt::MovieWriter::create(destination, *settings, firstFrame.width, firstFrame.height,
                                              norv::qt::WorldPixels::Bgr24, kMediaTimeScale);
  if (writer == nullptr) return E_FAIL;

  for (LONG i = 0; i < count; ++i) {
    FrameRows frame;
    hr = load_frame(i, frame);
    if (FAILED(hr)) return hr;
    if (frame.width != firstFrame.width || frame.height != firstFrame.height) return E_FAIL;
    if (!writer->add_frame(frame.rows, frame.pitch, kFrameDuration)) return E_FAIL;
    record.rowsDone = static_cast<std::int32_t>(static_cast<std::int64_t>(i) * 100 / count);
    scope.update(record, false);
  }
  // The movie is complete when the call returns.
  if (!writer->finish()) return E_FAIL;
  if (open_.name == destination) close_movie();
  frameCount_ = std::max(frameCount_, static_cast<LONG>(currentFrame_) + 1);
  return S_OK;
}

}  // namespace pixvert
