/*
 * Lists FFmpeg's video encoders that have a RIFF tag and runs them on bitmap frames. The list is
 * built once and shared; lookups hand out pointers into it. Whether an encoder takes a format is
 * found by opening it with the same settings that FrameEncoder uses later. A FrameEncoder turns
 * each bitmap into top-down rows, converts them to the encoder's pixel format, sends the frame and
 * collects a packet. Callers check ready() first, then encode frames, then flush until it returns
 * false; after the first flush no more frames are taken.
 */
#include "movie/video_compressors.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "movie/av_input.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace norv::platform::movie {
namespace {

// 16384 pixels a side. At 32 bits a row is then at most 65536 bytes, well within the int strides
// that swscale takes.
constexpr int kLargestSide = 0x4000;

// Each byte becomes one UTF-16 unit, so the text is right for ASCII. The cast to unsigned char
// keeps bytes above 127 from being sign-extended. Null gives an empty string.
std::u16string widen(const char* text, std::size_t limit) {
  std::u16string wide;
  for (const char* at = text; at != nullptr && *at != '\0' && wide.size() < limit; ++at) {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*at)));
  }
  return wide;
}

// Works byte by byte and leaves digits and other signs alone: XVID, 0x44495658, becomes xvid,
// 0x64697678.
DWORD lower_fourcc(DWORD code) {
  DWORD lowered = 0;
  for (int i = 0; i < 4; ++i) {
    auto letter = static_cast<unsigned char>(code >> (8 * i));
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<unsigned char>(letter - 'A' + 'a');
    lowered |= static_cast<DWORD>(letter) << (8 * i);
  }
  return lowered;
}

// Bitmap rows are padded to whole 32-bit words. Five pixels of 24 bits are 120 bits, so (120 + 31)
// / 32 = 4 words, or 16 bytes.
std::size_t dib_stride(LONG width, WORD bitCount) { return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4; }

AVPixelFormat source_format(WORD bitCount) {
  switch (bitCount) {
    case 8: return AV_PIX_FMT_BGR24;  // expanded through the colour table first
    case 16: return AV_PIX_FMT_RGB555LE;
    case 24: return AV_PIX_FMT_BGR24;
    case 32: return AV_PIX_FMT_BGR0;
    default: return AV_PIX_FMT_NONE;
  }
}

// A negative height marks top-down rows and is measured by its size. Zero sides are refused here,
// before they reach an encoder or the scaler.
bool usable_input(const BITMAPINFOHEADER& input) {
  const LONG height = input.biHeight < 0 ? -input.biHeight : input.biHeight;
  return input.biCompression == BI_RGB && source_format(input.biBitCount) != AV_PIX_FMT_NONE && input.biWidth > 0 &&
         input.biWidth <= kLargestSide && height > 0 && height <= kLargestSide;
}

// Returns an open context that the caller must free, or null; a context that fails to open is
// freed here.
AVCodecContext* open_encoder(const AVCodec* codec, const BITMAPINFOHEADER& input) {
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return nullptr;
  context->width = input.biWidth;
  context->height = input.biHeight < 0 ? -input.biHeight : input.biHeight;
  // Picks the format on the encoder's own list that loses least from the source. The scaler later
  // converts to it.
  context->pix_fmt = codec->pix_fmts != nullptr
                         ? avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source_format(input.biBitCount), 0, nullptr)
                         : AV_PIX_FMT_NONE;
  // Timestamps count in this unit, so a frame number serves directly as the pts.
  context->time_base = AVRational{1, 30};
  context->framerate = AVRational{30, 1};
  context->gop_size = 12;
  // Without B-frames, packets come out in the order in which the pictures went in.
  context->max_b_frames = 0;
  context->thread_count = 1;
  // Selects fixed-quantiser coding, which lets the quality set on each frame take effect.
  context->flags |= AV_CODEC_FLAG_QSCALE;
  context->global_quality = FF_QP2LAMBDA * 4;
  context->strict_std_compliance = FF_COMPLIANCE_NORMAL;
  if (context->pix_fmt == AV_PIX_FMT_NONE || avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  return context;
}

std::vector<CompressorEntry> build_compressors() {
  quiet_av_log();
  std::vector<CompressorEntry> list;
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  void* iterator = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iterator)) {
    // Encoders that list no pixel formats are passed over, as open_encoder could choose none for
    // them.
    if (av_codec_is_encoder(codec) == 0 || codec->type != AVMEDIA_TYPE_VIDEO || codec->pix_fmts == nullptr) continue;
    if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0 || codec->id == AV_CODEC_ID_RAWVIDEO) continue;
    const unsigned tag = av_codec_get_tag(tags, codec->id);
    if (tag == 0) continue;
    // The first encoder met for a tag or codec id wins. Later ones are dropped, so find_compressor
    // has one answer for a code.
    const bool known = std::any_of(list.begin(), list.end(), [&](const CompressorEntry& entry) {
      return entry.handler == tag || entry.codec->id == codec->id;
    });
    if (known) continue;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    const int properties = descriptor != nullptr ? descriptor->props : 0;
    CompressorEntry entry;
    entry.handler = tag;
    entry.codec = codec;
    // 15 and 127 characters leave room for the closing zero in ICINFO's 16 and 128 character
    // fields.
    entry.name = widen(codec->name, 15);
    entry.description = widen(codec->long_name != nullptr ? codec->long_name : codec->name, 127);
    if ((properties & AV_CODEC_PROP_LOSSY) != 0) entry.flags |= VIDCF_QUALITY | VIDCF_CRUNCH;
    // Without a descriptor the properties are 0, so the entry counts as temporal and gets no
    // quality flag.
    if ((properties & AV_CODEC_PROP_INTRA_ONLY) == 0) entry.flags |= VIDCF_TEMPORAL;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace

