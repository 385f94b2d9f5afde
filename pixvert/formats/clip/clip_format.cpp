// The clip translator's identity, probe, header report, frame count and capability table.
#include "pixvert/formats/clip/clip_format.h"

#include <cstring>
#include <new>
#include <string>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/utility/resource_library.h"

namespace pixvert {
namespace {

// The id 96 stands again in kClipTraits, and "LCP" again in clip_translator_row and the
// constructor, so a change to either has to reach all of those places.
FormatRegistration clip_registration() {
  FormatRegistration row;
  row.extensions = "LCP";
  row.longText = "Chronobay Clip";
  row.loads = 1;
  row.saves = 1;
  row.movie = 1;
  row.cache = 1;
  row.useBruteForce = 0;
  row.priority = 50;
  row.stringId = 96;
  return row;
}

constexpr TranslatorTraits kClipTraits{
    &CLSID_ClipFormat, kClipFormatKey, /*category*/ 1, /*stringId*/ 96, kClipDepthMask,
    /*paletteDepthMask*/ 0, /*infoValue7*/ S_FALSE, /*infoValue9*/ E_FAIL, /*infoValue10*/ S_FALSE,
    /*compressionMax*/ 0};

// ReadStep and save carry the same two heights as plain numbers (486 and 576); a change here alone
// would make the header report disagree with the pictures.
constexpr LONG kNtscLines = 486;
constexpr LONG kPalLines = 576;

// A resource text cut to the room the option list gives it, or the built-in text.
std::string choice_text(ResourceLibrary& library, LONG id, const char* fallback, std::size_t room) {
  // Both a library that did not load and a text that is not in it end in the built-in wording, so
  // the option list always has names to show.
  const char* text = library.IsLoaded() ? library.LoadText(id) : nullptr;
  std::string chosen = text != nullptr ? text : fallback;
  if (chosen.size() > room) chosen.resize(room);
  return chosen;
}

}  // namespace

TranslatorRow clip_translator_row() {
  return TranslatorRow{"LCP", CLSID_ClipFormat, clip_registration(), ClipFormat::CreateObject};
}

ClipFormat::ClipFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kClipTraits) {
  defaultExtension_ = "LCP";
  defaultExtensionFlag_ = 0;
  // This runs during construction and sets the frame rate together with standard_, so the two
  // agree before any file has been probed.
  SetCompression(kVideoStandardNtsc);
  // Keyed frames converted to a layout without a key are laid over colour 2.
  colours_.set_switches(1, colours_.switchB());
}

ClipFormat::~ClipFormat() = default;

ComUtilsObject* ClipFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  // An allocation failure comes back as null instead of an exception, and *result is then never
  // written by the constructor.
  return new (std::nothrow) ClipFormat(outer, result);
}

// The object is kept after the first call, so the device connection, the current clip and its
// record are shared by probing, loading and saving. A failed connection still gives an object;
// only a lack of memory gives null.
ClipStorage* ClipFormat::storage() {
  if (!storage_) {
    try {
      storage_ = std::make_unique<ClipStorage>();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return storage_.get();
}

// Reads the clip file alone and opens no clip. The video standard comes from the system, not from
// the file, and when the system cannot tell it the earlier standard stays and the probe still
// succeeds.
HRESULT ClipFormat::probe(const char* name) {
  ClipStorage* clips = storage();
  if (clips == nullptr) return E_OUTOFMEMORY;
  std::string displayName;
  const HRESULT hr = clips->ReadProperties(name, &displayName);
  if (hr != S_OK) return hr;
  LONG standard = 0;
  if (SUCCEEDED(clips->GetVideoStandard(&standard))) SetCompression(standard);
  return S_OK;
}

HRESULT ClipFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  return probe(fileName_);
}

HRESULT ClipFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // Both outputs are cleared before the first check, so a caller that ignores a failure sees zeros
  // and not stale values.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (probe(fileName_) != S_OK) return E_FAIL;
  const bool ntsc = standard_ == kVideoStandardNtsc;
  const LONG lines = ntsc ? kNtscLines : kPalLines;
  if (header != nullptr) {
    // keyed_ is set by ReadStep and not by probe, so the depth reflects the last load and is 24
    // until a keyed clip has been loaded.
    const WORD bits = keyed_ ? 32 : 24;
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = kClipFrameWidth;
    header->biHeight = lines;
    header->biBitCount = bits;
    // The densities make the picture 4:3 whatever its line count: 720 / 2160 is 1/3 metre wide,
    // and 486 / 1944 or 576 / 2304 is 1/4 metre high.
    header->biXPelsPerMeter = 3 * kClipFrameWidth;
    header->biYPelsPerMeter = 4 * lines;
    // The size follows biBitCount, not the 2 or 3 bytes a pixel of the Y'CbCr frame: 486 * 720 *
    // 24 / 8 = 1049760 for an unkeyed NTSC picture.
    header->biSizeImage = static_cast<DWORD>(lines * kClipFrameWidth * bits / 8);
  }
  if (pixelFormat != nullptr) {
    if (keyed_) *pixelFormat = ntsc ? PF_YUVA4224 : PF_YUVA4224_F1;
    else *pixelFormat = ntsc ? PF_YUV422 : PF_YUV422_F1;
  }
  return S_OK;
}

