// Fuzz target for the AVI files of the AVIFile calls: the container reader on the bytes, then
// the file opened, each stream's samples read and a few frames of each video stream fetched.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_internals.h"
#include "win/vfw.h"

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

std::string scratch_file() {
  if (scratch_folder.empty()) {
    char folder[] = "/tmp/norv-fuzz-avi-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch);
  }
  return scratch_folder + "/input.avi";
}

void read_stream(PAVISTREAM stream) {
  const LONG length = AVIStreamLength(stream);
  std::vector<std::uint8_t> buffer(1 << 16);
  for (LONG at = 0; at < length && at < 64;) {
    LONG bytes = 0;
    LONG samples = 0;
    if (AVIStreamRead(stream, at, -1, buffer.data(), static_cast<LONG>(buffer.size()), &bytes, &samples) != AVIERR_OK ||
        samples <= 0) {
      break;
    }
    at += samples;
  }
  PGETFRAME reader = AVIStreamGetFrameOpen(stream, nullptr);
  if (reader == nullptr) return;
  for (LONG n = 0; n < length && n < 4; ++n) AVIStreamGetFrame(reader, n);
  AVIStreamGetFrameClose(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto shape = norv::test_internals::read_avi_container({data, size});
  if (!shape) return 0;
  const std::string name = scratch_file();
  FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  PAVIFILE movie = nullptr;
  if (AVIFileOpenA(&movie, name.c_str(), OF_READ, nullptr) != AVIERR_OK) std::abort();  // the reader took it
  for (LONG i = 0;; ++i) {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(movie, &stream, 0, i) != AVIERR_OK) break;
    read_stream(stream);
    AVIStreamRelease(stream);
  }
  AVIFileRelease(movie);
  return 0;
}
