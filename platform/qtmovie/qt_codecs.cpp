// The installed picture codecs: FFmpeg's video encoders that the movie container can hold under
// a four-character code and whose pictures the converter can make. Hardware and experimental
// encoders are left out; one encoder stands for each code.
#include "qtmovie/qt_codecs.h"

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

#include "norv/qt_movie.h"

namespace norv::qt {
namespace {

// Longer encoder names are cut to this length before the list is sorted, so the sort compares the
// cut names.
constexpr std::size_t kTypeNameLength = 15;

// A codec that states no pixel formats is refused here. The writer walks the same format list
// without a null check, so it relies on this test having been passed.
bool pictures_makeable(const AVCodec* codec) {
  if (codec->pix_fmts == nullptr) return false;
  for (const AVPixelFormat* format = codec->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
    if (sws_isSupportedOutput(*format) > 0) return true;
  return false;
}

// The container's tags hold the first character in the low byte.
std::uint32_t type_of_tag(unsigned tag) {
  // The bytes are reversed so that the first character ends up highest: the tag 0x6765706A, "jpeg"
  // with its j in the low byte, becomes 0x6A706567.
  return (tag & 0xFF) << 24 | (tag >> 8 & 0xFF) << 16 | (tag >> 16 & 0xFF) << 8 | tag >> 24;
}

struct ListedCodec {
  CodecInfo info;
  const AVCodec* codec;
};

// Built on the first call and kept for the life of the process, even when it comes out empty
// because there is no movie container.
const std::vector<ListedCodec>& listed_codecs() {
  static const std::vector<ListedCodec> list = [] {
    std::vector<ListedCodec> found;
    const AVOutputFormat* container = movie_container();
    if (container == nullptr) return found;
    void* state = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&state)) {
      if (!av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO) continue;
      if ((codec->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID)) != 0)
        continue;
      // Only FFmpeg's default encoder for a codec id can pass. If that one fails a later test,
      // another encoder of the same id does not take its place.
      if (avcodec_find_encoder(codec->id) != codec || !pictures_makeable(codec)) continue;
      // The query can also answer 0 or a negative "unknown"; only a definite yes counts.
      if (avformat_query_codec(container, codec->id, FF_COMPLIANCE_NORMAL) != 1) continue;
      const unsigned tag = av_codec_get_tag(container->codec_tag, codec->id);
      if (tag == 0) continue;
      const std::uint32_t type = type_of_tag(tag);
      // Different codec ids can share a code. The first in FFmpeg's iteration order keeps it, so
      // encoder_for_type has a single answer; sorting comes afterwards and does not affect the
      // choice.
      if (std::any_of(found.begin(), found.end(), [&](const ListedCodec& c) { return c.info.type == type; })) continue;
      std::string typeName = codec->name;
      if (typeName.size() > kTypeNameLength) typeName.resize(kTypeNameLength);
      found.push_back({CodecInfo{type, typeName, codec->long_name != nullptr ? codec->long_name : codec->name}, codec});
    }
    std::sort(found.begin(), found.end(),
              [](const ListedCodec& a, const ListedCodec& b) { return a.info.typeName < b.info.typeName; });
    return found;
  }();
  return list;
}

}  // namespace

const AVOutputFormat* movie_container() {
  static const AVOutputFormat* format = av_guess_format("mov", nullptr, nullptr);
  return format;
}

const AVCodec* encoder_for_type(std::uint32_t type) {
  for (const ListedCodec& listed : listed_codecs())
    if (listed.info.type == type) return listed.codec;
  return nullptr;
}

// A null codec is taken as AV_CODEC_ID_NONE and gives false. For the ids named here the writer
// fixes the quantiser from the quality setting; the others keep their own rate control.
bool codec_takes_quality(const AVCodec* codec) {
  const AVCodecID id = codec != nullptr ? codec->id : AV_CODEC_ID_NONE;
  return id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO ||
         id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H263 || id == AV_CODEC_ID_SVQ1;
}

const std::vector<CodecInfo>& ffmpeg_codecs() {
  static const std::vector<CodecInfo> list = [] {
    std::vector<CodecInfo> infos;
    for (const ListedCodec& listed : listed_codecs()) infos.push_back(listed.info);
    return infos;
  }();
  return list;
}

}  // namespace norv::qt
