// The movie module's own services, which its entry hands to the layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "movie/movie_services.h"

namespace norv {
// MovieDecoder::open passes its name and error pointer here unchanged once the module is loaded.
std::unique_ptr<MovieDecoder> open_av_decoder(std::string_view name, DWORD* error);
}  // namespace norv

namespace norv::qt {
// MovieWriter::create returns this result as it is, and gives null by itself when there is no
// module.
std::unique_ptr<MovieWriter> create_ffmpeg_writer(const std::string& path, const CodecSettings& codec, int width,
                                                  int height, WorldPixels pixels, int timeScale);
// The reference is handed on to callers of installed_codecs, so the list has to outlive the call.
const std::vector<CodecInfo>& ffmpeg_codecs();
}  // namespace norv::qt

namespace norv::platform::movie {
// These signatures must match the pointers in MovieServices exactly, as the table stores their
// addresses without casts.
BOOL ic_info(DWORD type, DWORD handler, ICINFO* info);
HIC ic_open(DWORD type, DWORD handler, UINT mode);
LRESULT ic_get_info(HIC compressor, ICINFO* info, DWORD size);
LRESULT ic_send_message(HIC compressor, UINT message, DWORD_PTR first, DWORD_PTR second);
DWORD ic_compress(HIC compressor, DWORD flags, LPBITMAPINFOHEADER outputHeader, LPVOID output,
                  LPBITMAPINFOHEADER inputHeader, LPVOID input, LPDWORD chunkId, LPDWORD frameFlags, LONG frame,
                  DWORD frameSize, DWORD quality, LPBITMAPINFOHEADER previousHeader, LPVOID previous);
LRESULT ic_close(HIC compressor);
}  // namespace norv::platform::movie
