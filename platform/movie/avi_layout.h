// The fixed records of an AVI file, as stored (little-endian).
#pragma once

#include <cstdint>

namespace norv::platform::movie {

struct AviMainHeader {  // "avih"
  std::uint32_t microSecPerFrame;
  std::uint32_t maxBytesPerSec;
  std::uint32_t paddingGranularity;
  std::uint32_t flags;
  std::uint32_t totalFrames;
  std::uint32_t initialFrames;
  std::uint32_t streams;
  std::uint32_t suggestedBufferSize;
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t reserved[4];
};
static_assert(sizeof(AviMainHeader) == 56);

struct AviStreamHeader {  // "strh"
  std::uint32_t type;
  std::uint32_t handler;
  std::uint32_t flags;
  std::uint16_t priority;
  std::uint16_t language;
  std::uint32_t initialFrames;
  std::uint32_t scale;
  std::uint32_t rate;
  std::uint32_t start;
  std::uint32_t length;
  std::uint32_t suggestedBufferSize;
  std::uint32_t quality;
  std::uint32_t sampleSize;
  std::int16_t frameLeft;
  std::int16_t frameTop;
  std::int16_t frameRight;
  std::int16_t frameBottom;
};
static_assert(sizeof(AviStreamHeader) == 56);

struct AviIndexEntry {  // one entry of "idx1"
  std::uint32_t id;
  std::uint32_t flags;
  std::uint32_t offset;  // of the chunk's header, from the "movi" identifier
  std::uint32_t size;
};
static_assert(sizeof(AviIndexEntry) == 16);

inline constexpr std::uint32_t kAvifHasIndex = 0x10;

}  // namespace norv::platform::movie
