// The installed video compressors: FFmpeg's video encoders that have a four-character code for
// AVI files, each one opened per use. Pictures come in as bottom-up bitmaps of 8 (with colour
// table), 16 (5-5-5), 24 or 32 bits.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "win/vfw.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

struct SwsContext;

namespace norv::platform::movie {

struct CompressorEntry {
  DWORD handler = 0;  // the four-character code stored in AVI files
  const AVCodec* codec = nullptr;
  std::u16string name;         // at most 15 characters
  std::u16string description;  // at most 127 characters
  DWORD flags = 0;             // VIDCF_*
};

// Every compressor, in a fixed order; built once.
const std::vector<CompressorEntry>& compressors();
// The compressor with that code (letters in any case), null when there is none.
const CompressorEntry* find_compressor(DWORD handler);

// Whether the entry's encoder takes pictures of that header (opened once to find out).
bool compressor_accepts(const CompressorEntry& entry, const BITMAPINFOHEADER& input);

// An encoder working on one sequence of frames.
class FrameEncoder {
 public:
  FrameEncoder(const CompressorEntry& entry, const BITMAPINFOHEADER& input);
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  bool ready() const { return codec_ != nullptr; }
  // Encodes one picture (a packed bitmap's bits; `table` holds the colour table of 8-bit
  // pictures); quality 0..10000 or -1 for the encoder's own. The packet goes to `out`
  // (emptied when the encoder holds the frame back); `key` tells a key frame.
  bool encode(std::span<const std::uint8_t> bits, std::span<const std::uint8_t> table, LONG frameNumber,
              int quality, bool forceKey, std::vector<std::uint8_t>& out, bool& key);
  // Frames the encoder still holds, one packet a call; false when there is none.
  bool flush(std::vector<std::uint8_t>& out, bool& key);

 private:
  bool receive(std::vector<std::uint8_t>& out, bool& key);

  BITMAPINFOHEADER input_{};
  AVCodecContext* codec_ = nullptr;
  ::SwsContext* scale_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<std::uint8_t> topDown_;
  bool flushed_ = false;
};

// The largest packet a frame of that header may give.
std::size_t largest_packet(const BITMAPINFOHEADER& input);

}  // namespace norv::platform::movie
