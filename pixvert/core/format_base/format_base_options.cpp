// The options record of a format: moving it to and from records and streams, and the
// options dialog.
#include <cstring>

#include "pixvert/core/format_base/format_base.h"
#include "pixvert/core/options/options_stream.h"
#include "pixvert/options_ui.h"
#include "win/com.h"

namespace pixvert {
HRESULT FormatBase::GetOptions(PixvertOptions* record) {
  if (record == nullptr) return E_INVALIDARG;
  if (!known_options_record_size(record)) return E_FAIL;
  // The rate belongs to a file, so it is filled in only after a load has set fileName_.
  if (fileName_[0] != '\0') {
    LONG rate = 0, scale = 0;
    GetFrameRate(fileName_, &rate, &scale);
    // Keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535.
    record->frameRate = static_cast<std::int32_t>(static_cast<std::uint16_t>(rate));
    record->frameScale = static_cast<std::int32_t>(static_cast<std::uint16_t>(scale));
  }
  shared_options().store(*record);
  LONG choice = 0;
  // Asked after the shared fields are stored, so a translator's own choice has the last word.
  if (SUCCEEDED(GetCompression(&choice))) record->compressionChoice = choice;
  if (record->size == kOptionsFullSize) {
    DWORD key = 0;
    if (SUCCEEDED(GetFormatKey(&key))) record->formatKey = static_cast<std::int32_t>(key);
    record->category = GetCategory();
  }
  return S_OK;
}

HRESULT FormatBase::SetOptions(PixvertOptions* record) {
  if (record == nullptr) return E_INVALIDARG;
  if (!known_options_record_size(record)) return E_FAIL;
  const HRESULT hr = shared_options().load(*record);
  // The result is ignored because the default is E_NOTIMPL, which would make SetOptions fail for
  // translators without compression choices.
  SetCompression(record->compressionChoice);
  return hr;
}

HRESULT FormatBase::SaveOptions(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  PixvertOptions record;
  InitOptionsRecord(&record);
  GetOptions(&record);
  if (FAILED(write_options_stream(stream, record))) return E_FAIL;
  return SaveExtraOptions(stream);
}

HRESULT FormatBase::LoadOptions(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  ULARGE_INTEGER start{};
  if (FAILED(stream_position(stream, &start))) return E_FAIL;
  PixvertOptions record;
  InitOptionsRecord(&record);
  // Starting from the current options means that fields the read leaves alone keep their present
  // values.
  GetOptions(&record);
  HRESULT hr = read_options_stream(stream, &record);
  // A refused record gives E_NOTIMPL, not E_FAIL, so the stream is not moved back below.
  if (SUCCEEDED(hr)) hr = FAILED(SetOptions(&record)) ? E_NOTIMPL : LoadExtraOptions(stream);
  if (hr == E_FAIL) seek_stream_to(stream, start);
  return hr;
}

HRESULT FormatBase::ShowOptionsDialog(const char* panelFile, IPixvertImage* image, LONG mode,
                                      IUnknown* owner) {
  PixvertOptions record;
  InitOptionsRecord(&record);
  GetOptions(&record);
  ComPtr<IPixvertOptionsUI> dialog = prepare_options_dialog(&record, panelFile, mode, 0x33);
  if (!dialog) return S_OK;  // no options UI: nothing to show
  const HRESULT result = dialog->Run(static_cast<IPixvertFormat*>(this), image, owner);
  // The dialog was given the local record, so its changes reach the translator only here, after
  // S_OK in mode 0.
  if (result == S_OK && mode == 0) SetOptions(&record);
  return result;
}

}  // namespace pixvert
