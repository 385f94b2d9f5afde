/*
 * Times in processor cycles how long it takes to zero the back buffer, copy system memory into it,
 * blit to it and colour-fill it. The store and copy runs write through a pointer into a locked
 * back buffer, while both blit runs share one routine that calls a given blit 16 times and
 * averages. The output is zeroed first, so a failed run gives 0 cycles. A disabled cycle counter
 * reads 0, so the times then come out as 0 too.
 */
#include "display/benchmarks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/diagnostics.h"
#include "display/cycle_counter.h"
#include "display/flip_wait.h"
#include "display/priority.h"
#include "display/surface_calls.h"
#include "display/surfaces.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";
constexpr int kRepetitions = 16;
// A blit this wide still fits a 640-pixel line when its left edge moves by up to 15 pixels: 15 +
// 624 = 639.
constexpr LONG kBenchmarkWidth = 624;
constexpr std::size_t kEvictionBytes = 4u << 20;
constexpr std::size_t kSmallestEviction = 64u << 10;
constexpr std::size_t kPageBytes = 4096;

// The back buffer locked for as long as this lives.
class LockedBackBuffer {
 public:
  explicit LockedBackBuffer(IDirectDrawSurface* primary) {
    result_ = GetBackBuffer(primary, &back_);
    if (FAILED(result_)) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    result_ = Report(SafeLock(back_, nullptr, &desc, DDLOCK_WAIT), kModule, __LINE__);
    if (FAILED(result_)) return;
    // Set only after a successful lock, so the destructor does not unlock a buffer whose lock
    // failed but still releases its reference.
    locked_ = true;
    memory_ = static_cast<std::uint8_t*>(desc.lpSurface);
    int depth = int(desc.ddpfPixelFormat.dwRGBBitCount);
    // The bit count is rounded up to whole bytes: 16 bits at 640 x 480 gives 2 * 307,200 = 614,400
    // bytes.
    bytes_ = std::size_t((depth + 7) / 8) * desc.dwWidth * desc.dwHeight;
  }
  LockedBackBuffer(const LockedBackBuffer&) = delete;
  LockedBackBuffer& operator=(const LockedBackBuffer&) = delete;
  ~LockedBackBuffer() {
    if (locked_) SafeUnlock(back_, nullptr);
    if (back_) back_->Release();
  }
  HRESULT Result() const { return result_; }
  std::uint8_t* Memory() const { return memory_; }
  std::size_t Bytes() const { return bytes_; }

 private:
  IDirectDrawSurface* back_ = nullptr;
  HRESULT result_ = S_OK;
  bool locked_ = false;
  std::uint8_t* memory_ = nullptr;
  std::size_t bytes_ = 0;
};

template <class Unit>
std::uint64_t TimeStore(std::uint8_t* memory, std::size_t bytes) {
  const std::uint64_t start = ReadCycleCounter();
  const Unit zero{0};
  // Only whole units are written, so a tail shorter than Unit stays untouched; memcpy keeps the
  // store valid at any alignment.
  for (std::size_t at = 0; at + sizeof(Unit) <= bytes; at += sizeof(Unit)) std::memcpy(memory + at, &zero, sizeof(Unit));
  return ReadCycleCounter() - start;
}

template <class Unit>
std::uint64_t TimeCopy(std::uint8_t* destination, const std::uint8_t* source, std::size_t bytes) {
  const std::uint64_t start = ReadCycleCounter();
  for (std::size_t at = 0; at + sizeof(Unit) <= bytes; at += sizeof(Unit)) {
    Unit unit;
    std::memcpy(&unit, source + at, sizeof(Unit));
    std::memcpy(destination + at, &unit, sizeof(Unit));
  }
  return ReadCycleCounter() - start;
}

// Reads every word of a large block so the next copy starts from memory, not from the caches.
class CacheEvictor {
 public:
  // Halves the request after each failed allocation, from 4 MB down to 64 KB, and stops at the
  // first that succeeds. When all seven sizes fail the block stays empty and Evict reads nothing.
  CacheEvictor() {
    for (std::size_t size = kEvictionBytes; size >= kSmallestEviction && block_.empty(); size /= 2) {
      try {
        block_.assign(size / sizeof(std::uint32_t), 1);
      } catch (const std::bad_alloc&) {
        block_.clear();
      }
    }
  }
  void Evict() {
    std::uint32_t sum = 0;
    for (std::uint32_t word : block_) sum += word;
    // The volatile write makes the sum an observable result, so the reading loop above cannot be
    // dropped as dead code.
    sink_ = sum;
  }

 private:
  std::vector<std::uint32_t> block_;
  volatile std::uint32_t sink_ = 0;
};

