/*
 * Gives a format translator its starting state and its default answers. The constructor copies
 * colours, sequence settings and the start frame from a freshly initialised options record and
 * creates the file stream, whereas the utility object normally waits for its first use. Load and
 * Save are adapters: they convert between IPixvertImage and IPixvertImage2 around Load4 and Save4,
 * where a translator's own work is reached. Several operations answer E_NOTIMPL until a translator
 * overrides them. Frame numbers are limited by the frame count, so a client asks for the count of
 * a sequence before it picks a frame.
 */
#include "pixvert/core/format_base/format_base.h"

#include <atomic>
#include <cstring>

#include "pixvert/core/utility/resource_library.h"
#include "win/com.h"

namespace pixvert {
namespace {

// Atomic because objects may be constructed on several threads at once. Two constructors can both
// find 255 and probe; each then just stores its own 0 or 1.
std::atomic<std::int32_t> g_mmxFlag{255};

}  // namespace

std::int32_t FormatBase::mmx_flag() { return g_mmxFlag.load(); }

FormatBase::FormatBase(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {
  // When creation fails, stream_ stays null and construction carries on, which is why SetStream
  // and the destructor test it.
  CoCreateInstance(CLSID_FileStream, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertStream,
                   reinterpret_cast<void**>(&stream_));
  PixvertOptions defaults;
  InitOptionsRecord(&defaults);
  colours_ = ColourValue(defaults);
  sequence_ = defaults.sequence;
  // The frame count is still 1 here, from its initialiser, so a startFrame of 5 would be cut to 1.
  currentFrame_ = defaults.startFrame < frameCount_ ? defaults.startFrame : frameCount_;
  const std::int32_t known = g_mmxFlag.load();
  if (known != 0 && known != 1) {
    LONG hasMmx = 0;
    IPixvertUtility* helper = utility();
    // A missing helper or a failed query counts as no MMX, so the flag settles on 0 or 1 and later
    // constructors skip the probe.
    if (helper == nullptr || FAILED(helper->HasMmx(&hasMmx))) hasMmx = 0;
    g_mmxFlag.store(hasMmx != 0 ? 1 : 0);
  }
}

FormatBase::~FormatBase() {
  if (stream_ != nullptr) {
    if (stream_->IsClosed() == S_OK) stream_->Close();
    // Drops the one reference held, whether it came from CoCreateInstance or from SetStream.
    stream_->Release();
  }
  if (utility_ != nullptr) utility_->Release();
}

int FormatBase::IsFormatIid(REFIID iid) {
  if (iid == IID_IPixvertFormat) return 1;
  if (iid == IID_IPixvertFormat2) return 2;
  if (iid == IID_IPixvertFormat3) return 3;
  if (iid == IID_IPixvertFormat4) return 4;
  return 0;
}

HRESULT FormatBase::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (IsFormatIid(iid) != 0) return ComUtilsGetInterface(static_cast<IPixvertFormat*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

IPixvertUtility* FormatBase::utility() {
  // A failed creation leaves the field null, so the next call tries again. The object keeps the
  // reference, and callers must not release the pointer they get.
  if (utility_ == nullptr)
    CoCreateInstance(CLSID_PixUtility, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertUtility,
                     reinterpret_cast<void**>(&utility_));
  return utility_;
}

// ---- hooks ------------------------------------------------------------------------------
void* FormatBase::CreateSettings(const void*) { return nullptr; }
HRESULT FormatBase::SetSettings(const void* block) { return block == nullptr ? E_INVALIDARG : S_OK; }
HRESULT FormatBase::GetSettings(void** block) {
  if (block == nullptr) return E_INVALIDARG;
  *block = nullptr;
  return S_OK;
}
HRESULT FormatBase::PrepareStep(LONG, LONG, LONG) { return S_OK; }
void* FormatBase::CreateWorker(LONG, LONG, LONG) { return nullptr; }
// Load, Load4, LoadEx and the loading of layer 0 end here by default, so a translator that keeps
// this version can load nothing through them.
HRESULT FormatBase::ReadStep(const char* name, DWORD, IPixvertImage2** image, IFotrixProgress*,
                             BITMAPINFOHEADER*, void*, DWORD*, BOOL) {
  return name == nullptr || image == nullptr ? E_INVALIDARG : E_NOTIMPL;
}
HRESULT FormatBase::SaveExtraOptions(IStream* stream) { return stream == nullptr ? E_INVALIDARG : S_OK; }
HRESULT FormatBase::LoadExtraOptions(IStream* stream) { return stream == nullptr ? E_INVALIDARG : S_OK; }

// ---- simple operations ------------------------------------------------------------------
HRESULT FormatBase::Open(const char*) { return E_NOTIMPL; }
// S_FALSE is a success code, so a caller has to compare with S_OK; SUCCEEDED would take this "no"
// for a yes.
HRESULT FormatBase::CanLoad() { return S_FALSE; }
HRESULT FormatBase::CanSave() { return S_FALSE; }

HRESULT FormatBase::GetExtensionText(LONG length, char* buffer) {
  if (buffer == nullptr) return E_INVALIDARG;
  if (length > 0) std::strncpy(buffer, defaultExtension_, static_cast<std::size_t>(length));
  return S_OK;
}

HRESULT FormatBase::GetResourceText(LONG length, char* buffer) {
  if (buffer == nullptr || length <= 0) return E_INVALIDARG;
  ResourceLibrary library;
  if (!library.Load(kResourceLibraryName)) return E_FAIL;
  const char* text = library.LoadText(GetStringId());
  if (text == nullptr) return E_FAIL;
  // One byte is kept for the terminator: with a length of 10, a 20-character text is cut to 9
  // characters and a NUL.
  const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(length - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return S_OK;
}

HRESULT FormatBase::SetStream(IPixvertStream* stream) {
  // Null keeps the current stream and still reports success.
  if (stream == nullptr) return S_OK;
  // The new reference is taken before the old one is dropped, so passing the stream already held
  // cannot destroy it in between.
  stream->AddRef();
  if (stream_ != nullptr) stream_->Release();  // left open or closed as it was
  stream_ = stream;
  return S_OK;
}

HRESULT FormatBase::Load(const char* name, DWORD pixelFormat, IPixvertImage** image,
                         IFotrixProgress* progress) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertImage2> loaded;
  const HRESULT hr = Load4(name, pixelFormat, loaded.put(), progress);
  // Even S_FALSE is returned as it is, so the caller's pointer is written only after a load that
  // answered S_OK.
  if (hr != S_OK) return hr;
  if (!loaded) return E_FAIL;
  return loaded->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(image));
}

HRESULT FormatBase::Save(const char* name, IPixvertImage* image, DWORD_PTR progress) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertImage2> picture;
  const HRESULT hr = image->QueryInterface(IID_IPixvertImage2, picture.put_void());
  if (FAILED(hr)) return hr;
  return Save4(name, picture.get(), progress);
}

HRESULT FormatBase::SetFrame(LONG index) {
  // The limit is the count itself: with 10 frames, 12 becomes 10. Until GetFrameCount has found a
  // sequence, the count is 1.
  currentFrame_ = index < frameCount_ ? index : frameCount_;
  return S_OK;
}

HRESULT FormatBase::GetFrame(LONG* index) {
  if (index == nullptr) return E_INVALIDARG;
  *index = static_cast<LONG>(currentFrame_);
  return S_OK;
}

HRESULT FormatBase::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (name == nullptr) return E_INVALIDARG;
  // The outputs are zeroed although the call fails, so a caller never reads stale values from
  // them.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  return E_FAIL;
}

