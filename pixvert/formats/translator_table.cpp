// The translators of the library, one row each (name, class id, registration row, creator).
// Each translator lives in formats/<format>/ and adds its row here.
#include "core/formats/translator_table.h"

namespace pixvert {

std::span<const TranslatorRow> translator_table() { return {}; }

}  // namespace pixvert