HRESULT ClipFormat::GetFrameCount(const char* name, LONG* count) {
  if (name == nullptr || count == nullptr) return E_INVALIDARG;
  ClipStorage* clips = storage();
  if (clips == nullptr) return E_OUTOFMEMORY;
  ComPtr<IDeviceClip> clip;
  // Unlike GetInfo, this needs the device. OpenClip refreshes info() for a reused clip as well, so
  // the count below is current; two fields make a frame and an odd one is dropped, 301 fields
  // giving 150 frames.
  const HRESULT hr = clips->OpenClip(name, &clip);
  if (FAILED(hr)) return hr;
  *count = static_cast<LONG>(clips->info().fieldCount / 2);
  // The frames of the clip are the frames SetFrame can pick.
  frameCount_ = *count;
  return S_OK;
}

HRESULT ClipFormat::SetCompression(LONG choice) {
  // Frames a second as rate / scale.
  if (choice == static_cast<LONG>(kVideoStandardPal)) {
    SetFrameRate(25, 1);
    standard_ = kVideoStandardPal;
  } else {
    SetFrameRate(30, 1);
    // A value that is neither standard gets the 30 frame rate but leaves standard_ as it was, and
    // the answer is S_OK all the same.
    if (choice == static_cast<LONG>(kVideoStandardNtsc)) standard_ = kVideoStandardNtsc;
  }
  return S_OK;
}

HRESULT ClipFormat::GetCompression(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  *choice = standard_;
  return S_OK;
}

HRESULT ClipFormat::CreateOptionList(IUnknown** list) {
  if (list == nullptr) return E_INVALIDARG;
  ResourceLibrary library;
  library.Load(kResourceLibraryName);
  // The strings have to stay alive through the make_option_list call, because the choices below
  // hold only pointers into them.
  const std::string names[] = {choice_text(library, 97, "NTSC CB Store", 15),
                               choice_text(library, 98, "NTSC Chronobay Store", 127),
                               choice_text(library, 99, "PAL CB Store", 15),
                               choice_text(library, 100, "PAL Chronobay Store", 127)};
  const OptionChoice choices[] = {
      {names[0].c_str(), names[1].c_str(), static_cast<LONG>(kVideoStandardNtsc), kClipDepthMask, 0},
      {names[2].c_str(), names[3].c_str(), static_cast<LONG>(kVideoStandardPal), kClipDepthMask, 0}};
  return make_option_list(choices, list);
}

HRESULT ClipFormat::GetCapabilities(LONG* bits) {
  if (bits == nullptr) return E_INVALIDARG;
  *bits = 1;
  return S_OK;
}

HRESULT ClipFormat::GetExtraValue(LONG* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 1;
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT ClipFormat::GetInfoValue5(LONG* value) {
  if (value != nullptr) *value = 2;
  return S_OK;
}

// Accepts just the value that GetInfoValue5 reports.
HRESULT ClipFormat::SetInfoValue6(LONG value) { return value == 2 ? S_OK : E_FAIL; }

HRESULT ClipFormat::SetDepth(LONG flag) {
  // Any other flag leaves depth_ untouched, and S_FALSE still passes a SUCCEEDED test, so a caller
  // must compare with S_OK to see the refusal.
  if (flag != 0x20 && flag != 0x40) return S_FALSE;
  depth_ = flag;
  return S_OK;
}

HRESULT ClipFormat::SetCompressionValue(WORD value) { return value != 0 ? S_FALSE : S_OK; }

HRESULT ClipFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

HRESULT ClipFormat::CountChoices() { return S_FALSE; }

}  // namespace pixvert
