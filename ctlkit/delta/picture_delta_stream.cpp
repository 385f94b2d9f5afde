// The delta's stream form: the block length T, then run count, width, height and pixel-format
// code, the run lengths, the run offsets and the runs' bytes, all little-endian. A stored block
// is untrusted: it is taken only when its counts, lengths and offsets agree with each other.
#include <array>
#include <new>

#include "ctlkit/picture_delta.h"
#include "streams/stream_io.h"

namespace ctlkit {
namespace {

constexpr std::uint64_t kFixedPart = 16;

std::uint32_t WordAt(const std::vector<BYTE>& block, std::uint64_t at) {
  return FromLittleEndian32(block.data() + at);
}

void PutWord(std::vector<BYTE>& block, std::uint32_t value) {
  const auto bytes = LittleEndian32(value);
  block.insert(block.end(), bytes.begin(), bytes.end());
}

}  // namespace

HRESULT PictureDelta::Save(IStream* stream) const {
  if (stream == nullptr) return E_INVALIDARG;
  if (runs_.empty()) return E_FAIL;
  std::uint64_t total = kFixedPart + 8 * std::uint64_t(runs_.size());
  for (const Run& run : runs_) total += run.bytes.size();
  // A block the reader refuses would be a delta lost on its next load.
  if (total > kMaxDeltaBlock) return E_FAIL;
  std::vector<BYTE> block;
  try {
    block.reserve(std::size_t(total) + 4);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (const std::uint32_t word : {std::uint32_t(total), std::uint32_t(runs_.size()), std::uint32_t(width_),
                                   std::uint32_t(height_), std::uint32_t(pixel_format_)}) {
    PutWord(block, word);
  }
  for (const Run& run : runs_) PutWord(block, std::uint32_t(run.bytes.size()));
  for (const Run& run : runs_) PutWord(block, run.offset);
  for (const Run& run : runs_) block.insert(block.end(), run.bytes.begin(), run.bytes.end());
  return WriteExact(stream, block.data(), ULONG(block.size()));
}

HRESULT PictureDelta::Load(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  runs_.clear();
  std::array<BYTE, 4> word{};
  HRESULT hr = ReadAll(stream, word.data(), 4);
  if (FAILED(hr)) return hr;
  const std::uint32_t total = FromLittleEndian32(word.data());
  if (total > kMaxDeltaBlock || total < kFixedPart) return E_FAIL;
  std::vector<BYTE> block;
  std::vector<Run> runs;
  try {
    block.resize(total);
    hr = ReadAll(stream, block.data(), total);
    if (FAILED(hr)) return hr;

    const std::uint64_t count = WordAt(block, 0);
    const std::uint64_t lengths_at = kFixedPart, offsets_at = lengths_at + 4 * count, data_at = offsets_at + 4 * count;
    if (data_at > total) return E_FAIL;
    runs.reserve(std::size_t(count));
    std::uint64_t data = data_at, end = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t length = WordAt(block, lengths_at + 4 * i), offset = WordAt(block, offsets_at + 4 * i);
      // Runs follow each other without overlapping, and their bytes lie inside the block.
      if (offset < end || length > total - data) return E_FAIL;
      end = offset + length;
      runs.push_back(Run{std::uint32_t(offset), std::vector<BYTE>(block.begin() + std::ptrdiff_t(data),
                                                                    block.begin() + std::ptrdiff_t(data + length))});
      data += length;
    }
    if (data != total) return E_FAIL;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  runs_ = std::move(runs);
  width_ = std::int32_t(WordAt(block, 4));
  height_ = std::int32_t(WordAt(block, 8));
  pixel_format_ = WordAt(block, 12);
  return S_OK;
}

}  // namespace ctlkit
