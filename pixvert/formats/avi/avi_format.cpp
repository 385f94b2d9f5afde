// The AVI translator's identity, probe, movie information, frame rate, capability table and
// compressor list.
#include "pixvert/formats/avi/avi_format.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/formats/avi/avi_chunks.h"

namespace pixvert {
namespace {

FormatRegistration avi_registration() {
  FormatRegistration row;
  row.extensions = "AVI";
  row.longText = "Windows Movie";
  row.loads = 1;
  row.saves = 1;
  row.movie = 1;
  row.cache = 0;
  row.useBruteForce = 0;
  row.priority = 50;
  row.stringId = 9;
  return row;
}

constexpr TranslatorTraits kAviTraits{
    &CLSID_AviFormat, kAviFormatKey, /*category*/ 3, /*stringId*/ 9, kAviDepthMask, kAviPaletteDepthMask,
    /*infoValue7*/ S_FALSE, /*infoValue9*/ S_FALSE, /*infoValue10*/ S_FALSE, /*compressionMax*/ 100};

// The bit counts offered to a compressor and the depth-mask bit each adds when accepted.
constexpr struct {
  WORD bitCount;
  LONG maskBit;
} kTestDepths[] = {{1, 0x1}, {4, 0x4}, {8, 0x8}, {16, 0x10}, {24, 0x20}, {32, 0x40}};

// Stops at the terminator or at `limit`, whichever comes first, so a completely filled array is
// not overrun. Each UTF-16 unit outside ASCII becomes one '?'.
std::string narrow(const WCHAR* text, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < limit && text[i] != 0; ++i) out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  return out;
}

struct CompressorChoice {
  std::string name;
  std::string description;
  LONG capabilities;
  LONG depthMask;
  LONG handler;
};

// The installed compressors that compress at least one of the test formats.
std::vector<CompressorChoice> installed_compressors() {
  std::vector<CompressorChoice> found;
  ICINFO info{};
  // ICInfo returns 0 once the index runs past the last installed compressor. One that cannot be
  // opened is skipped without ending the search.
  for (DWORD index = 0; ICInfo(ICTYPE_VIDEO, index, &info) != 0; ++index) {
    HIC compressor = ICOpen(ICTYPE_VIDEO, info.fccHandler, ICMODE_QUERY);
    if (compressor == nullptr) continue;
    LONG depthMask = 0;
    for (const auto& depth : kTestDepths) {
      BITMAPINFOHEADER test{sizeof(BITMAPINFOHEADER), 721, 487, 1, depth.bitCount, BI_RGB, 0, 0, 0, 256, 0};
      // With no output format given, the query asks only whether the compressor accepts this
      // input.
      if (ICSendMessage(compressor, ICM_COMPRESS_QUERY, reinterpret_cast<DWORD_PTR>(&test), 0) == ICERR_OK) {
        // Each depth has its own bit, so adding works like OR: a compressor that takes 8 and 24
        // bits ends up with 0x28.
        depthMask += depth.maskBit;
      }
    }
    ICINFO details{};
    if (depthMask != 0 && ICGetInfo(compressor, &details, sizeof details) != 0) {
      LONG capabilities = 0;
      if ((details.dwFlags & VIDCF_QUALITY) != 0) capabilities += 1;
      if ((details.dwFlags & VIDCF_TEMPORAL) != 0) capabilities += 2;
      if ((details.dwFlags & VIDCF_CRUNCH) != 0) capabilities += 4;
      // The limits 16 and 128 are the lengths of the two text arrays in ICINFO.
      found.push_back(CompressorChoice{narrow(details.szName, 16), narrow(details.szDescription, 128), capabilities,
                                       depthMask, static_cast<LONG>(info.fccHandler)});
    }
    ICClose(compressor);
  }
  return found;
}

}  // namespace

TranslatorRow avi_translator_row() {
  return TranslatorRow{"AVI", CLSID_AviFormat, avi_registration(), AviFormat::CreateObject};
}

// AVIFileInit is matched by the AVIFileExit in the destructor, so the AVIFile library stays usable
// for the life of the object.
AviFormat::AviFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kAviTraits) {
  defaultExtension_ = "AVI";
  AVIFileInit();
}

// The order matters: the movie being read is released before its file may be edited, and the index
// fix still calls AVIFile functions, so it must come before AVIFileExit. Only saves of
// uncompressed frames set framesWritten_.
AviFormat::~AviFormat() {
  close_movie();
  if (framesWritten_) fix_index_of_last_written();
  AVIFileExit();
}

ComUtilsObject* AviFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) AviFormat(outer, result);
}

HRESULT AviFormat::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertMovie) return ComUtilsGetInterface(static_cast<IPixvertMovie*>(this), ppv);
  return TranslatorBase::NonDelegatingQueryInterface(iid, ppv);
}

// Only a probe: the file is opened to see whether AVIFile accepts it and is released at once.
// Whatever movie was open before is closed, even when the name is null.
HRESULT AviFormat::Open(const char* name) {
  close_movie();
  if (name == nullptr) return S_FALSE;
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, name, OF_READ, nullptr) != AVIERR_OK) return S_FALSE;
  AVIFileRelease(file);
  return S_OK;
}

HRESULT AviFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (name == nullptr) return E_FAIL;
  // A movie already open under this name is used again, which saves reopening it for each query.
  if (!is_open_as(name) && FAILED(open_movie(name))) return E_FAIL;
  // Copies the header alone; a colour table that follows it is not passed on.
  if (header != nullptr) std::memcpy(header, frame_, sizeof *header);
  if (pixelFormat != nullptr) *pixelFormat = producedFormat_;
  return S_OK;
}

