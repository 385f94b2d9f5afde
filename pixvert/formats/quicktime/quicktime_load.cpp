// Reading movies: the probe, the header report, frame count and rate, and the load of the
// current frame, which takes the picture the movie shows at that frame's time.
#include <algorithm>
#include <cstring>
#include <limits>
#include <strings.h>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/quicktime/movie_counting.h"
#include "pixvert/formats/quicktime/quicktime_format.h"

namespace pixvert {
namespace {

// Reads movies through two separate routes. The toolbox opens the file and decodes pictures, while
// count_frames reads the same file through the translator's stream to find how many frames it has.
// open_movie joins both results in open_ and keeps them until another name is asked for or the
// file is rewritten. GetInfo and ReadStep then turn the current frame into a time, take the packed
// bitmap shown there and check it with packed_header before using any of its bytes.
bool has_gif_extension(const char* name) {
  const std::size_t length = std::strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".gif") == 0;
}

// The header of a packed bitmap, when the bytes after it hold its colour table and rows.
const BITMAPINFOHEADER* packed_header(const std::vector<std::uint8_t>& packed) {
  if (packed.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(packed.data());
  // A negative height is let through, since it marks a top-down bitmap; width must be positive
  // because it goes into the unsigned sums below.
  if (header->biWidth <= 0 || header->biHeight == 0 || header->biBitCount == 0 || header->biBitCount > 32) return nullptr;
  // A full colour table is expected whatever the header says of colours used: 256 entries at 8
  // bits, 16 at 4 bits.
  const std::uint64_t colours = header->biBitCount <= 8 ? std::uint64_t{1} << header->biBitCount : 0;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 gives 4 units,
  // so 16 bytes.
  const std::uint64_t pitch = (static_cast<std::uint64_t>(header->biWidth) * header->biBitCount + 31) / 32 * 4;
  // Widened before abs, because the most negative 32-bit height has no positive counterpart in 32
  // bits.
  const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(header->biHeight)));
  // The sum cannot wrap: the largest width and height at 32 bits a pixel need 2^64 - 2^33 bytes of
  // rows, which leaves room for the header.
  if (packed.size() < sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + pitch * rows) return nullptr;
  return header;
}

// A result of 0 makes ReadStep refuse the picture. Depths such as 1 or 2 bits pass packed_header
// and are stopped here.
DWORD produced_format(WORD bitCount) {
  switch (bitCount) {
    case 4: return PF_PAL4;
    case 8: return PF_PAL8;
    case 16: return PF_RGB555;
    case 24: return PF_RGB24;
    case 32: return PF_RGBA32;
    default: return 0;
  }
}

}  // namespace

LONG QuickTimeFormat::count_frames(const char* name, LONG* gifRate) {
  if (stream_ == nullptr || FAILED(stream_->Open(name, kAccessRead)) || stream_->IsClosed() != S_OK) return 0;
  StreamCloser closer{stream_};
  LONG size = 0;
  if (FAILED(stream_->GetSize(&size)) || size <= 0) return 0;
  StreamSource file(stream_, static_cast<std::uint64_t>(size));
  // Returns before the base's rate is touched, so gifRate keeps the caller's value for other
  // movies; in open_movie that is the 0 of a fresh OpenMovie.
  if (!has_gif_extension(name)) return count_movie_samples(file);
  const GifCount gif = count_gif_frames(file);
  frameScale_ = 1;
  frameRate_ = gif.rate;
  if (gifRate != nullptr) *gifRate = gif.rate;
  return gif.frames;
}

bool QuickTimeFormat::open_movie(const char* name) {
  if (!toolbox_available()) return false;
  // Repeated loads from one movie reuse it, without opening or counting again. The file is not
  // checked for changes, which is why finish_building and WriteMovie close the movie when they
  // replace the file under its name.
  if (open_.movie != nullptr && open_.name == name) return true;
  // Closed before the new one is tried, so after a failure open_ is empty and does not describe
  // the previous movie.
  close_movie();
  std::unique_ptr<norv::qt::Movie> movie = norv::qt::Movie::open(name);
  if (movie == nullptr) return false;
  open_.timeScale = movie->time_scale();
  open_.duration = movie->duration();
  open_.frameCount = count_frames(name, &open_.gifRate);
  open_.name = name;
  open_.movie = std::move(movie);
  return true;
}

