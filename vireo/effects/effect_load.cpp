// Making an effect object from memory, from a plain effect file or from the effect stream of a
// container.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "base/diagnostics.h"
#include "vireo/effect_format.h"
#include "effects/video_fx.h"
#include "vireo/vireo_codes.h"
#include "win/file.h"

namespace vireo {
namespace {

// Builds a CVideoFX in two stages: the object first gets its image bytes, then Parse reads them
// with the caller's environment. For a path, the extension picks the source of the bytes, which is
// a stream inside a container for .RJV and the file itself for anything else. Both factories empty
// the caller's pointer at the start and fill it only after Parse has succeeded, so a failed load
// never hands out a half-built effect. Errors come back as negative HRESULTs.
constexpr const char* kModule = "CVideoFX";
constexpr const char* kEffectStream = "VideoFX.nfx";

struct PathParts {
  std::string name;
  std::string extension;  // upper case, with its dot
};

// Cuts off the directories before looking for the dot, so a dot in a folder name is not taken for
// an extension. "C:\fx.d\wipe.rjv" gives the name "wipe" and the extension ".RJV"; a file without
// a dot keeps its whole name and gets an empty extension.
PathParts SplitPath(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/:");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.find_last_of('.');
  PathParts parts{file.substr(0, dot), dot == std::string::npos ? "" : file.substr(dot)};
  // The parameter is unsigned char because toupper is undefined for negative values, which a plain
  // char above 127 can hold.
  std::transform(parts.extension.begin(), parts.extension.end(), parts.extension.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return parts;
}

// Reads the effect stream of an open container into `effect`'s block.
HRESULT ReadEffectStream(RjvContainer& container, CVideoFX& effect) {
  RjvStreamHandle* stream = nullptr;
  if (container.OpenStream(kRjvAccessRead, kEffectStream, &stream) < 0) {
    ReportText("RJV OpenFile() failed\n", kModule, __LINE__);
    return Report(VIREO_E_FILE_OPEN, kModule, __LINE__);
  }
  // Declared only after the stream has opened, so every later return closes it exactly once. The
  // container must outlive this function's locals, which holds because the caller owns it.
  struct Closer {
    RjvContainer& container;
    RjvStreamHandle* stream;
    ~Closer() { container.CloseStream(stream); }
  } closer{container, stream};
  // The position reported by the seek to the end is the stream's size. The second seek must
  // follow, or the read would begin at the end.
  LONG size = 0;
  if (container.Seek(stream, 2, &size) < 0) {
    ReportText("RJV Seek() to end failed\n", kModule, __LINE__);
    return Report(VIREO_E_FILE_SEEK, kModule, __LINE__);
  }
  LONG start = 0;
  if (container.Seek(stream, 0, &start) < 0) {
    ReportText("RJV Seek() to start failed\n", kModule, __LINE__);
    return Report(VIREO_E_FILE_SEEK, kModule, __LINE__);
  }
  if (HRESULT hr = effect.Allocate(std::uint32_t(size)); hr < 0) return hr;
  DWORD count = DWORD(size);
  // count goes in as the bytes wanted and comes back as the bytes read, so a short read is treated
  // as a failure too.
  if (container.Read(stream, effect.data(), &count) < 0 || count != DWORD(size)) {
    ReportText("RJV Read()  failed\n", kModule, __LINE__);
    return Report(VIREO_E_FILE_READ, kModule, __LINE__);
  }
  return 0;
}

// A plain effect file must start with the format identifier.
HRESULT CheckFormatIdentifier(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return Report(VIREO_E_FILE_OPEN, kModule, __LINE__);
  std::array<std::uint8_t, 16> head{};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, head.data(), DWORD(head.size()), &read, nullptr);
  // Closed before the results are looked at, so neither error return leaks the handle. A file
  // shorter than 16 bytes fails as a read error, not as a format error.
  CloseHandle(file);
  if (!ok || read != head.size()) return Report(VIREO_E_FILE_READ, kModule, __LINE__);
  if (std::memcmp(head.data(), &fx::kFormatId, head.size()) != 0) return Report(VIREO_E_FILE_FORMAT, kModule, __LINE__);
  return 0;
}

}  // namespace

HRESULT CVideoFX::CreateFromMemory(const EffectEnvironment& environment, void* data, std::uint32_t size,
                                   std::unique_ptr<CVideoFX>& out) {
  out.reset();
  std::unique_ptr<CVideoFX> effect(new (std::nothrow) CVideoFX);
  if (!effect) return Report(VIREO_E_CREATE_CLASS, kModule, __LINE__);
  if (HRESULT hr = effect->Attach(data, size); hr < 0) return hr;
  if (HRESULT hr = effect->Parse(environment); hr < 0) return hr;
  out = std::move(effect);
  return 0;
}

HRESULT CVideoFX::CreateFromFile(const EffectEnvironment& environment, const char* path,
                                 std::unique_ptr<CVideoFX>& out, std::unique_ptr<RjvContainer>* containerOut) {
  out.reset();
  // The caller's container is dropped even when the load then fails or the path names a plain
  // file, so a non-null container afterwards belongs to this effect.
  if (containerOut) containerOut->reset();
  if (!path) return Report(VIREO_E_FILE_OPEN, kModule, __LINE__);
  const PathParts parts = SplitPath(path);
  if (environment.debugFlags & kDebugFxSpeed) Print("\n----- %s%s -----\n", parts.name.c_str(), parts.extension.c_str());

  std::unique_ptr<CVideoFX> effect;
  // The extension was upper-cased by SplitPath, which makes this match independent of case.
  if (parts.extension == ".RJV") {
    std::unique_ptr<RjvContainer> container;
    if (RjvContainer::Open(path, 0, container) < 0) {
      ReportText("RJV Open() failed\n", kModule, __LINE__);
      return Report(VIREO_E_FILE_OPEN, kModule, __LINE__);
    }
    effect.reset(new (std::nothrow) CVideoFX);
    if (!effect) return Report(VIREO_E_CREATE_CLASS, kModule, __LINE__);
    if (HRESULT hr = ReadEffectStream(*container, *effect); hr < 0) return hr;
    if (HRESULT hr = effect->Parse(environment); hr < 0) return hr;
    // Handed over only after Parse has succeeded. On the earlier returns, or when the caller
    // passes no containerOut, the local pointer destroys the container on leaving the block.
    if (containerOut) *containerOut = std::move(container);
  } else {
    if (HRESULT hr = CheckFormatIdentifier(path); hr < 0) return hr;
    effect.reset(new (std::nothrow) CVideoFX);
    if (!effect) return Report(VIREO_E_CREATE_CLASS, kModule, __LINE__);
    if (HRESULT hr = effect->LoadFile(path); hr < 0) return hr;
    if (HRESULT hr = effect->Parse(environment); hr < 0) return hr;
  }
  out = std::move(effect);
  return 0;
}

}  // namespace vireo