HRESULT AviFormat::GetFrameCount(const char* name, LONG* count) {
  if (name == nullptr || count == nullptr) return E_INVALIDARG;
  AVISTREAMINFOA info{};
  const HRESULT read = video_information(name, info);
  if (FAILED(read)) return read;
  // A movie without a readable video stream leaves the count as it was.
  if (read == S_OK) {
    *count = static_cast<LONG>(info.dwLength);
    // The object's own count is at least 1, while the caller gets the stream's length unchanged,
    // which may be 0.
    frameCount_ = std::max<LONG>(*count, 1);
  }
  return S_OK;
}

HRESULT AviFormat::GetFrameRate(const char* name, LONG* scale, LONG* rate) {
  if (name == nullptr || scale == nullptr || rate == nullptr) return E_INVALIDARG;
  AVISTREAMINFOA info{};
  const HRESULT read = video_information(name, info);
  // S_FALSE is not a failure, so a movie without a readable video stream reports 0 for both scale
  // and rate and still returns S_OK.
  if (FAILED(read)) return read;
  *scale = static_cast<LONG>(info.dwScale);
  *rate = static_cast<LONG>(info.dwRate);
  frameScale_ = *scale;
  frameRate_ = *rate;
  return S_OK;
}

// Uses a file handle of its own, so a movie open under the same name stays open and keeps its
// state; one open under another name is closed.
HRESULT AviFormat::video_information(const char* name, AVISTREAMINFOA& info) {
  if (!is_open_as(name)) close_movie();
  info = AVISTREAMINFOA{};
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, name, OF_READ, nullptr) != AVIERR_OK) return E_INVALIDARG;
  PAVISTREAM video = nullptr;
  const bool found = AVIFileGetStream(file, &video, streamtypeVIDEO, 0) == AVIERR_OK &&
                     AVIStreamInfoA(video, &info, sizeof info) == AVIERR_OK;
  // Clears what a failed call may have left in the record, so callers see either full information
  // or zeros.
  if (!found) info = AVISTREAMINFOA{};
  AVIStreamRelease(video);
  AVIFileRelease(file);
  return found ? S_OK : S_FALSE;
}

HRESULT AviFormat::SetFileFrameRate(const char* name, LONG scale, LONG rate) {
  // Zero and negative values are refused here because both are cast to unsigned below, and the
  // rate becomes a divisor in patch_frame_rate.
  if (name == nullptr || scale <= 0 || rate <= 0) return E_INVALIDARG;
  // The open movie reads the old headers: it is closed before they change.
  if (is_open_as(name)) close_movie();
  AviFileBytes bytes(name);
  if (!bytes.ok()) return E_FAIL;
  const auto places = walk_avi(bytes);
  if (!places || !patch_frame_rate(bytes, *places, static_cast<DWORD>(scale), static_cast<DWORD>(rate))) return E_FAIL;
  return S_OK;
}

// The handler is not checked here. Save4 chooses the compressed path when it is not 0, and an
// unknown one makes that save return E_INVALIDARG.
HRESULT AviFormat::SetCompression(LONG handler) {
  compressor_ = static_cast<DWORD>(handler);
  return S_OK;
}

HRESULT AviFormat::GetCompression(LONG* handler) {
  if (handler == nullptr) return E_INVALIDARG;
  *handler = static_cast<LONG>(compressor_);
  return S_OK;
}

HRESULT AviFormat::GetCapabilities(LONG* bits) {
  if (bits == nullptr) return E_INVALIDARG;
  *bits = 1;
  return S_OK;
}

HRESULT AviFormat::CreateOptionList(IUnknown** list) {
  if (list == nullptr) return E_INVALIDARG;
  std::vector<CompressorChoice> compressors;
  try {
    compressors = installed_compressors();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  std::vector<OptionChoice> choices;
  // Handler 0 selects the uncompressed path in Save4. The mask 0x78 is 0x8 + 0x10 + 0x20 + 0x40,
  // the bits for 8, 16, 24 and 32 bits per pixel, which are the depths a frame can be saved in.
  choices.push_back(OptionChoice{"Uncompressed", "Uncompressed AVI file", 0, 0x78, 0});
  for (const CompressorChoice& compressor : compressors) {
    choices.push_back(OptionChoice{compressor.name.c_str(), compressor.description.c_str(), compressor.capabilities,
                                   compressor.depthMask, compressor.handler});
  }
  // The choices were built from pointers into `compressors`, which lives until this call has
  // returned.
  return make_option_list(choices, list);
}

// ---- IPixvertFormatInfo ----

HRESULT AviFormat::SetDepth(LONG) { return S_OK; }

HRESULT AviFormat::SetInfoValue6(LONG value) { return value == 1 ? S_OK : S_FALSE; }

// Turns a percentage into the 0 to 10000 scale of Video for Windows: 75 is kept as 7500. A value
// of 0 makes save_compressed ask for the compressor's default quality.
HRESULT AviFormat::SetCompressionValue(WORD value) {
  if (value > 100) return S_FALSE;
  quality_ = DWORD{value} * 100;
  return S_OK;
}

// The percentage is also the return value, so success is not S_OK here: the default quality of
// 8000 returns 80. A null pointer is allowed for callers that want only the return value.
HRESULT AviFormat::GetCompressionValue(WORD* value) {
  const auto percent = static_cast<WORD>(quality_ / 100);
  if (value != nullptr) *value = percent;
  return percent;
}

HRESULT AviFormat::CountChoices() { return S_FALSE; }

HRESULT AviFormat::Reserved3() { return E_NOTIMPL; }

}  // namespace pixvert