HRESULT FormatBase::GetFrameRate(const char*, LONG* rate, LONG* scale) {
  if (rate == nullptr || scale == nullptr) return E_INVALIDARG;
  *rate = frameRate_;
  *scale = frameScale_;
  // S_FALSE tells the caller that these are the stored values, 1 and 1 unless set, and not read
  // from the named file.
  return S_FALSE;
}

HRESULT FormatBase::SetFrameRate(LONG rate, LONG scale) {
  frameRate_ = rate;
  frameScale_ = scale;
  return S_OK;
}

HRESULT FormatBase::SetFileFrameRate(const char* name, LONG, LONG rate) {
  if (name == nullptr) return E_INVALIDARG;
  frameRate_ = rate;
  return S_OK;
}

HRESULT FormatBase::GetOptionList(IPixvertOptionList** list) {
  if (list == nullptr) return E_INVALIDARG;
  ComPtr<IUnknown> object;
  // The translator makes the list in CreateOptionList; its default failure is passed straight to
  // the caller.
  const HRESULT hr = CreateOptionList(object.put());
  if (FAILED(hr)) return hr;
  if (!object) return E_FAIL;
  return object->QueryInterface(IID_IPixvertOptionList, reinterpret_cast<void**>(list));
}

HRESULT FormatBase::SetCompression(LONG) { return E_NOTIMPL; }
HRESULT FormatBase::GetCompression(LONG* choice) { return choice == nullptr ? E_INVALIDARG : E_NOTIMPL; }
const CLSID* FormatBase::GetClassId() { return &CLSID_FormatManager; }

