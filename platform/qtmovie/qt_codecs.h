// The codecs behind the installed-codec list, for the writer.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace norv::qt {

// The movie container the writer produces.
const AVOutputFormat* movie_container();
// The encoder listed under a four-character code; null when none is installed.
const AVCodec* encoder_for_type(std::uint32_t type);
// Whether the codec's output follows the toolbox's quality (0 the coarsest, 1023 the finest).
bool codec_takes_quality(const AVCodec* codec);

}  // namespace norv::qt
