/*
 * Gathers the decoder, writer and compressor functions into one static table of function pointers
 * and returns its address from a single entry point. The small local functions wrap codec lookups
 * so that they fit the table's signatures. The compressor choices are made by trying each encoder
 * on the caller's header.
 */
#include "movie/movie_module.h"

#include "core/layer_module.h"
#include "movie/video_compressors.h"
#include "qtmovie/qt_codecs.h"

namespace {

bool has_movie_container() { return norv::qt::movie_container() != nullptr; }

bool has_encoder(std::uint32_t type) { return norv::qt::encoder_for_type(type) != nullptr; }

bool encoder_takes_quality(std::uint32_t type) {
  return norv::qt::codec_takes_quality(norv::qt::encoder_for_type(type));
}

std::vector<norv::platform::CompressorChoice> compressors_accepting(const BITMAPINFOHEADER& input) {
  std::vector<norv::platform::CompressorChoice> choices;
  for (const auto& entry : norv::platform::movie::compressors())
    if (norv::platform::movie::compressor_accepts(entry, input))
      choices.push_back({entry.handler, entry.description, entry.flags});
  return choices;
}

}  // namespace

// The layer looks this entry up by its name as a string, so both must change together.
NORV_LAYER_MODULE_ENTRY const norv::platform::MovieServices* norv_platform_movie() {
  namespace movie = norv::platform::movie;
  // Matched to the members by position. has_encoder and encoder_takes_quality share a signature,
  // so swapping them would still compile.
  static const norv::platform::MovieServices services{
      &norv::open_av_decoder,  &norv::qt::create_ffmpeg_writer, &norv::qt::ffmpeg_codecs,
      &has_movie_container,    &has_encoder,                    &encoder_takes_quality,
      &compressors_accepting,  &movie::ic_info,                 &movie::ic_open,
      &movie::ic_get_info,     &movie::ic_send_message,         &movie::ic_compress,
      &movie::ic_close,
  };
  return &services;
}
