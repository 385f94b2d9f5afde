// The option fields that a format object and the format manager both keep for themselves, and
// how they move to and from an options record.
#pragma once

#include "pixvert/core/com_support.h"
#include "pixvert/options.h"
#include "pixvert/options_ui.h"

namespace pixvert {

// Refers to the owner's own fields.
struct SharedOptionFields {
  LONG& loadScaleNumerator;
  LONG& loadScaleDenominator;
  WORD& compressionValue;
  ColourValue& colours;
  SequenceOptions& sequence;

  // Writes the load scale, the compression value, the colour pair with its two switches and
  // the sequence block (its size set to 28) into the record.
  void store(PixvertOptions& record) const;
  // Takes the same fields from the record; the colour calls' result.
  HRESULT load(const PixvertOptions& record);

  // The sequence block alone, to and from a caller's block of 10 to 50 bytes (E_FAIL for another
  // size, E_INVALIDARG for none).
  HRESULT set_sequence(const SequenceOptions* block);
  HRESULT get_sequence(SequenceOptions* block) const;
};

// Whether a record says one of the two sizes an options record has.
bool known_options_record_size(const PixvertOptions* record);

// The options dialog, made and given `record` (which it edits while it runs), the panel file,
// the mode and the show flags; null when there is no options UI to show.
ComPtr<IPixvertOptionsUI> prepare_options_dialog(PixvertOptions* record, const char* panelFile, LONG mode,
                                                 LONG showFlags);

}  // namespace pixvert
