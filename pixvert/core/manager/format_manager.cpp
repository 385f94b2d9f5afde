/*
 * Keeps a manager's settings and moves them between their holders. The constructor fills them with
 * defaults, the setters change them, and copy_settings passes the ones a translator needs on to it
 * when the search code has created one. GetOptions and SetOptions translate between the members
 * and an options record; saving, loading and the dialog work on such a record and not on the
 * members. The error and damage texts are not kept in the object but fetched when asked for.
 */
#include "pixvert/core/manager/format_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "pixvert/core/format_base/format_list.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/options/options_stream.h"
#include "pixvert/options_ui.h"
#include "win/com.h"

namespace pixvert {
// The body doesn't report a failure through `result`: if the stream object can't be created,
// stream_ stays null and the manager exists without one until SetStream is called.
FormatManager::FormatManager(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {
  FormatList::instance().load();  // a failed read is tried again by the next manager
  CoCreateInstance(CLSID_FileStream, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertStream,
                   reinterpret_cast<void**>(&stream_));
  // Colours and sequence options start from the defaults of an options record; the other settings
  // start from the initialisers in the class.
  PixvertOptions defaults;
  InitOptionsRecord(&defaults);
  colours_ = ColourValue(defaults);
  sequence_ = defaults.sequence;
}

FormatManager::~FormatManager() {
  if (stream_ != nullptr) stream_->Release();
}

ComUtilsObject* FormatManager::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) FormatManager(outer, result);
}

