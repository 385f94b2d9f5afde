// Loading through the translator's ReadStep, file sequences and the compression ratio.
#include <cmath>
#include <cstring>

#include "pixvert/core/format_base/format_base.h"
#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

// The length excludes the terminator, so a field needs kMaxNameLength + 1 bytes.
bool fits_name_field(const char* name) { return std::strlen(name) <= kMaxNameLength; }

}  // namespace

HRESULT FormatBase::resolve_load_name(const char* name) {
  // A name the file-name field cannot hold is refused, never cut short.
  if (name == nullptr || !fits_name_field(name)) return E_INVALIDARG;
  clear_refusal();
  const char* resolved = name;
  if (sequenceActive_) {
    // The comparison is exact, so the same name in another letter case ends the sequence.
    if (std::strcmp(name, sequenceName_) == 0) {
      const char* frameFile = nullptr;
      IPixvertUtility* helper = utility();
      // If the helper, the lookup or the length check fails, `resolved` stays the sequence's own
      // name and that is loaded.
      if (helper != nullptr &&
          SUCCEEDED(helper->GetFileName(static_cast<LONG>(currentFrame_), &frameFile)) &&
          frameFile != nullptr && fits_name_field(frameFile))
        resolved = frameFile;
    } else {
      sequenceActive_ = 0;
      sequenceName_[0] = '\0';
    }
  }
  // memmove, because `name` may be fileName_ itself: GetFileName hands out that buffer and a
  // client can pass it back.
  std::memmove(fileName_, resolved, std::strlen(resolved) + 1);
  return S_OK;
}

HRESULT FormatBase::LoadEx(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                           IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                           void* targetBits, DWORD* targetSize) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  const HRESULT resolved = resolve_load_name(name);
  if (FAILED(resolved)) return resolved;
  // Without a target the size counts as 0, so ReadStep finds it too small and reports the size
  // needed.
  if (targetSize != nullptr && targetBits == nullptr) *targetSize = 0;
  return ReadStep(fileName_, pixelFormat, image, progress, targetInfo, targetBits, targetSize,
                  targetSize != nullptr);
}

HRESULT FormatBase::Load4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                          IFotrixProgress* progress) {
  return LoadEx(name, pixelFormat, image, progress, nullptr, nullptr, nullptr);
}

void FormatBase::update_sequence(const char* name) {
  if (name == nullptr || sequence_.sequencesOn == 0 || !fits_name_field(name)) {
    sequenceName_[0] = '\0';
    sequenceActive_ = 0;
    return;
  }
  if (std::strcmp(name, sequenceName_) == 0) return;
  LONG count = 0;
  IPixvertUtility* helper = utility();
  if (helper != nullptr) {
    // The helper gets a copy, so sequence_ stays as it is whatever happens to the block.
    SequenceOptions options = sequence_;
    helper->SetExtraBlock(&options);
    if (FAILED(helper->FindFiles(name, &count))) count = 0;
  }
  // One match is just a picture; a sequence needs two files.
  if (count >= 2) {
    frameCount_ = count;
    std::strcpy(sequenceName_, name);
    sequenceActive_ = 1;
  } else {
    frameCount_ = 1;
    sequenceName_[0] = '\0';
    sequenceActive_ = 0;
  }
}

HRESULT FormatBase::GetFrameCount(const char* name, LONG* count) {
  if (name == nullptr || count == nullptr) return E_INVALIDARG;
  update_sequence(name);
  *count = frameCount_;
  return S_OK;
}

HRESULT FormatBase::GetSpaceSaved(const char* name, float* percent) {
  if (name == nullptr || percent == nullptr) return E_INVALIDARG;
  *percent = 0;
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  HRESULT hr = GetInfo(name, &header, &pixelFormat);
  if (FAILED(hr)) return hr;
  DWORD stored = 0;
  hr = GetStoredSize(name, &stored);
  if (FAILED(hr)) return hr;
  double raw = header.biSizeImage != 0
                   ? header.biSizeImage
                   : GetBitsSizeForFormat(pixelFormat, header.biWidth, header.biHeight);
  // `hr` still holds the answer of GetStoredSize, where S_FALSE means an unknown size. A raw size
  // of 0 would divide by zero.
  if (raw == 0 || hr == S_FALSE) return S_FALSE;
  // Rounds to hundredths of a percent: raw 3000 and stored 1000 give 6666.67, plus 0.5 and cut
  // 6667, so 66.67. The subtraction is done in double, so a file larger than its pixels cannot
  // wrap around.
  const double basisPoints = std::trunc((raw - stored) / raw * 10000 + 0.5);
  *percent = static_cast<float>(basisPoints * 0.01);
  return S_OK;
}

}  // namespace pixvert
