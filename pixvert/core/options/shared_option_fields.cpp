/*
 * Moves the option fields between their owner and an options record, exchanges the sequence block
 * with callers, and sets up the options dialog. The fields are references, so loading changes the
 * owner at once, and even the const store reads the owner's current values. Sequence blocks carry
 * their own size, which is checked before anything is copied.
 */
#include "pixvert/core/options/shared_option_fields.h"

#include <cstring>

#include "win/com.h"

namespace pixvert {

void SharedOptionFields::store(PixvertOptions& record) const {
  record.loadScaleNumerator = loadScaleNumerator;
  record.loadScaleDenominator = loadScaleDenominator;
  record.compressionValue = compressionValue;
  record.colourSwitchA = colours.switchA();
  record.colourSwitchB = colours.switchB();
  const std::uint16_t second[3] = {colours.colour2().red, colours.colour2().green,
                                   colours.colour2().blue};
  const std::uint16_t first[3] = {colours.colour1().red, colours.colour1().green,
                                  colours.colour1().blue};
  std::memcpy(record.colour2, second, sizeof second);
  std::memcpy(record.colour1, first, sizeof first);
  // The size is set on a copy, so the owner's block keeps the one it has.
  SequenceOptions block = sequence;
  block.size = sizeof(SequenceOptions);
  record.sequence = block;
}

HRESULT SharedOptionFields::load(const PixvertOptions& record) {
  loadScaleNumerator = record.loadScaleNumerator;
  loadScaleDenominator = record.loadScaleDenominator;
  compressionValue = record.compressionValue;
  colours.set_switches(record.colourSwitchA, record.colourSwitchB);
  std::uint16_t first[3], second[3];
  std::memcpy(first, record.colour1, sizeof first);
  std::memcpy(second, record.colour2, sizeof second);
  HRESULT hr = colours.SetColour1(first[0], first[1], first[2]);
  // The second colour is set only if the first was accepted; the sequence block is taken either
  // way.
  if (SUCCEEDED(hr)) hr = colours.SetColour2(second[0], second[1], second[2]);
  sequence = record.sequence;
  return hr;
}

namespace {

bool sequence_block_size_valid(const SequenceOptions& block) { return block.size >= 10 && block.size <= 50; }

}  // namespace

HRESULT SharedOptionFields::set_sequence(const SequenceOptions* block) {
  if (block == nullptr) return E_INVALIDARG;
  if (!sequence_block_size_valid(*block)) return E_FAIL;
  // The smaller of the two sizes decides: a 10-byte block replaces the first 10 bytes and leaves
  // the rest of the stored fields alone.
  std::memcpy(&sequence, block, sequence_copy_size(sequence, *block));
  return S_OK;
}

HRESULT SharedOptionFields::get_sequence(SequenceOptions* block) const {
  if (block == nullptr) return E_INVALIDARG;
  // The caller must fill in its block's size before the call, since that tells how much room there
  // is.
  if (!sequence_block_size_valid(*block)) return E_FAIL;
  std::memcpy(block, &sequence, sequence_copy_size(sequence, *block));
  return S_OK;
}

bool known_options_record_size(const PixvertOptions* record) {
  // The record is read without a null check, so callers must pass one.
  return record->size == kOptionsShortSize || record->size == kOptionsFullSize;
}

ComPtr<IPixvertOptionsUI> prepare_options_dialog(PixvertOptions* record, const char* panelFile, LONG mode,
                                                 LONG showFlags) {
  ComPtr<IPixvertOptionsUI> dialog;
  if (FAILED(CoCreateInstance(CLSID_PixOptionsUI, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertOptionsUI,
                              dialog.put_void())))
    return nullptr;
  if (dialog) {
    // The dialog gets the pointer, not a copy, so the record has to outlive the dialog's use of
    // it.
    dialog->SetOptionsRecord(record);
    dialog->SetPanelFile(panelFile);
    dialog->SetMode(mode);
    dialog->SetShowFlags(showFlags);
  }
  return dialog;
}

}  // namespace pixvert
