#include "pixvert/options.h"

#include <cstring>

namespace pixvert {

SequenceOptions default_sequence_options() {
  return SequenceOptions{28, 1, 1, 0, 1, 1, 0};
}

void InitOptionsRecord(PixvertOptions* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof *record);
  record->size = kOptionsFullSize;
  record->compressionValue = 75;
  record->frameScale = 1;
  record->frameRate = 1;
  record->loadScaleNumerator = 1;
  record->loadScaleDenominator = 1;
  const std::uint16_t white[3] = {255, 255, 255};
  std::memcpy(record->colour2, white, sizeof white);
  record->sequence = default_sequence_options();
}

}  // namespace pixvert
