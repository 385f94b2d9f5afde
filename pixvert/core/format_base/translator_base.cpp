/*
 * Answers identity and capability questions from the traits record and supplies the steps that
 * derived translators share. The file helpers work through the one stream_, opening it for each
 * call and leaving the closing to a StreamCloser. The compression helpers reach the translator's
 * own compression value with editFlag_ cleared for the call and then put back.
 */
#include "pixvert/core/format_base/translator_base.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/streams/stream_closer.h"



namespace pixvert {

// The record is copied, but its class id is a pointer, so the CLSID it points to must outlive the
// translator.
TranslatorBase::TranslatorBase(IUnknown* outer, HRESULT* result, const TranslatorTraits& traits)
    : FormatBase(outer, result), traits_(traits) {}

HRESULT TranslatorBase::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertFormatInfo || iid == IID_IPixvertFormatInfo2)
    return ComUtilsGetInterface(static_cast<IPixvertFormatInfo*>(this), ppv);
  return FormatBase::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT TranslatorBase::CanLoad() { return S_OK; }
HRESULT TranslatorBase::CanSave() { return S_OK; }
const CLSID* TranslatorBase::GetClassId() { return traits_.classId; }

HRESULT TranslatorBase::GetFormatKey(DWORD* key) {
  if (key == nullptr) return E_FAIL;
  *key = traits_.formatKey;
  return S_OK;
}

LONG TranslatorBase::GetCategory() { return traits_.category; }
LONG TranslatorBase::GetStringId() { return traits_.stringId; }

HRESULT TranslatorBase::GetDepthMask(LONG* mask) {
  // A null pointer is passed over and still gives S_OK, unlike in GetFormatKey; the other
  // capability getters that take a pointer do the same.
  if (mask != nullptr) *mask = traits_.depthMask;
  return S_OK;
}

HRESULT TranslatorBase::GetInfoValue5(LONG* value) {
  if (value != nullptr) *value = 1;
  return S_OK;
}

HRESULT TranslatorBase::SetInfoValue6(LONG value) { return value == 1 ? S_OK : traits_.infoValue6Refused; }
HRESULT TranslatorBase::GetInfoValue7() { return traits_.infoValue7; }

HRESULT TranslatorBase::GetPaletteDepthMask(LONG* mask) {
  if (mask != nullptr) *mask = traits_.paletteDepthMask;
  return S_OK;
}

HRESULT TranslatorBase::GetInfoValue9() { return traits_.infoValue9; }
HRESULT TranslatorBase::GetInfoValue10() { return traits_.infoValue10; }

HRESULT TranslatorBase::GetCompressionMax(WORD* value) {
  if (value != nullptr) *value = traits_.compressionMax;
  return S_OK;
}

bool TranslatorBase::keep_name(char (&field)[kNameSize], const char* name) {
  if (name == nullptr) return false;
  // The scan stops at kNameSize, so an overlong name is refused without being read to its end.
  const std::size_t length = strnlen(name, kNameSize);
  if (length > kMaxNameLength) return false;
  // memmove because the name may be the field itself; the extra byte is the NUL.
  std::memmove(field, name, length + 1);
  return true;
}

bool TranslatorBase::read_file_head(const char* name, std::span<std::uint8_t> head) {
  if (stream_ == nullptr) return false;
  if (FAILED(stream_->Open(name, kAccessRead)) || stream_->IsClosed() != S_OK) return false;
  // Set up only once the stream is open, so that the returns below it close the stream and a
  // failed open does not.
  StreamCloser closer{stream_};
  DWORD count = static_cast<DWORD>(head.size());
  // `count` goes in as the bytes wanted and comes back as the bytes read: a 10-byte file asked for
  // a 16-byte head gives false.
  return SUCCEEDED(stream_->Read(head.data(), &count)) && count == head.size();
}

HRESULT TranslatorBase::read_whole_file(const char* name, std::vector<std::uint8_t>& file) {
  if (stream_ == nullptr) return E_FAIL;
  if (FAILED(stream_->Open(name, kAccessRead)) || stream_->IsClosed() != S_OK) return E_FAIL;
  StreamCloser closer{stream_};
  LONG size = 0;
  if (FAILED(stream_->GetSize(&size)) || size < 0) return E_FAIL;
  // Tested before the resize, so an oversized file costs no allocation.
  if (static_cast<std::uint64_t>(size) > kLargestPictureBytes)
    return refuse(E_FAIL, name, "the file of %ld bytes is too large to read", static_cast<long>(size));
  try {
    file.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    // Turned into a result code here so that the exception does not travel on to the caller.
    return E_OUTOFMEMORY;
  }
  ExactReader reader(stream_);
  if (FAILED(stream_->Seek(0, kSeekFromStart)) || FAILED(reader.read(file.data(), static_cast<DWORD>(file.size()))))
    return E_FAIL;
  return S_OK;
}

// The caller's pointer takes over the reference, and `picture` is empty afterwards.
HRESULT TranslatorBase::hand_out_loaded(ComPtr<IPixvertImage>& picture, LONG fileSize, IPixvertImage** out) {
  picture->SetSource(static_cast<IPixvertFormat*>(this));
  ULARGE_INTEGER sourceSize{};
  // A negative size is stored as 0; cast directly, -1 would become 4294967295.
  sourceSize.QuadPart = static_cast<DWORD>(std::max<LONG>(fileSize, 0));
  picture->SetProperty(PROP_SOURCE_SIZE, &sourceSize);
  *out = picture.detach();
  return S_OK;
}

HRESULT TranslatorBase::set_compression_choice(LONG choice) {
  const BYTE edit = editFlag_;
  editFlag_ = 0;
  // The cast keeps the low 16 bits, so 65537 would arrive as 1; set_16bit_compression_choice
  // declines such values beforehand.
  const HRESULT hr = SetCompressionValue(static_cast<WORD>(choice));
  editFlag_ = edit;
  return hr;
}

HRESULT TranslatorBase::set_16bit_compression_choice(LONG choice) {
  // -1 and 65536 end here with S_FALSE, before the edit flag or the compression value is touched.
  if (choice < 0 || choice > 0xFFFF) return S_FALSE;
  return set_compression_choice(choice);
}

HRESULT TranslatorBase::get_compression_choice(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  const BYTE edit = editFlag_;
  editFlag_ = 0;
  // Starts at 0, which is what the caller receives if GetCompressionValue stores nothing.
  WORD value = 0;
  GetCompressionValue(&value);
  editFlag_ = edit;
  *choice = value;
  return S_OK;
}

// Counts by walking the list until Next answers something other than S_OK; three entries give S_OK
// three times, then S_FALSE, hence 3. The texts and values are read only because Next refuses null
// pointers.
LONG TranslatorBase::option_choice_count() {
  ComPtr<IPixvertOptionList> list;
  if (FAILED(GetOptionList(list.put())) || !list) return 0;
  char name[kOptionNameSize] = {}, description[kOptionDescriptionSize] = {};
  LONG a = 0, b = 0, c = 0, count = 0;
  while (list->Next(name, description, &a, &b, &c) == S_OK) ++count;
  return count;
}

}  // namespace pixvert
