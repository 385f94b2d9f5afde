/*
 * Registers or unregisters one translator by finding its class id in the table and passing that
 * row's registration to RegisterFormat.
 */
#include "pixvert/core/format_base/translator_table.h"

namespace pixvert {

HRESULT register_translator_row(BOOL registering, const CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  for (const TranslatorRow& row : translator_table())
    if (row.clsid == *clsid) return RegisterFormat(registering, clsid, &row.registration);
  return E_INVALIDARG;
}

}  // namespace pixvert
