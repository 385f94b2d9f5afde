// Writing a movie: each picture is converted to the codec's pixel layout, compressed and muxed
// as one sample of the picture track; the container's index is written when the movie is
// finished, and only then does the file take its name.
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "norv/qt_movie.h"
#include "qtmovie/qt_codecs.h"
#include "qtmovie/qt_file_output.h"

namespace norv::qt {
namespace {

// A value outside the cases falls back to 24-bit BGR, and bytes_per_pixel falls back to 3 in the
// same way. The two must stay matched, or add_frame checks row lengths for a layout other than the
// one converted.
AVPixelFormat source_format(WorldPixels pixels) {
  switch (pixels) {
    case WorldPixels::Rgb555: return AV_PIX_FMT_RGB555LE;
    case WorldPixels::Bgra32: return AV_PIX_FMT_BGRA;
    case WorldPixels::Bgr24: break;
  }
  return AV_PIX_FMT_BGR24;
}

std::size_t bytes_per_pixel(WorldPixels pixels) {
  switch (pixels) {
    case WorldPixels::Rgb555: return 2;
    case WorldPixels::Bgra32: return 4;
    case WorldPixels::Bgr24: break;
  }
  return 3;
}

// The codec's layout nearest the source among those the converter can make.
AVPixelFormat coded_format(const AVCodec* codec, AVPixelFormat source) {
  // Relies on pix_fmts not being null, which the codec list has already checked. The list handed
  // to FFmpeg must end in AV_PIX_FMT_NONE; with no usable format the result is that same value,
  // and start refuses it.
  std::vector<AVPixelFormat> usable;
  for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
    if (sws_isSupportedOutput(*format) > 0) usable.push_back(*format);
  usable.push_back(AV_PIX_FMT_NONE);
  return avcodec_find_best_pix_fmt_of_list(usable.data(), source, 0, nullptr);
}

// Used in the order start, add_frame for each picture, finish. A picture goes through converter_
// into frame_, from there to the encoder, and drain passes the resulting packets to the muxer,
// which writes through output_.
class FfmpegMovieWriter final : public MovieWriter {
 public:
  ~FfmpegMovieWriter() override { release(); }

  // A failed start may leave some members allocated; it frees nothing itself and leaves that to
  // the destructor.
  bool start(const std::string& path, const CodecSettings& settings, int width, int height, WorldPixels pixels,
             int timeScale) {
    const AVCodec* codec = encoder_for_type(settings.type);
    if (codec == nullptr || width <= 0 || height <= 0 || timeScale <= 0) return false;
    width_ = width;
    height_ = height;
    pixels_ = pixels;
    const AVPixelFormat source = source_format(pixels);
    const AVPixelFormat coded = coded_format(codec, source);
    if (coded == AV_PIX_FMT_NONE) return false;

    if (avformat_alloc_output_context2(&muxer_, movie_container(), nullptr, nullptr) < 0) return false;
    stream_ = avformat_new_stream(muxer_, nullptr);
    encoder_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (stream_ == nullptr || encoder_ == nullptr || frame_ == nullptr || packet_ == nullptr) return false;
    encoder_->width = width;
    encoder_->height = height;
    encoder_->pix_fmt = coded;
    // One tick is 1 / timeScale second, the unit of add_frame's durations: at a scale of 600, a
    // duration of 40 shows a picture for 1/15 second.
    encoder_->time_base = AVRational{1, timeScale};
    encoder_->gop_size = 12;
    // Such containers keep the codec's headers in their own records rather than in the packets.
    // The encoder has to know this before it is opened.
    if ((muxer_->oformat->flags & AVFMT_GLOBALHEADER) != 0) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (codec_takes_quality(codec)) {
      const int quality = std::clamp(settings.quality, 0, kQualityMax);
      // Integer division rounds the step down: with a maximum of 1023, quality 512 gives 512 * 29
      // / 1023 = 14 and so quantiser 17.
      const int quantiser = 31 - quality * 29 / kQualityMax;  // 31 .. 2
      encoder_->flags |= AV_CODEC_FLAG_QSCALE;
      encoder_->global_quality = FF_QP2LAMBDA * quantiser;
      // Equal bounds leave the encoder no room to move away from the chosen quantiser.
      encoder_->qmin = encoder_->qmax = quantiser;
    }
    if (avcodec_open2(encoder_, codec, nullptr) < 0) return false;
    // Copied only after opening, because the encoder fills in its header data then.
    if (avcodec_parameters_from_context(stream_->codecpar, encoder_) < 0) return false;
    stream_->time_base = encoder_->time_base;

    frame_->format = coded;
    frame_->width = width;
    frame_->height = height;
    // Rows exactly as long as the picture's: FFmpeg 5's RPZA encoder keeps the previous frame as
    // pitch x height bytes in a buffer of width x height pixels, so padded rows overrun it.
    if (av_frame_get_buffer(frame_, 1) < 0) return false;
    converter_ = sws_getContext(width, height, source, width, height, coded, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                nullptr, nullptr, nullptr);
    if (converter_ == nullptr) return false;

    // The file is created only after the codec and converter are set up, so a refusal by either
    // never touches the disk.
    if (!output_.open(path)) return false;
    muxer_->pb = output_.io();
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_write_header(muxer_, nullptr) < 0) return false;
    headerWritten_ = true;
    return true;
  }