void QuickTimeFormat::close_movie() { open_ = OpenMovie{}; }

HRESULT QuickTimeFormat::current_picture(std::vector<std::uint8_t>& packed, HRESULT noPicture) {
  // A count of 0 (a file whose frames the counting rules do not find) still shows its start.
  // The index times the duration first: a share of the duration taken first can fall just
  // short of a frame's start and show the frame before it.
  const long double frames = std::max<LONG>(open_.frameCount, 1);
  // The current frame may be fractional. With 10 frames over 300 time units, frame 3 gives 3 * 300
  // / 10 = 90 and frame 2.5 gives 75; indexes past the end are held at 10, which gives 300, the
  // movie's end.
  const long double index = std::clamp<long double>(currentFrame_, 0, frames);
  const auto time = static_cast<std::int64_t>(index * static_cast<long double>(open_.duration) / frames);
  // Needs a movie in open_, so callers must have had true from open_movie first.
  auto picture = open_.movie->picture_at(time);
  if (!picture) return noPicture;
  packed = std::move(*picture);
  return S_OK;
}

HRESULT QuickTimeFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (!toolbox_available()) return E_FAIL;
  // The movie opened here is dropped at once. It serves as a probe only, and leaves a movie held
  // in open_ as it is.
  const bool opened = norv::qt::Movie::open(fileName_) != nullptr;
  return opened ? S_OK : E_FAIL;
}

HRESULT QuickTimeFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (name == nullptr) return E_INVALIDARG;
  if (!toolbox_available()) return E_FAIL;
  // Both outputs are optional. They are cleared before the file is opened, so a movie that cannot
  // be read leaves zeros behind.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (!open_movie(fileName_)) return E_FAIL;
  std::vector<std::uint8_t> packed;
  const HRESULT hr = current_picture(packed, kInfoNoPicture);
  if (FAILED(hr)) return hr;
  const BITMAPINFOHEADER* bitmap = packed_header(packed);
  if (bitmap == nullptr) return kInfoNoBitmap;
  // The header is copied as the movie gives it, so a top-down picture reports a negative height.
  if (header != nullptr) std::memcpy(header, bitmap, sizeof(BITMAPINFOHEADER));
  if (pixelFormat != nullptr) {
    switch (bitmap->biBitCount) {
      case 8: *pixelFormat = PF_PAL8; break;
      case 16: *pixelFormat = PF_RGB555; break;
      case 32: *pixelFormat = PF_RGBA32; break;
      default: *pixelFormat = PF_RGB24; break;
    }
  }
  return S_OK;
}

HRESULT QuickTimeFormat::GetFrameCount(const char* name, LONG* count) {
  // The name is not copied into fileName_ here, so its length is checked directly against the same
  // limit.
  if (name == nullptr || count == nullptr || std::strlen(name) >= kNameSize) return E_INVALIDARG;
  if (!toolbox_available()) return E_FAIL;
  // Counts through the stream without opening the movie. A file in which no frames are found
  // reports 1, in line with current_picture, which still shows its start.
  frameCount_ = std::max<LONG>(count_frames(name), 1);
  *count = frameCount_;
  return S_OK;
}

