// Reading movies for the translator: the layer's movie decoder, limited to the containers the
// toolbox stands for (QuickTime movies, MPEG files and GIF files), with time measured in frames
// of the picture track and pictures handed out as packed 24-bit bitmaps (32-bit with alpha when
// some pixel is see-through).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "norv/movie_decode.h"
#include "norv/qt_movie.h"
#include "win/bitmap.h"

namespace norv::qt {
namespace {

bool toolbox_container(const std::string& name) {
  constexpr std::string_view kContainers[] = {"mov,mp4,m4a,3gp,3g2,mj2", "mpeg", "mpegvideo", "gif"};
  return std::find(std::begin(kContainers), std::end(kContainers), name) != std::end(kContainers);
}

class DecodedMovie final : public Movie {
 public:
  DecodedMovie(std::unique_ptr<MovieDecoder> decoder, int track, std::int64_t frames, std::int64_t timeScale,
               std::int64_t duration)
      : decoder_(std::move(decoder)), track_(track), frames_(frames), timeScale_(timeScale), duration_(duration) {}

  std::int64_t time_scale() const override { return timeScale_; }
  std::int64_t duration() const override { return duration_; }

  std::optional<std::vector<std::uint8_t>> picture_at(std::int64_t time) override {
    if (time < 0 || time >= duration_) return std::nullopt;
    // Frames share the duration evenly: the frame whose span holds the time.
    const auto n = static_cast<std::int64_t>(static_cast<long double>(time) * static_cast<long double>(frames_) / static_cast<long double>(duration_));
    MovieFrame frame;
    // A picture with see-through pixels (a GIF's transparent colour) keeps them as alpha.
    if (!decoder_->decode_frame(track_, std::min(n, frames_ - 1), frame, false, true) ||
        (frame.bitCount != 24 && frame.bitCount != 32))
      return std::nullopt;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = frame.width;
    header.biHeight = frame.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(frame.bitCount);
    header.biSizeImage = static_cast<DWORD>(frame.stride * static_cast<std::size_t>(frame.height));
    std::vector<std::uint8_t> packed(sizeof header + frame.bits.size());
    std::memcpy(packed.data(), &header, sizeof header);
    std::memcpy(packed.data() + sizeof header, frame.bits.data(), frame.bits.size());
    return packed;
  }

 private:
  std::unique_ptr<MovieDecoder> decoder_;
  int track_;
  std::int64_t frames_;
  std::int64_t timeScale_;
  std::int64_t duration_;
};

}  // namespace

std::unique_ptr<Movie> Movie::open(const std::string& path) {
  if (!movie_toolbox_ready()) return nullptr;
  std::unique_ptr<MovieDecoder> decoder = MovieDecoder::open(path);
  if (decoder == nullptr || !toolbox_container(decoder->container())) return nullptr;
  const int track = decoder->first_video_stream();
  if (track < 0) return nullptr;
  const MovieStreamInfo info = decoder->stream(track);
  std::int64_t frames = info.frameCount > 0 ? info.frameCount : decoder->count_frames(track);
  if (frames <= 0) return nullptr;
  // Time runs in units of the frame rate's denominator; without a stated rate, in milliseconds
  // over the stated length (one second when none is stated).
  std::int64_t timeScale = 1000;
  std::int64_t duration = 1000;
  if (info.rateNumerator > 0 && info.rateDenominator > 0) {
    timeScale = info.rateNumerator;
    duration = frames * info.rateDenominator;
  } else if (info.durationSeconds > 0) {
    duration = std::max<std::int64_t>(static_cast<std::int64_t>(info.durationSeconds * 1000), frames);
  }
  return std::make_unique<DecodedMovie>(std::move(decoder), track, frames, timeScale, duration);
}

}  // namespace norv::qt
