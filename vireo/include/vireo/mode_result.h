#pragma once
// What the display-mode analysis measured and concluded about the 640 x 480 mode of one colour
// depth. The same bytes live in memory, in the saved analysis file and in the copies clients
// receive, so the layout is fixed: little-endian, 216 bytes, size-prefixed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vireo {

struct ModeResult {
  std::uint32_t size;          // 216
  std::uint32_t reserved0;
  std::uint32_t flags;         // ModeFlag bits
  std::uint32_t failures;      // ModeFailure bits of attempts that never succeeded
  std::uint32_t bufferFlags;   // BufferFlag bits
  std::uint32_t slowFlags;     // SlowFlag bits
  std::uint16_t depth;         // 8, 15 or 16: the actual pixel depth
  std::uint16_t modeBits;      // bits per pixel of the DirectDraw mode (8 or 16)
  std::uint32_t width;         // 640
  std::uint32_t height;        // 480
  std::uint32_t refreshHz;     // as DirectDraw enumerated it; 0 is the adapter default
  double maxAllowedRefresh;    // Hz, copy of the analysis-wide limit
  double measuredRefresh;      // Hz
  double cyclesPerField;
  double cpuClock;             // cycles per second
  std::uint32_t refreshRating; // RefreshRating
  std::uint32_t reserved1;
  double sourceBlitRate;       // MB/s, image blit video to video
  double sourceBlitUses;       // percent of a field used by two image blits
  double colorBlitRate;        // MB/s, colour-fill blit
  double colorBlitUses;        // percent of a field used by colour fills
  double moveRate32, moveRate16, moveRate8;     // MB/s, system memory to video, string moves
  double storeRate32, storeRate16, storeRate8;  // MB/s, string stores to video
  std::uint32_t rank;          // 1 or 2 after ranking, else 0
  std::uint32_t reserved2;
  double crossFadeSetup, crossFadeAlpha, crossFadeSleep;  // s, s per blend step, s per field
  double colorFadeSetup, colorFadeAlpha, colorFadeSleep;  // the same for colour fades (15/16)
};

static_assert(sizeof(ModeResult) == 216);
static_assert(offsetof(ModeResult, depth) == 24);
static_assert(offsetof(ModeResult, modeBits) == 26);
static_assert(offsetof(ModeResult, refreshHz) == 36);
static_assert(offsetof(ModeResult, maxAllowedRefresh) == 40);
static_assert(offsetof(ModeResult, refreshRating) == 72);
static_assert(offsetof(ModeResult, sourceBlitRate) == 80);
static_assert(offsetof(ModeResult, moveRate32) == 112);
static_assert(offsetof(ModeResult, storeRate8) == 152);
static_assert(offsetof(ModeResult, rank) == 160);
static_assert(offsetof(ModeResult, crossFadeSetup) == 168);
static_assert(offsetof(ModeResult, colorFadeSetup) == 192);
static_assert(offsetof(ModeResult, colorFadeSleep) == 208);

inline constexpr std::uint32_t kModeResultSize = sizeof(ModeResult);

// ModeResult::flags.
enum ModeFlag : std::uint32_t {
  kModePresent = 0x1,
  kModeAccelerated = 0x2,
  kModeFast = 0x4,
  kModePrimaryWorked = 0x8,
  kModeVideoBuffersWorked = 0x10,
  kModeSystemBuffersWorked = 0x20,
  kModeCrossFadeTimed = 0x40,
  kModeColorFadeTimed = 0x80,
  kModeRefreshCheckPassed = 0x100,
  // Tolerances the display helpers apply while playing.
  kModeFlipBusyOk = 0x200,
  kModeFlipStillDrawingOk = 0x400,
  kModeFlipStatusBusyOk = 0x800,
  kModeFlipStatusStillDrawingOk = 0x1000,
  kModeVblankWaitOk = 0x2000,
  kModeSyncedFlip = 0x4000,
  kModeBltDoneBusyOk = 0x8000,
  kModeBltDoneStillDrawingOk = 0x10000,
  kModeCanBltBusyOk = 0x20000,
  kModeCanBltStillDrawingOk = 0x40000,
};

// ModeResult::failures.
enum ModeFailure : std::uint32_t {
  kFailSetCooperativeLevel = 0x1,
  kFailSetDisplayMode = 0x2,
  kFailGetDisplayMode = 0x4,
  kFailSetModeTimedOut = 0x8,
  kFailNoDirectDrawHardware = 0x10,
  kFailNoBltSupport = 0x20,
  kFailNoBltColorFillSupport = 0x40,
  kFailGetCaps = 0x80,
  kFailGetPixelFormat = 0x100,
  kFailUnsupportedPixelFormat = 0x200,
  kFailRefreshRateDetermination = 0x400,
  kFailPrimarySurface = 0x800,
  kFailSysBufferAlloc = 0x1000,
  kFailBenchmarkBlitImage = 0x2000,
  kFailBenchmarkBlitColor = 0x4000,
  kFailBenchmarkCpuMove = 0x8000,
  kFailBenchmarkCpuStore = 0x10000,
  kFailFlipTest = 0x40000,        // never printed
  kFailBlitStatusTest = 0x80000,  // never printed
};

// ModeResult::bufferFlags.
enum BufferFlag : std::uint32_t {
  kBufferHardwareEmulated = 0x1,
  kBufferSystemMemoryRequested = 0x2,
  kBufferVideoAllocFailed = 0x4,
};

// ModeResult::slowFlags.
enum SlowFlag : std::uint32_t {
  kSlowImageBlit = 0x1,
  kSlowColorBlit = 0x2,
  kSlowMove32 = 0x4,
  kSlowMove16 = 0x8,
  kSlowMove8 = 0x10,
  kSlowStore32 = 0x20,
  kSlowStore16 = 0x40,
  kSlowStore8 = 0x80,
};

enum RefreshRating : std::uint32_t {
  kRefreshUndefined = 0,
  kRefreshTooLow = 1,
  kRefreshLow = 2,
  kRefreshIdeal = 3,
  kRefreshHigh = 4,
  kRefreshTooHigh = 5,
  kRefreshInterlaced = 6,
};

// A cleared record: all zero but its size word.
ModeResult EmptyModeResult();

// The name the log prints for one failure bit, or empty for bits that are never printed.
std::string_view ModeFailureName(std::uint32_t bit);

// Records a failure of `bit` in `record` unless a result is already stored there.
void NoteModeFailure(ModeResult& record, std::uint32_t bit);

// Copies a record into room offered by a client: the first 32-bit word of `room` says how many
// bytes it offers; at most that many (and at most the room's length) are copied, and the copied
// length is written back into the first word. Returns the copied length.
std::uint32_t CopySizePrefixed(const ModeResult& record, std::span<std::byte> room);

}  // namespace vireo