HRESULT QuickTimeFormat::GetFrameRate(const char* name, LONG* rate, LONG* scale) {
  if (name == nullptr || rate == nullptr || scale == nullptr || !keep_name(fileName_, name)) return E_INVALIDARG;
  if (!open_movie(fileName_)) return E_FAIL;
  LONG frames = 0;
  if (has_gif_extension(fileName_)) {
    // A GIF's rate is the one its delays give; one without delays has no duration to divide by.
    frames = open_.gifRate;
  } else {
    // Whole frames a second over the movie's duration; without a usable time scale or duration
    // the movie counts as one second long.
    const std::int64_t count = open_.frameCount;
    // Multiplied before dividing, and rounded down: 100 frames at time scale 600 over a duration
    // of 4200 give 60000 / 4200 = 14. A movie slower than one frame a second gives 0.
    const std::int64_t whole = open_.timeScale > 0 && open_.duration > 0
                                   ? count * open_.timeScale / open_.duration
                                   : count;
    frames = static_cast<LONG>(std::min<std::int64_t>(whole, std::numeric_limits<LONG>::max()));
  }
  frameScale_ = 1;
  frameRate_ = frames;
  *scale = 1;
  *rate = frames;
  return S_OK;
}

// Loads in two stages: the movie's picture is copied row by row into a picture of its own depth,
// which is then converted to what the caller asked for. The size check comes before that picture
// is made.
HRESULT QuickTimeFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                  IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                                  DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (!toolbox_available()) return refuse(E_FAIL, name, "the movie toolbox is not available");
  if (!open_movie(name)) return refuse(E_FAIL, name, "the file holds no picture track that can be decoded");
  // The movie toolbox's own failure values stay the load's results; the reason goes with them.
  std::vector<std::uint8_t> packed;
  HRESULT hr = current_picture(packed, kLoadNoPicture);
  if (FAILED(hr)) return refuse(hr, name, "no picture of the movie can be decoded at frame %g", currentFrame_);
  const BITMAPINFOHEADER* bitmap = packed_header(packed);
  if (bitmap == nullptr) return refuse(kLoadNoBitmap, name, "the movie's picture is not a whole bitmap");
  const DWORD produced = produced_format(bitmap->biBitCount);
  if (produced == 0)
    return refuse(kLoadUnsupportedBits, name, "the movie's picture has %u bits per pixel", static_cast<unsigned>(bitmap->biBitCount));
  const LONG width = bitmap->biWidth;
  const LONG height = std::abs(bitmap->biHeight);
  if (!picture_size_acceptable(name, width, height, produced, pixelFormat)) return E_FAIL;

  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  ComPtr<IPixvertImage> picture;
  hr = make_load_picture(request, produced, width, height, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* target = nullptr;
  picture->GetSNorvBitMap(&target);
  if (target == nullptr || target->bits == nullptr || target->header == nullptr) return E_FAIL;

  const std::size_t colours = bitmap->biBitCount <= 8 ? std::size_t{1} << bitmap->biBitCount : 0;
  const auto* table = reinterpret_cast<const RGBQUAD*>(packed.data() + sizeof(BITMAPINFOHEADER));
  // Room for colours in the target's header block. Copying the smaller of the two counts neither
  // reads past the movie's table nor writes past the target's.
  const std::size_t entries = (GetInfoSizeForBitmap(produced) - sizeof(BITMAPINFOHEADER)) / sizeof(RGBQUAD);
  std::copy_n(table, std::min(colours, entries), reinterpret_cast<RGBQUAD*>(target->header + 1));
  // At 8 bits the rows begin after 40 header bytes and 256 * 4 table bytes, at 1064. packed_header
  // has already proved that all rows lie within the buffer.
  const std::uint8_t* rows = packed.data() + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
  const std::size_t sourcePitch = (static_cast<std::size_t>(width) * bitmap->biBitCount + 31) / 32 * 4;
  const std::size_t pitch = GetImageBytesForFormat(produced, width);
  // Source and target rows may be padded differently, so only the bytes both have are copied.
  const std::size_t rowBytes = std::min(sourcePitch, pitch);
  auto* bits = static_cast<BYTE*>(target->bits);
  for (LONG y = 0; y < height; ++y) {
    // Both bottom row first; a top-down bitmap is turned over.
    const LONG from = bitmap->biHeight < 0 ? height - 1 - y : y;
    // In a top-down bitmap 3 rows high, target row 0 takes source row 2.
    std::memcpy(bits + static_cast<std::size_t>(y) * pitch, rows + static_cast<std::size_t>(from) * sourcePitch, rowBytes);
  }

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, 0, image);
}

}  // namespace pixvert