// The 16 blits of a blit benchmark, between waits and locks that settle the card.
template <class Blit>
HRESULT TimeBlits(IDirectDrawSurface* primary, Blit blit, double& cycles) {
  cycles = 0;
  IDirectDrawSurface* back = nullptr;
  if (HRESULT hr = GetBackBuffer(primary, &back); FAILED(hr)) return hr;
  // Waits out pending blits, then locks and unlocks the buffer. Run before the clock starts, it
  // keeps earlier work out of the time; run before the clock stops, it makes the 16 blits finish
  // inside it.
  auto settle = [&] {
    if (HRESULT hr = WaitForBlits(back); FAILED(hr)) return hr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (HRESULT hr = SafeLock(back, nullptr, &desc, DDLOCK_WAIT); FAILED(hr)) return Report(hr, kModule, __LINE__);
    return Report(SafeUnlock(back, nullptr), kModule, __LINE__);
  };
  HRESULT hr = S_OK;
  {
    RaisedPriority raised;
    hr = raised.Result();
    if (SUCCEEDED(hr)) hr = settle();
    const std::uint64_t start = ReadCycleCounter();
    for (int i = 0; i < kRepetitions && SUCCEEDED(hr); ++i) hr = Report(blit(back, i), kModule, __LINE__);
    if (SUCCEEDED(hr)) hr = settle();
    const std::uint64_t total = ReadCycleCounter() - start;
    // Scales the 624-pixel width up to 640 and averages: a total of 1,560,000 cycles becomes
    // 1,600,000 for 16 blits, or 100,000 each.
    cycles = double(total) * (640.0 / double(kBenchmarkWidth)) / kRepetitions;
  }
  back->Release();
  if (FAILED(hr)) cycles = 0;
  return hr;
}

}  // namespace

HRESULT BenchmarkFullScreenRepStos(IDirectDrawSurface* primary, TransferCycles& cycles) {
  cycles = TransferCycles{};
  RaisedPriority raised;
  if (FAILED(raised.Result())) return raised.Result();
  // Declared after `raised`, so it is destroyed first and the buffer is unlocked while the
  // priority object still lives.
  LockedBackBuffer back(primary);
  if (FAILED(back.Result())) return back.Result();
  cycles.long32 = TimeStore<std::uint32_t>(back.Memory(), back.Bytes());
  cycles.word16 = TimeStore<std::uint16_t>(back.Memory(), back.Bytes());
  cycles.byte8 = TimeStore<std::uint8_t>(back.Memory(), back.Bytes());
  return S_OK;
}

HRESULT BenchmarkFullScreenRepMovs(IDirectDrawSurface* primary, TransferCycles& cycles) {
  cycles = TransferCycles{};
  RaisedPriority raised;
  if (FAILED(raised.Result())) return raised.Result();
  LockedBackBuffer back(primary);
  if (FAILED(back.Result())) return back.Result();
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(back.Bytes());
  } catch (const std::bad_alloc&) {
    return Report(VIREO_E_OUT_OF_MEMORY, kModule, __LINE__);
  }
  // Every page mapped and warm before the first copy.
  for (int pass = 0; pass < 5; ++pass)
    for (std::size_t at = 0; at < buffer.size(); at += kPageBytes) buffer[at] = std::uint8_t(pass);
  CacheEvictor evictor;
  evictor.Evict();
  cycles.word16 = TimeCopy<std::uint16_t>(back.Memory(), buffer.data(), buffer.size());
  // The copy just timed has pulled the source through the caches, so without this the next one
  // could look too fast.
  evictor.Evict();
  cycles.byte8 = TimeCopy<std::uint8_t>(back.Memory(), buffer.data(), buffer.size());
  evictor.Evict();
  cycles.long32 = TimeCopy<std::uint32_t>(back.Memory(), buffer.data(), buffer.size());
  return S_OK;
}

HRESULT BenchmarkFullScreenSrcBlit(IDirectDrawSurface* primary, IDirectDrawSurface* source, double& cycles) {
  return TimeBlits(
      primary,
      [&](IDirectDrawSurface* back, int i) {
        // The left edge moves one pixel right with each blit, from 0 to 15, so the average covers
        // different destination alignments.
        RECT area{0, 0, kBenchmarkWidth, 480};
        return SafeBltFast(back, DWORD(i % 16), 0, source, &area, DDBLTFAST_WAIT);
      },
      cycles);
}

HRESULT BenchmarkFullScreenColorFillBlit(IDirectDrawSurface* primary, DWORD fill, double& cycles) {
  return TimeBlits(
      primary,
      [&](IDirectDrawSurface* back, int) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = fill;
        // Flips the lowest bit of the local copy, so neighbouring fills differ: a fill of 0 gives
        // 0, 1, 0, 1 and so on.
        fill ^= 1;
        RECT area{0, 0, kBenchmarkWidth, 480};
        return SafeBlt(back, &area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
      },
      cycles);
}

}  // namespace vireo
