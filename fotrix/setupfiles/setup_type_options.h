// The per-type saving options of a set-up file, taken from and given back to the save types.
#pragma once

#include <vector>

#include "saving/file_type_catalog.h"
#include "setupfiles/setup_file.h"

namespace fotrix {

// One record per type, from the last type of the catalogue to the first.
std::vector<SetupTypeRecord> TypeRecordsFromCatalog(FileTypeCatalog& catalogue);
// Sets the options of the type the record names; false when no such type is in the catalogue.
bool ApplyTypeRecord(FileTypeCatalog& catalogue, const SetupTypeRecord& record);

}  // namespace fotrix
