// The picon cache as the picon cache object reads it: the first two bytes give the size level (1
// to 256 each way), the rest is the cache file of that size on drive D:, opened for the folder
// "D:\Photos\" as a picon is looked for. The stream "a.jpg" read whole is what writing its time
// and pixels gives; its pixels are taken as the cache hands them out (fresh only for the very
// time stored) and placed into a grey picon of another shape, as a picon of another size would
// be. A picon made for another picture then goes into the same file and reads back whole.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cache/cache_file.h"
#include "cache/picon_bytes.h"
#include "picon/picon_pictures.h"
#include "scratch_folder.h"
#include "win/file.h"

namespace {

constexpr char kFolder[] = "D:\\Photos\\";

// Drive D: is the scratch folder, with the folders the cache file lives in.
void start_once() {
  static const bool started = [] {
    setenv("NORV_DRIVE_D", norv::fuzz::scratch_folder().c_str(), 1);
    for (const char* folder : {"D:\\Program Files", "D:\\Program Files\\Norv", "D:\\Program Files\\Norv\\Cache"})
      CreateDirectoryA(folder, nullptr);
    return true;
  }();
  (void)started;
}

void put_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (!bytes.empty() && (!WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size()))
    std::abort();
  CloseHandle(file);
  // A file the cache left hidden would be taken for one left by a crash and made again.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

void check_stored_picon(const std::vector<std::uint8_t>& stream, int width, int height) {
  const auto picon = rvx::ParseCacheStream(stream, width, height);
  if (!picon) {
    if (stream.size() >= rvx::kCacheTimeBytes + std::size_t(width) * std::size_t(height) * 3) std::abort();
    return;
  }
  if (picon->pixels.size() != std::size_t(width) * std::size_t(height) * 3) std::abort();
  const std::vector<std::uint8_t> again = rvx::FormatCacheStream(picon->time, picon->pixels);
  if (!std::equal(again.begin(), again.end(), stream.begin())) std::abort();
  if (!rvx::IsFresh(picon->time, picon->time) || rvx::IsFresh(picon->time, picon->time + 1)) std::abort();

  const rvx::Picture24 picture{width, height, std::vector<std::uint8_t>(picon->pixels.begin(), picon->pixels.end())};
  // A level of another shape, the picture's corner anywhere from outside its left top to its middle.
  rvx::Picture24 level = rvx::GreyPicture(1 + height / 2, 1 + width);
  const int x = int(picon->time & 0xFF) - 128, y = int(picon->time >> 8 & 0xFF) - 128;
  rvx::Place(picture.rows(), &level, x, y);
  if (level.pixels.size() != std::size_t(level.width) * std::size_t(level.height) * 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  start_once();
  const int width = data[0] + 1, height = data[1] + 1;
  put_file(rvx::CacheFilePath("D:", width, height), std::span(data + 2, size - 2));

  rvx::PiconCacheFile file;
  if (file.Open(kFolder, width, height) != S_OK) return 0;
  if (!file.folder_open() || file.level_width() != width || file.level_height() != height) std::abort();
  std::vector<std::uint8_t> stream;
  if (file.Read("a.jpg", &stream) == S_OK) check_stored_picon(stream, width, height);

  // A picon made after a miss is queued and written into the same level, where it reads whole.
  const std::uint64_t time = 0x01D30000'22222222u;
  const std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 3, std::uint8_t(size));
  file.Queue("b.jpg", time, pixels);
  if (file.Flush() == S_OK) {
    if (file.Read("b.jpg", &stream) != S_OK || stream != rvx::FormatCacheStream(time, pixels)) std::abort();
  }
  file.Close();
  return 0;
}
