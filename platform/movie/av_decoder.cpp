// MovieDecoder on libavformat and libavcodec: frames are decoded in presentation order and
// counted from the stream's start; pictures are turned into bottom-up bitmap rows by libswscale.
#include <algorithm>
#include <cstring>

#include "movie/av_input.h"
#include "norv/movie_decode.h"
#include "win/errors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace norv {
namespace {

using platform::movie::AvInput;

// Bytes in one bitmap row, rounded up to a multiple of four as bitmaps require: 5 pixels at 24
// bits are 120 bits, (120 + 31) / 32 = 4 words, so 16 bytes with one of padding. The casts come
// first so that a wide row is not multiplied as int.
std::size_t dib_stride(int width, int bitCount) {
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ScaleDeleter {
  void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};

// Gives access by frame number on top of libraries that hand out frames going forward.
// decode_frame() reuses the held frame, decodes on, or has restart() reopen the container;
// convert() then fills the caller's frame. One stream is decoded at a time, and codec_, active_,
// nextFrame_, draining_ and ended_ describe that one run, so they have to change together.
class AvDecoder final : public MovieDecoder {
 public:
  explicit AvDecoder(std::unique_ptr<AvInput> input) : input_(std::move(input)) {}

  std::string container() const override {
    const AVInputFormat* format = input_->format()->iformat;
    return format != nullptr && format->name != nullptr ? format->name : "";
  }

  int stream_count() const override { return static_cast<int>(input_->format()->nb_streams); }

  MovieStreamInfo stream(int index) const override;

  int first_video_stream() const override {
    for (int i = 0; i < stream_count(); ++i) {
      if (input_->format()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return i;
    }
    return -1;
  }

  bool decode_frame(int index, std::int64_t n, MovieFrame& frame, bool keepPalette, bool keepAlpha) override;
  std::int64_t count_frames(int index) override;

 private:
  bool is_video(int index) const {
    return index >= 0 && index < stream_count() &&
           input_->format()->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  }
  bool restart(int index);
  // The next decoded frame of the active stream into decoded_; false at the stream's end.
  bool next_frame();
  bool convert(const AVFrame& source, MovieFrame& frame, bool keepPalette, bool keepAlpha);
  // A frame whose pixels carry alpha, as 32-bit when one of them is not opaque, else as 24-bit.
  bool convert_with_alpha(const AVFrame& source, MovieFrame& frame);

  std::unique_ptr<AvInput> input_;
  std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
  std::unique_ptr<AVPacket, PacketDeleter> packet_{av_packet_alloc()};
  std::unique_ptr<AVFrame, FrameDeleter> decoded_{av_frame_alloc()};
  std::unique_ptr<SwsContext, ScaleDeleter> scale_;
  std::vector<std::uint8_t> topDown_;
  int active_ = -1;
  std::int64_t nextFrame_ = 0;  // the number of the frame next_frame() gives
  // Set once the demuxer has run out and the codec was sent the null packet; frames it still holds
  // keep coming out.
  bool draining_ = false;
  bool ended_ = false;
};

MovieStreamInfo AvDecoder::stream(int index) const {
  MovieStreamInfo info;
  if (index < 0 || index >= stream_count()) return info;
  const AVStream* stream = input_->format()->streams[index];
  const AVCodecParameters* parameters = stream->codecpar;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
  info.codec = descriptor != nullptr ? descriptor->name : "";
  info.codecTag = parameters->codec_tag;
  // Containers that store no count leave nb_frames at 0, so 0 means unknown here; count_frames()
  // gets a number by reading the packets.
  info.frameCount = std::max<std::int64_t>(stream->nb_frames, 0);
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    info.durationSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  switch (parameters->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
      info.kind = MovieStreamKind::video;
      info.width = parameters->width;
      info.height = parameters->height;
      info.paletted = parameters->format == AV_PIX_FMT_PAL8;
      AVRational rate = stream->avg_frame_rate;
      // An unknown average rate has a zero term. The stream's r_frame_rate then stands in, and if
      // that is unusable too, the info keeps its default rate.
      if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
      if (rate.num > 0 && rate.den > 0) {
        info.rateNumerator = rate.num;
        info.rateDenominator = rate.den;
      }
      break;
    }
    case AVMEDIA_TYPE_AUDIO:
      info.kind = MovieStreamKind::audio;
      info.sampleRate = parameters->sample_rate;
      info.channels = parameters->ch_layout.nb_channels;
      info.bitsPerSample = av_get_bits_per_sample(parameters->codec_id);
      break;
    default: break;
  }
  return info;
}

// Puts decoding back to frame 0 of the stream by reopening the container. The old state is dropped
// first and active_ set to -1, so a failure in a later step leaves no stream active and the next
// decode_frame() tries a restart again. The index must already have passed is_video().
bool AvDecoder::restart(int index) {
  codec_.reset();
  scale_.reset();
  active_ = -1;
  if (!input_->reopen()) return false;
  const AVStream* stream = input_->format()->streams[index];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return false;
  codec_.reset(avcodec_alloc_context3(decoder));
  if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0) return false;
  codec_->thread_count = 1;
  if (avcodec_open2(codec_.get(), decoder, nullptr) < 0) {
    codec_.reset();
    return false;
  }
  // Only the chosen stream's packets are read.
  for (unsigned i = 0; i < input_->format()->nb_streams; ++i) {
    // Reopening made new stream objects with default settings, so this has to be set again on each
    // restart.
    input_->format()->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  active_ = index;
  nextFrame_ = 0;
  draining_ = false;
  ended_ = false;
  return true;
}

// Receives first and feeds after: a packet is read when the codec answers EAGAIN. A packet may
// yield no frame yet, because pictures stored out of order are held back, so the loop goes on
// until a frame appears or the stream ends.
bool AvDecoder::next_frame() {
  while (!ended_) {
    const int received = avcodec_receive_frame(codec_.get(), decoded_.get());
    if (received == 0) {
      ++nextFrame_;
      return true;
    }
    if (received == AVERROR_EOF) break;
    if (received != AVERROR(EAGAIN)) break;  // a broken picture ends the stream for us
    if (draining_) break;
    const int read = av_read_frame(input_->format(), packet_.get());
    if (read < 0) {
      draining_ = true;
      // The null packet puts the codec into draining, which releases the pictures it held back for
      // reordering; without it the last frames could be lost.
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    if (packet_->stream_index == active_) {
      const int sent = avcodec_send_packet(codec_.get(), packet_.get());
      // Damaged packets are skipped; the decoder goes on with the next one.
      (void)sent;
    }
    // Done for packets of other streams as well: av_read_frame hands over a reference that must be
    // released before the packet is used again.
    av_packet_unref(packet_.get());
  }
  ended_ = true;
  return false;
}

// The source must be a frame of the active stream, whose time base is read below. The result is
// 8-bit with a palette, 24-bit, or whatever convert_with_alpha() settles on; a paletted frame that
// keeps its palette does not take the alpha path.
bool AvDecoder::convert(const AVFrame& source, MovieFrame& frame, bool keepPalette, bool keepAlpha) {
  if (source.width <= 0 || source.height <= 0) return false;
  const bool paletted = keepPalette && source.format == AV_PIX_FMT_PAL8;
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source.format));
  if (keepAlpha && !paletted && described != nullptr && (described->flags & AV_PIX_FMT_FLAG_ALPHA) != 0)
    return convert_with_alpha(source, frame);
  frame.width = source.width;
  frame.height = source.height;
  frame.bitCount = paletted ? 8 : 24;
  frame.stride = dib_stride(source.width, frame.bitCount);
  frame.bits.assign(frame.stride * static_cast<std::size_t>(source.height), 0);
  frame.palette.clear();
  const std::int64_t time = source.best_effort_timestamp;
  const AVStream* stream = input_->format()->streams[active_];
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  // Time counts from the stream's own start: with a time base of 1/600, a start of 600 and a
  // timestamp of 1800 give 1200 / 600 = 2 seconds. A frame without a timestamp gets 0.
  frame.seconds = time != AV_NOPTS_VALUE ? static_cast<double>(time - start) * av_q2d(stream->time_base) : 0;
  // Rows are stored from the last one up.
  std::uint8_t* lastRow = frame.bits.data() + frame.stride * static_cast<std::size_t>(source.height - 1);
  if (paletted) {
    // A source line can be longer than the width, or have a negative stride, hence the copy row by
    // row and the signed offset.
    for (int y = 0; y < source.height; ++y) {
      std::memcpy(lastRow - frame.stride * static_cast<std::size_t>(y),
                  source.data[0] + static_cast<std::ptrdiff_t>(source.linesize[0]) * y,
                  static_cast<std::size_t>(source.width));
    }
    frame.palette.assign(1024, 0);
    for (int i = 0; i < 256; ++i) {
      std::uint32_t entry = 0;
      // Palette entries are 32-bit ARGB in host byte order, so 0xFF102030 is stored as the bytes
      // 30 20 10 00. The fourth byte, reserved in a bitmap palette, stays 0.
      std::memcpy(&entry, source.data[1] + 4 * i, 4);
      frame.palette[4 * i + 0] = static_cast<std::uint8_t>(entry);
      frame.palette[4 * i + 1] = static_cast<std::uint8_t>(entry >> 8);
      frame.palette[4 * i + 2] = static_cast<std::uint8_t>(entry >> 16);
    }
    return true;
  }
  // sws_getCachedContext returns the context it was given or frees it and makes a new one, so
  // scale_ gives up ownership before the call. As long as size and formats stay the same, the
  // context is reused.
  scale_.reset(sws_getCachedContext(scale_.release(), source.width, source.height,
                                    static_cast<AVPixelFormat>(source.format), source.width,
                                    source.height, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr));
  if (!scale_) return false;
  // Converted top-down (not every conversion path takes a negative stride), then turned over.
  topDown_.resize(frame.bits.size());
  std::uint8_t* planes[4] = {topDown_.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(frame.stride), 0, 0, 0};
  if (sws_scale(scale_.get(), source.data, source.linesize, 0, source.height, planes, strides) != source.height) {
    return false;
  }
  for (int y = 0; y < source.height; ++y) {
    std::memcpy(lastRow - frame.stride * static_cast<std::size_t>(y), topDown_.data() + frame.stride * static_cast<std::size_t>(y),
                frame.stride);
  }
  return true;
}

// Scales to BGRA first and then looks at the alpha values, because a format with an alpha channel
// may still hold a fully opaque picture. The caller's frame is left untouched until the scaling
// has succeeded.
bool AvDecoder::convert_with_alpha(const AVFrame& source, MovieFrame& frame) {
  scale_.reset(sws_getCachedContext(scale_.release(), source.width, source.height,
                                    static_cast<AVPixelFormat>(source.format), source.width, source.height,
                                    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scale_) return false;
  const std::size_t width = static_cast<std::size_t>(source.width), height = static_cast<std::size_t>(source.height);
  topDown_.resize(width * 4 * height);
  std::uint8_t* planes[4] = {topDown_.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(width * 4), 0, 0, 0};
  if (sws_scale(scale_.get(), source.data, source.linesize, 0, source.height, planes, strides) != source.height)
    return false;
  bool seeThrough = false;
  for (std::size_t i = 3; i < topDown_.size() && !seeThrough; i += 4) seeThrough = topDown_[i] != 0xFF;
  frame.width = source.width;
  frame.height = source.height;
  frame.bitCount = seeThrough ? 32 : 24;
  frame.stride = dib_stride(source.width, frame.bitCount);
  frame.bits.assign(frame.stride * height, 0);
  frame.palette.clear();
  const std::int64_t time = source.best_effort_timestamp;
  const AVStream* stream = input_->format()->streams[active_];
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  frame.seconds = time != AV_NOPTS_VALUE ? static_cast<double>(time - start) * av_q2d(stream->time_base) : 0;
  const std::size_t pixelBytes = static_cast<std::size_t>(frame.bitCount) / 8;
  for (std::size_t y = 0; y < height; ++y) {
    // Rows are stored from the last one up.
    std::uint8_t* row = frame.bits.data() + frame.stride * (height - 1 - y);
    const std::uint8_t* from = topDown_.data() + width * 4 * y;
    // BGRA puts the colours first, so copying 3 of the 4 bytes gives BGR and drops the alpha.
    for (std::size_t x = 0; x < width; ++x) std::memcpy(row + x * pixelBytes, from + x * 4, pixelBytes);
  }
  return true;
}

// After frame 10 is given, nextFrame_ is 11: asking for 10 converts the held frame again, 12
// decodes 11 and 12, and 5 restarts and decodes 0 to 5. A step back therefore costs decoding from
// the start.
bool AvDecoder::decode_frame(int index, std::int64_t n, MovieFrame& frame, bool keepPalette, bool keepAlpha) {
  if (!is_video(index) || n < 0) return false;
  // The frame last given is still held: asking for it again needs no decoding.
  if (index == active_ && n == nextFrame_ - 1 && decoded_->width > 0) {
    // A receive that yields no frame leaves decoded_ blank, which is why the condition tests its
    // width. The palette and alpha choices may differ from the last call.
    return convert(*decoded_, frame, keepPalette, keepAlpha);
  }
  if (index != active_ || n < nextFrame_ || !codec_) {
    if (!restart(index)) return false;
  }
  while (nextFrame_ <= n) {
    // A number past the last frame runs the stream to its end and fails here.
    if (!next_frame()) return false;
  }
  return convert(*decoded_, frame, keepPalette, keepAlpha);
}

// Counts the stream's packets without decoding them, reading the container to its end on each
// call. An index that is not a video stream gives 0.
std::int64_t AvDecoder::count_frames(int index) {
  if (!is_video(index)) return 0;
  // Counted on a second opening of the container so the decoding position stays.
  if (!input_->reopen()) return 0;
  std::int64_t count = 0;
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  while (packet && av_read_frame(input_->format(), packet.get()) >= 0) {
    if (packet->stream_index == index) ++count;
    av_packet_unref(packet.get());
  }
  // The decoder's position went with the container: the next frame starts again.
  codec_.reset();
  // Without this, decode_frame() would go on feeding the codec from a container already read to
  // its end.
  active_ = -1;
  return count;
}

}  // namespace

// When the file cannot be opened, the error code is the one AvInput::open() stored; a container
// that opens but holds no streams is reported as a bad format. The error pointer may be null.
std::unique_ptr<MovieDecoder> open_av_decoder(std::string_view name, DWORD* error) {
  std::unique_ptr<AvInput> input = AvInput::open(name, error);
  if (!input) return nullptr;
  auto decoder = std::make_unique<AvDecoder>(std::move(input));
  if (decoder->stream_count() == 0) {
    if (error != nullptr) *error = ERROR_BAD_FORMAT;
    return nullptr;
  }
  return decoder;
}

}  // namespace norv
