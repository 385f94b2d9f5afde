// The option fields that a format object and the format manager both keep for themselves, and
// how they move to and from an options record.
#pragma once

#include "pixvert/options.h"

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
};

}  // namespace pixvert