const std::vector<CompressorEntry>& compressors() {
  // The list is never changed after this, so pointers to its entries stay valid.
  static const std::vector<CompressorEntry> list = build_compressors();
  return list;
}

const CompressorEntry* find_compressor(DWORD handler) {
  for (const CompressorEntry& entry : compressors()) {
    if (lower_fourcc(entry.handler) == lower_fourcc(handler)) return &entry;
  }
  return nullptr;
}

bool compressor_accepts(const CompressorEntry& entry, const BITMAPINFOHEADER& input) {
  if (!usable_input(input)) return false;
  AVCodecContext* context = open_encoder(entry.codec, input);
  if (context == nullptr) return false;
  avcodec_free_context(&context);
  return true;
}

// Eight bytes a pixel plus 64 KB for headers: 640 by 480 gives 2457600 + 65536 = 2523136. The
// header's width must already be known to be positive.
std::size_t largest_packet(const BITMAPINFOHEADER& input) {
  const LONG height = input.biHeight < 0 ? -input.biHeight : input.biHeight;
  return std::size_t{static_cast<std::size_t>(input.biWidth)} * static_cast<std::size_t>(height) * 8 + 65536;
}

// Every failure ends with codec_ null, which is what ready() and encode test. The frame and packet
// may remain and are freed by the destructor.
FrameEncoder::FrameEncoder(const CompressorEntry& entry, const BITMAPINFOHEADER& input) : input_(input) {
  if (!usable_input(input)) return;
  codec_ = open_encoder(entry.codec, input);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (codec_ == nullptr || frame_ == nullptr || packet_ == nullptr) {
    avcodec_free_context(&codec_);
    return;
  }
  frame_->width = codec_->width;
  frame_->height = codec_->height;
  frame_->format = codec_->pix_fmt;
  if (av_frame_get_buffer(frame_, 0) < 0) {
    avcodec_free_context(&codec_);
    return;
  }
  // Both sides have the same size, so this only converts the pixel format.
  scale_ = sws_getContext(codec_->width, codec_->height, source_format(input.biBitCount), codec_->width,
                          codec_->height, codec_->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (scale_ == nullptr) avcodec_free_context(&codec_);
}

// These calls all accept null, so a half-built encoder is freed the same way.
FrameEncoder::~FrameEncoder() {
  sws_freeContext(scale_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
}

// False covers an encoder that wants more input, one that is drained and one that failed. The
// bytes are copied out because unref gives up the packet's buffer.
bool FrameEncoder::receive(std::vector<std::uint8_t>& out, bool& key) {
  out.clear();
  key = false;
  if (avcodec_receive_packet(codec_, packet_) < 0) return false;
  out.assign(packet_->data, packet_->data + packet_->size);
  key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
  av_packet_unref(packet_);
  return true;
}

bool FrameEncoder::encode(std::span<const std::uint8_t> bits, std::span<const std::uint8_t> table, LONG frameNumber,
                          int quality, bool forceKey, std::vector<std::uint8_t>& out, bool& key) {
  out.clear();
  key = false;
  if (codec_ == nullptr || flushed_) return false;
  const int width = codec_->width;
  const int height = codec_->height;
  const std::size_t inStride = dib_stride(width, input_.biBitCount);
  // A short buffer is refused before any row is read, since the loop below relies on full, padded
  // rows.
  if (bits.size() < inStride * static_cast<std::size_t>(height)) return false;
  // Rows top-down, 8-bit pictures through their colour table.
  const bool paletted = input_.biBitCount == 8;
  const std::size_t rowBytes = paletted ? dib_stride(width, 24) : inStride;
  topDown_.resize(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // In a bottom-up picture of height 3, output row 0 comes from source row 2.
    const int sourceRow = input_.biHeight < 0 ? y : height - 1 - y;
    const std::uint8_t* in = bits.data() + inStride * static_cast<std::size_t>(sourceRow);
    std::uint8_t* row = topDown_.data() + rowBytes * static_cast<std::size_t>(y);
    if (!paletted) {
      std::memcpy(row, in, inStride);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      // Table entries are four bytes: blue, green, red and one unused. Index 5 reads bytes 20 to
      // 22; colours past the end of the table become black.
      const std::size_t entry = 4U * in[x];
      for (std::size_t c = 0; c < 3; ++c) row[3 * static_cast<std::size_t>(x) + c] = entry + c < table.size() ? table[entry + c] : 0;
    }
  }
  // The encoder may still hold the last frame's buffer. This gives the frame a fresh one if so,
  // and the scaler does not overwrite a picture in use.
  if (av_frame_make_writable(frame_) < 0) return false;
  const std::uint8_t* planes[4] = {topDown_.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(rowBytes), 0, 0, 0};
  sws_scale(scale_, planes, strides, 0, height, frame_->data, frame_->linesize);
  frame_->pts = frameNumber;
  frame_->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  // Quality 0..10000 onto the quantiser scale 31..1.
  const int scaleStep = quality < 0 ? 4 : 31 - std::clamp(quality, 0, 10000) * 30 / 10000;
  frame_->quality = FF_QP2LAMBDA * scaleStep;
  if (avcodec_send_frame(codec_, frame_) < 0) return false;
  // The result is not passed on: a frame that was accepted but held back still counts as success,
  // with an empty packet.
  receive(out, key);
  return true;
}

bool FrameEncoder::flush(std::vector<std::uint8_t>& out, bool& key) {
  if (codec_ == nullptr) return false;
  // The null frame switches the encoder to draining and is sent only once. Later calls just fetch
  // the next packet.
  if (!flushed_) {
    flushed_ = true;
    avcodec_send_frame(codec_, nullptr);
  }
  return receive(out, key);
}

}  // namespace norv::platform::movie
