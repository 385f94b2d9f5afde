/*
 * Supplies the starting values of an options record and works out how many bytes may be copied
 * between two sequence blocks of differing size.
 */
#include "pixvert/options.h"

#include <cstring>

namespace pixvert {

SequenceOptions default_sequence_options() {
  return SequenceOptions{28, 1, 1, 0, 1, 1, 0};
}

std::size_t sequence_copy_size(const SequenceOptions& stored, const SequenceOptions& given) {
  const std::int32_t storedSize = stored.size;  // read by value: the fields are unaligned
  const std::int32_t givenSize = given.size;
  const std::int32_t bytes = storedSize < givenSize ? storedSize : givenSize;
  // A negative size would become a huge count once converted to size_t.
  if (bytes <= 0) return 0;
  // Stored 28 and given 50 copy 28 bytes; given 10 copies 10.
  return bytes < static_cast<std::int32_t>(sizeof(SequenceOptions)) ? static_cast<std::size_t>(bytes)
                                                                   : sizeof(SequenceOptions);
}

void InitOptionsRecord(PixvertOptions* record) {
  if (record == nullptr) return;
  // Clearing first leaves colour1 black and both colour switches at 0.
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
