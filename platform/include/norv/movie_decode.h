// Movie decoding for the layer's movie services and the movie translators: opens a movie file
// (AVI, QuickTime/MOV, MPEG, animated GIF and whatever else the installed decoders read), tells
// its streams, and decodes one picture of a video stream at a time into device-independent
// bitmap rows.
//
// Frames are numbered from 0 in presentation order from the start of the stream: frame n is the
// (n+1)-th picture the decoder gives. Going forwards reuses the decoder's position; going back
// starts again from the stream's beginning.
//
// A decoder is used by one thread at a time. Files are opened through the layer's file calls, so
// Windows path text, drive mapping and share modes hold; the file is open (reading, shared for
// reading) as long as the decoder lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace norv {

enum class MovieStreamKind { video, audio, other };

struct MovieStreamInfo {
  MovieStreamKind kind = MovieStreamKind::other;
  // The decoder's short name ("rawvideo", "mjpeg", "mpeg1video", "gif", "pcm_s16le", ...).
  std::string codec;
  // The container's four-character code for the stream's codec, 0 when it has none.
  std::uint32_t codecTag = 0;
  // Video: the picture size.
  int width = 0;
  int height = 0;
  // Video: true when the decoded pictures are 8-bit indexes into a colour table.
  bool paletted = false;
  // Video: the frame rate as a fraction, frames a second = rateNumerator / rateDenominator;
  // 0/0 when the container does not state one.
  int rateNumerator = 0;
  int rateDenominator = 0;
  // The number of frames (video) or packets the container states; 0 when it states none.
  std::int64_t frameCount = 0;
  // Audio: samples a second, channels and bits per sample (0 when the codec has no fixed size).
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  // The stream's length in seconds; 0 when unknown.
  double durationSeconds = 0;
};

// One decoded picture, laid out as a bottom-up device-independent bitmap: rows from the bottom of
// the picture up, each `stride` bytes (a multiple of 4), pixels blue-green-red (24 bits),
// blue-green-red-alpha (32 bits) or 8-bit indexes into `palette` (256 entries of blue, green,
// red, 0).
struct MovieFrame {
  int width = 0;
  int height = 0;
  int bitCount = 0;  // 24, 32 or 8
  std::size_t stride = 0;
  std::vector<std::uint8_t> bits;
  std::vector<std::uint8_t> palette;  // 1024 bytes for 8-bit frames, else empty
  // The frame's time in seconds from the stream's start.
  double seconds = 0;
};

class MovieDecoder {
 public:
  // Opens the movie `name` (Windows path text). Null when the file cannot be opened or holds no
  // stream a decoder knows; *error (when given) receives a Win32 code: the file's own open error,
  // or ERROR_BAD_FORMAT for a file that is not a movie.
  static std::unique_ptr<MovieDecoder> open(std::string_view name, DWORD* error = nullptr);

  virtual ~MovieDecoder() = default;

  // The container's short name ("avi", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg", "gif", ...).
  virtual std::string container() const = 0;
  virtual int stream_count() const = 0;
  // The information of stream `index` (0 .. stream_count() - 1); an empty record otherwise.
  virtual MovieStreamInfo stream(int index) const = 0;
  // The index of the first video stream, -1 when there is none.
  virtual int first_video_stream() const = 0;

  // Decodes frame `n` of video stream `index` into `frame`. With `keepPalette`, a paletted stream
  // gives 8-bit frames with their colour table; every other stream (and paletted ones without
  // it) gives 24-bit frames. With `keepAlpha`, a frame of a stream whose pixels carry alpha
  // (a GIF's transparent colour) in which some pixel is not opaque gives a 32-bit frame with its
  // alpha. False when the stream has no such frame or it cannot be decoded.
  virtual bool decode_frame(int index, std::int64_t n, MovieFrame& frame, bool keepPalette = false,
                            bool keepAlpha = false) = 0;

  // Counts the frames of video stream `index` by reading the whole file's packets (one packet is
  // one frame in every container that the layer reads); the next decode_frame starts again from
  // the stream's beginning.
  virtual std::int64_t count_frames(int index) = 0;
};

}  // namespace norv
