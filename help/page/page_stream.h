// The bytes of one help page, read whole into memory. The end of the data is found by position,
// so every byte value, 0xFF and Windows-1252 letters included, is page text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "win/types.h"

namespace help {

class CPageStream {
 public:
  // What GetByte answers at or past the end of the data: no byte has this value.
  static constexpr int kEnd = -1;

  CPageStream() = default;
  virtual ~CPageStream() = default;
  CPageStream(const CPageStream&) = delete;
  CPageStream& operator=(const CPageStream&) = delete;

  // Room for `size` bytes and the growth step after them; a buffer already large enough is kept.
  HRESULT Reserve(std::uint32_t size);
  void SetGrowth(std::uint32_t step) { growth_ = step; }
  // Makes `bytes` the data, read from the start.
  HRESULT Assign(std::span<const std::uint8_t> bytes);

  // Copies up to `length` bytes from the position without moving it; `count` is how many came.
  void Read(std::uint8_t* destination, std::uint32_t length, std::uint32_t* count) const;
  int GetByte();
  void UngetByte();
  HRESULT Seek(std::uint32_t position);
  std::uint32_t Tell() const { return position_; }
  std::uint32_t Size() const { return size_; }

 protected:
  std::vector<std::uint8_t> buffer_;
  std::uint32_t growth_ = 512;
  std::uint32_t position_ = 0;
  std::uint32_t size_ = 0;
};

class CPageFileStream final : public CPageStream {
 public:
  // Pages are small; a file larger than this, or an empty one, is refused as unreadable.
  static constexpr std::uint32_t kLargestPage = 16u * 1024 * 1024;

  // Reads the whole file (a path as the system names it) and sets the position to its first
  // byte. E_FAIL when it cannot be opened or read, is empty or too large.
  HRESULT ReadFile(const std::string& path);
};

}  // namespace help
