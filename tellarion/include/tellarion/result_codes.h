// The show programs' own result codes (facility 0x811) and the source names reports carry.
#pragma once

#include <cstdint>

namespace tellarion::codes {

inline constexpr std::uint32_t kContentNotFound = 0xE8110000;
inline constexpr std::uint32_t kMissingContentFile = 0xE8110001;
inline constexpr std::uint32_t kInvalidContentFile = 0xE8110002;
inline constexpr std::uint32_t kAudioCheckFailed = 0xE8110003;
inline constexpr std::uint32_t kShowTypeWrong = 0xE8110004;
inline constexpr std::uint32_t kShowMajorVersionHigh = 0xE8110006;
inline constexpr std::uint32_t kDisplayDriverProblem = 0xE8110007;
inline constexpr std::uint32_t kDisplayFeaturesMissing = 0xE8110008;
inline constexpr std::uint32_t kDisplayVideoMemory = 0xE8110009;
inline constexpr std::uint32_t kDisplayUnsupported = 0xE811000A;
inline constexpr std::uint32_t kDisplaySystemAndVideoMemory = 0xE811000B;
inline constexpr std::uint32_t kDisplaySystemMemory = 0xE811000C;
inline constexpr std::uint32_t kDisplaySeveral = 0xE811000D;
inline constexpr std::uint32_t kShowMinorVersionHigh = 0x68110001;
inline constexpr std::uint32_t kSeveralPlayModeProblems = 0x68110002;
inline constexpr std::uint32_t kPackageMissingContent = 0x68110003;
inline constexpr std::uint32_t kNonStandardRefresh = 0x68110004;

inline constexpr std::uint32_t kEngineNoDisplayModes = 0xE8100011;
// A file given to the engine cannot be opened; the report's text names it and the user's message
// carries that text.
inline constexpr std::uint32_t kEngineFileNotOpened = 0xE8100016;
inline constexpr std::uint32_t kEngineBadRefresh = 0x68100012;
inline constexpr std::uint32_t kEngineEmulation = 0x6810003B;
inline constexpr std::uint32_t kEngineSlow = 0x6810003C;
inline constexpr std::uint32_t kEngineInterlaced = 0x68100041;

inline constexpr const char kShowSource[] = "tlrnshow";

}  // namespace tellarion::codes
