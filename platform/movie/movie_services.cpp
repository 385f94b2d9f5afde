// The layer's movie calls, answered by its movie module once opened; without the module they
// answer as when nothing can be decoded or compressed.
#include "movie/movie_services.h"

#include "core/layer_module.h"
#include "win/errors.h"

namespace norv::platform {

// The lookup runs once, on the first call, and its result is kept for the life of the process. A
// null result is kept too, so a module that failed to open is not tried again.
const MovieServices* movie_services() {
  static const MovieServices* services = layer_module_services<MovieServices>("movie", "norv_platform_movie");
  return services;
}

}  // namespace norv::platform

namespace norv {

// The error is written here only when the module is absent, and a null error pointer is then
// allowed. Otherwise reporting is left to the module's decoder.
std::unique_ptr<MovieDecoder> MovieDecoder::open(std::string_view name, DWORD* error) {
  if (const auto* services = platform::movie_services()) return services->open_decoder(name, error);
  if (error != nullptr) *error = ERROR_BAD_FORMAT;
  return nullptr;
}

}  // namespace norv

namespace norv::qt {

std::unique_ptr<MovieWriter> MovieWriter::create(const std::string& path, const CodecSettings& codec, int width,
                                                 int height, WorldPixels pixels, int timeScale) {
  const auto* services = platform::movie_services();
  return services ? services->create_writer(path, codec, width, height, pixels, timeScale) : nullptr;
}

const std::vector<CodecInfo>& installed_codecs() {
  // Static because the function returns a reference: the empty list must still exist after the
  // call.
  static const std::vector<CodecInfo> none;
  const auto* services = platform::movie_services();
  return services ? services->installed_codecs() : none;
}

}  // namespace norv::qt

using norv::platform::movie_services;

BOOL ICInfo(DWORD type, DWORD handler, ICINFO* info) {
  const auto* services = movie_services();
  return services ? services->ic_info(type, handler, info) : FALSE;
}

// Without the module no handle is ever given out, so a caller that checks for null stops here.
HIC ICOpen(DWORD type, DWORD handler, UINT mode) {
  const auto* services = movie_services();
  return services ? services->ic_open(type, handler, mode) : nullptr;
}

// Zero means that no bytes of info were filled in; the structure is left untouched.
LRESULT ICGetInfo(HIC compressor, ICINFO* info, DWORD size) {
  const auto* services = movie_services();
  return services ? services->ic_get_info(compressor, info, size) : 0;
}

LRESULT ICSendMessage(HIC compressor, UINT message, DWORD_PTR first, DWORD_PTR second) {
  const auto* services = movie_services();
  return services ? services->ic_send_message(compressor, message, first, second) : ICERR_BADPARAM;
}

// The error code is a negative number, while this call returns an unsigned DWORD, hence the cast.
// Callers have to compare against the same cast value or read the result as signed. None of the
// output pointers are written in that case.
DWORD ICCompress(HIC compressor, DWORD flags, LPBITMAPINFOHEADER outputHeader, LPVOID output,
                 LPBITMAPINFOHEADER inputHeader, LPVOID input, LPDWORD chunkId, LPDWORD frameFlags, LONG frame,
                 DWORD frameSize, DWORD quality, LPBITMAPINFOHEADER previousHeader, LPVOID previous) {
  const auto* services = movie_services();
  return services ? services->ic_compress(compressor, flags, outputHeader, output, inputHeader, input, chunkId,
                                          frameFlags, frame, frameSize, quality, previousHeader, previous)
                  : static_cast<DWORD>(ICERR_BADPARAM);
}

LRESULT ICClose(HIC compressor) {
  const auto* services = movie_services();
  return services ? services->ic_close(compressor) : ICERR_BADPARAM;
}