HRESULT FormatManager::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  // The four manager ids share one pointer, because IPixvertManager declares the methods of all of
  // them. The other interfaces are separate bases and need their own cast.
  if (iid == IID_IPixvertManager || iid == IID_IPixvertManager2 || iid == IID_IPixvertManager3 ||
      iid == IID_IPixvertManager4)
    return ComUtilsGetInterface(static_cast<IPixvertManager*>(this), ppv);
  if (iid == IID_IPixvertErrorText) return ComUtilsGetInterface(static_cast<IPixvertErrorText*>(this), ppv);
  if (iid == IID_IPixvertDamageText) return ComUtilsGetInterface(static_cast<IPixvertDamageText*>(this), ppv);
  if (iid == IID_IPixvertRowLoad) return ComUtilsGetInterface(static_cast<IPixvertRowLoad*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT FormatManager::GetErrorText(LONG length, char* buffer) {
  if (buffer == nullptr || length < 1) return E_INVALIDARG;
  const char* reason = last_refusal();
  // A long text is cut and still ends in a NUL: length 5 keeps four characters. The result stays
  // S_OK; S_FALSE means that there was no text.
  std::snprintf(buffer, static_cast<std::size_t>(length), "%s", reason);
  return reason[0] != '\0' ? S_OK : S_FALSE;
}

HRESULT FormatManager::GetDamageText(LONG length, char* buffer) {
  if (buffer == nullptr || length < 1) return E_INVALIDARG;
  const char* damage = last_damage();
  std::snprintf(buffer, static_cast<std::size_t>(length), "%s", damage);
  return damage[0] != '\0' ? S_OK : S_FALSE;
}

// The results of the setters are ignored, so a translator that declines a setting is used all the
// same. The load scale and the option word are not passed on here.
void FormatManager::copy_settings(IPixvertFormat4* format) {
  format->SetColour1(colours_.colour1().red, colours_.colour1().green, colours_.colour1().blue);
  format->SetColour2(colours_.colour2().red, colours_.colour2().green, colours_.colour2().blue);
  format->SetStream(stream_);
  format->SetFrame(static_cast<LONG>(currentFrame_));
  // SetExtraBlock takes a pointer it could write through, so the translator gets a copy and
  // sequence_ stays as it was.
  SequenceOptions block = sequence_;
  format->SetExtraBlock(&block);
  format->SetFrameRate(frameRate_, frameScale_);
}

HRESULT FormatManager::SetStream(IPixvertStream* stream) {
  // Null is accepted but changes nothing; the present stream stays.
  if (stream == nullptr) return S_OK;
  // The new reference is taken before the old one is given up, so setting the stream already held
  // can't destroy it in between.
  stream->AddRef();
  if (stream_ != nullptr) stream_->Release();
  stream_ = stream;
  return S_OK;
}

HRESULT FormatManager::SetFrame(LONG index) {
  currentFrame_ = index;
  return S_OK;
}

HRESULT FormatManager::GetFrame(LONG* index) {
  if (index == nullptr) return E_INVALIDARG;
  *index = static_cast<LONG>(currentFrame_);
  return S_OK;
}

HRESULT FormatManager::Reserved15(LONG, LONG) { return E_NOTIMPL; }

HRESULT FormatManager::SetBruteForce(LONG on) {
  bruteForce_ = on;
  return S_OK;
}

HRESULT FormatManager::SetColour1(WORD red, WORD green, WORD blue) { return colours_.SetColour1(red, green, blue); }
HRESULT FormatManager::SetColour2(WORD red, WORD green, WORD blue) { return colours_.SetColour2(red, green, blue); }

HRESULT FormatManager::SetExtraBlock(SequenceOptions* block) { return shared_options().set_sequence(block); }
HRESULT FormatManager::GetExtraBlock(SequenceOptions* block) { return shared_options().get_sequence(block); }

HRESULT FormatManager::SetOptionWord(WORD value) {
  compressionValue_ = value;
  return S_OK;
}

HRESULT FormatManager::GetOptionWord(WORD* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = compressionValue_;
  return S_OK;
}

HRESULT FormatManager::GetOptionPair1(LONG* rate, LONG* scale) {
  if (rate == nullptr || scale == nullptr) return E_INVALIDARG;
  *rate = frameRate_;
  *scale = frameScale_;
  return S_OK;
}

HRESULT FormatManager::SetOptionPair1(LONG rate, LONG scale) {
  frameRate_ = rate;
  frameScale_ = scale;
  return S_OK;
}

HRESULT FormatManager::SetOptionPair2(LONG numerator, LONG denominator) {
  loadScaleNumerator_ = numerator;
  loadScaleDenominator_ = denominator;
  return S_OK;
}

HRESULT FormatManager::GetOptionPair2(LONG* numerator, LONG* denominator) {
  if (numerator == nullptr || denominator == nullptr) return E_INVALIDARG;
  *numerator = loadScaleNumerator_;
  *denominator = loadScaleDenominator_;
  return S_OK;
}

HRESULT FormatManager::GetOptions(PixvertOptions* record) {
  if (record == nullptr) return E_INVALIDARG;
  // The caller must have prepared the record, as SaveOptions does with InitOptionsRecord. A
  // refused record is left untouched.
  if (!known_options_record_size(record)) return E_FAIL;
  record->frameScale = frameScale_;
  record->frameRate = frameRate_;
  shared_options().store(*record);
  // For other accepted sizes these two fields keep what the caller had in them.
  if (record->size == kOptionsFullSize) {
    record->category = 0;
    record->formatKey = 0;
  }
  return S_OK;
}

HRESULT FormatManager::SetOptions(PixvertOptions* record) {
  if (record == nullptr) return E_INVALIDARG;
  if (!known_options_record_size(record)) return E_FAIL;
  frameScale_ = record->frameScale;
  frameRate_ = record->frameRate;
  return shared_options().load(*record);
}

HRESULT FormatManager::SaveOptions(IStream* stream) {
  if (stream == nullptr) return E_FAIL;
  PixvertOptions record;
  InitOptionsRecord(&record);
  GetOptions(&record);
  return write_options_stream(stream, record);
}

HRESULT FormatManager::LoadOptions(IStream* stream) {
  if (stream == nullptr) return E_FAIL;
  // Taken before the first read, as it is the place to return to if loading fails.
  ULARGE_INTEGER start{};
  if (FAILED(stream_position(stream, &start))) return E_FAIL;
  PixvertOptions record;
  InitOptionsRecord(&record);
  // Filled with the present settings first, so a field that the reader doesn't write keeps its
  // value when the record is applied.
  GetOptions(&record);
  HRESULT hr = read_options_stream(stream, &record);
  if (SUCCEEDED(hr)) hr = SetOptions(&record);
  // Only E_FAIL rewinds here; after another result the position stays where the reader left it.
  if (hr == E_FAIL) seek_stream_to(stream, start);
  return hr;
}

HRESULT FormatManager::ShowOptionsDialog(const char* panelFile, IUnknown* owner) {
  PixvertOptions record;
  InitOptionsRecord(&record);
  GetOptions(&record);
  ComPtr<IPixvertOptionsUI> dialog = prepare_options_dialog(&record, panelFile, 0, 13);
  if (!dialog) return S_OK;  // no options UI: nothing to show
  dialog->SetAutoFlag(1);
  const HRESULT result = dialog->Run(nullptr, nullptr, owner);
  // The dialog is given a local record. Any result other than S_OK drops that record and leaves
  // the manager's settings unchanged.
  if (result == S_OK) SetOptions(&record);
  return result;
}

}  // namespace pixvert