  bool add_frame(std::span<const std::uint8_t> rows, std::size_t pitch, int duration) override {
    if (finished_ || encoder_ == nullptr || duration <= 0) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * bytes_per_pixel(pixels_);
    // The last row needs no padding: two rows of 3 pixels at 3 bytes with a pitch of 12 need 12 +
    // 9 = 21 bytes, not 24.
    if (pitch < rowBytes || rows.size() < pitch * static_cast<std::size_t>(height_ - 1) + rowBytes) return false;
    // The encoder may still hold a reference to the previous picture's buffer, which must not be
    // overwritten.
    if (av_frame_make_writable(frame_) < 0) return false;
    const std::uint8_t* sourceRows[4] = {rows.data(), nullptr, nullptr, nullptr};
    const int sourcePitch[4] = {static_cast<int>(pitch), 0, 0, 0};
    if (sws_scale(converter_, sourceRows, sourcePitch, 0, height_, frame_->data, frame_->linesize) != height_)
      return false;
    // Each picture starts where the previous one ended: durations 40, 20, 40 give times 0, 40, 60.
    frame_->pts = nextTime_;
    duration_ = duration;
    nextTime_ += duration;
    if (avcodec_send_frame(encoder_, frame_) < 0 || !drain()) return false;
    ++frames_;
    return true;
  }

  // Works once: finished_ is set before anything can fail, so later calls to finish or add_frame
  // are refused. The null frame makes the encoder give up the packets it held back, the trailer
  // must follow the last of them, and the commit comes after both.
  bool finish() override {
    if (finished_ || !headerWritten_) return false;
    finished_ = true;
    if (avcodec_send_frame(encoder_, nullptr) < 0 || !drain()) return false;
    if (av_write_trailer(muxer_) < 0) return false;
    return output_.commit();
  }

  std::int32_t frames() const override { return frames_; }

 private:
  // Muxes every packet the encoder has ready.
  bool drain() {
    for (;;) {
      const int received = avcodec_receive_packet(encoder_, packet_);
      // Either the encoder wants another picture or it has been emptied after the null frame; both
      // end the loop normally.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
      if (received < 0) return false;
      packet_->stream_index = stream_->index;
      // Encoders may leave the duration unset; the packet then takes that of the picture sent
      // last.
      if (packet_->duration <= 0) packet_->duration = duration_;
      // avformat_write_header may replace the time base that start asked for, so times are
      // converted from the encoder's.
      av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
      if (av_interleaved_write_frame(muxer_, packet_) < 0) return false;
    }
  }

  // The stream is freed with the muxer. output_ is destroyed after this has run, so its byte sink
  // outlives the muxer that pointed to it.
  void release() {
    sws_freeContext(converter_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&encoder_);
    if (muxer_ != nullptr) {
      muxer_->pb = nullptr;  // owned by the output, which deletes an uncommitted file
      avformat_free_context(muxer_);
    }
  }

  int width_ = 0;
  int height_ = 0;
  WorldPixels pixels_ = WorldPixels::Bgr24;
  AVFormatContext* muxer_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* converter_ = nullptr;
  MovieFileOutput output_;
  std::int64_t nextTime_ = 0;
  int duration_ = 1;
  std::int32_t frames_ = 0;
  bool headerWritten_ = false;
  bool finished_ = false;
};

}  // namespace

// A writer is returned only once the container's header has been written. On failure the
// half-built writer is destroyed here, and its passing file goes with it.
std::unique_ptr<MovieWriter> create_ffmpeg_writer(const std::string& path, const CodecSettings& codec, int width,
                                                  int height, WorldPixels pixels, int timeScale) {
  if (!movie_toolbox_ready()) return nullptr;
  auto writer = std::make_unique<FfmpegMovieWriter>();
  if (!writer->start(path, codec, width, height, pixels, timeScale)) return nullptr;
  return writer;
}

}  // namespace norv::qt
