#include "core/options/shared_option_fields.h"

#include <cstring>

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
  if (SUCCEEDED(hr)) hr = colours.SetColour2(second[0], second[1], second[2]);
  sequence = record.sequence;
  return hr;
}

}  // namespace pixvert