HRESULT FormatBase::SetLoadScale(LONG numerator, LONG denominator) {
  loadScaleNumerator_ = numerator;
  loadScaleDenominator_ = denominator;
  return S_OK;
}

HRESULT FormatBase::GetFormatKey(DWORD* key) { return key == nullptr ? E_INVALIDARG : E_NOTIMPL; }

HRESULT FormatBase::Save4(const char* name, IPixvertImage2* image, DWORD_PTR) {
  return name == nullptr || image == nullptr ? E_INVALIDARG : E_NOTIMPL;
}

HRESULT FormatBase::SetColour1(WORD red, WORD green, WORD blue) { return colours_.SetColour1(red, green, blue); }
HRESULT FormatBase::SetColour2(WORD red, WORD green, WORD blue) { return colours_.SetColour2(red, green, blue); }

HRESULT FormatBase::GetFileName(char** name) {
  // The caller gets a pointer into this object, not a copy: the text changes with the next load
  // and must not be freed.
  if (name == nullptr) return E_INVALIDARG;
  *name = fileName_;
  return S_OK;
}
HRESULT FormatBase::GetFileName2(char** name) { return GetFileName(name); }

HRESULT FormatBase::SetExtraBlock(SequenceOptions* block) { return shared_options().set_sequence(block); }
HRESULT FormatBase::GetExtraBlock(SequenceOptions* block) { return shared_options().get_sequence(block); }

HRESULT FormatBase::CreateOptionList(IUnknown** list) { return list == nullptr ? E_INVALIDARG : E_NOTIMPL; }

HRESULT FormatBase::SetEditFlag(LONG flag) {
  editFlag_ = flag != 0 ? 1 : 0;
  return S_OK;
}

HRESULT FormatBase::GetCapabilities(LONG* bits) {
  if (bits == nullptr) return E_INVALIDARG;
  *bits = 2;
  return S_OK;
}

HRESULT FormatBase::GetKindFlag(LONG* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 1;
  return S_OK;
}

HRESULT FormatBase::GetExtensionFlag(LONG* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = defaultExtensionFlag_;
  return S_OK;
}

// Zero bytes with S_FALSE means the size is unknown, which makes GetSpaceSaved report no ratio
// instead of a saving of 100 percent.
HRESULT FormatBase::GetStoredSize(const char* name, DWORD* bytes) {
  if (name == nullptr || bytes == nullptr) return E_INVALIDARG;
  *bytes = 0;
  return S_FALSE;
}

HRESULT FormatBase::GetExtraValue(LONG* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 0;
  return S_OK;
}

}  // namespace pixvert
