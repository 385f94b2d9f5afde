// What the layer's movie module serves: reading movies, writing them, and the video compressors
// of the ICxxx calls, all through FFmpeg. The module and FFmpeg are opened when a movie service
// is first used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "norv/movie_decode.h"
#include "norv/qt_movie.h"
#include "win/vfw.h"

namespace norv::platform {

// A video compressor as the save dialog lists it.
struct CompressorChoice {
  DWORD handler = 0;
  std::u16string description;
  DWORD flags = 0;  // VIDCF_*
};

struct MovieServices {
  std::unique_ptr<MovieDecoder> (*open_decoder)(std::string_view name, DWORD* error);
  std::unique_ptr<qt::MovieWriter> (*create_writer)(const std::string& path, const qt::CodecSettings& codec, int width,
                                                    int height, qt::WorldPixels pixels, int timeScale);
  const std::vector<qt::CodecInfo>& (*installed_codecs)();
  bool (*has_movie_container)();
  // Whether a codec type can be written, and whether its encoder takes a quality.
  bool (*has_encoder)(std::uint32_t type);
  bool (*encoder_takes_quality)(std::uint32_t type);
  // The compressors that take pictures of the given format.
  std::vector<CompressorChoice> (*compressors_accepting)(const BITMAPINFOHEADER& input);
  BOOL (*ic_info)(DWORD type, DWORD handler, ICINFO* info);
  HIC (*ic_open)(DWORD type, DWORD handler, UINT mode);
  LRESULT (*ic_get_info)(HIC compressor, ICINFO* info, DWORD size);
  LRESULT (*ic_send_message)(HIC compressor, UINT message, DWORD_PTR first, DWORD_PTR second);
  DWORD (*ic_compress)(HIC compressor, DWORD flags, LPBITMAPINFOHEADER outputHeader, LPVOID output,
                       LPBITMAPINFOHEADER inputHeader, LPVOID input, LPDWORD chunkId, LPDWORD frameFlags,
                       LONG frameNumber, DWORD frameSize, DWORD quality, LPBITMAPINFOHEADER previousHeader,
                       LPVOID previous);
  LRESULT (*ic_close)(HIC compressor);
};

// The module's services; null when it cannot be opened.
const MovieServices* movie_services();

}  // namespace norv::platform
