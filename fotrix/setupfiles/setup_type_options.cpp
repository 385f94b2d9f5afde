/*
 * Copies compression settings between the catalogue of save types and set-up file records,
 * matching types by key when they are applied.
 */
#include "setupfiles/setup_type_options.h"

namespace fotrix {

std::vector<SetupTypeRecord> TypeRecordsFromCatalog(FileTypeCatalog& catalogue) {
  std::vector<SetupTypeRecord> records;
  for (std::uint32_t i = catalogue.Count(); i-- > 0;) {
    SetupTypeRecord record;
    // A type without options still adds an all-zero record, so the list has one entry per
    // catalogue place. ApplyTypeRecord turns such a record away by its zero id.
    if (const PixvertOptions* options = catalogue.GetRecord(i)) {
      record.type_id = catalogue.GetKey(i);
      record.option = std::uint32_t(options->compressionChoice);
      record.compression = options->compressionValue;
    }
    records.push_back(record);
  }
  return records;
}

bool ApplyTypeRecord(FileTypeCatalog& catalogue, const SetupTypeRecord& record) {
  if (record.type_id == 0) return false;
  PixvertOptions* options = catalogue.RecordByKey(record.type_id);
  if (options == nullptr) return false;
  // Undoes the unsigned cast made when the record was taken: a choice of -1 is stored as
  // 0xFFFFFFFF and becomes -1 again.
  options->compressionChoice = std::int32_t(record.option);
  options->compressionValue = record.compression;
  return true;
}

}  // namespace fotrix
