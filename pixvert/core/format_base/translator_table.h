// The one table of the library's translators: the class entries of the server and the
// format-list rows written at registration both come from it.
#pragma once

#include <span>

#include "pixvert/core/com_support.h"
#include "pixvert/core/format_base/format_registration.h"

namespace pixvert {

struct TranslatorRow {
  const char* name;
  CLSID clsid;
  FormatRegistration registration;  // extensions, long text and the fields that differ
  ComUtilsObject* (*create)(IUnknown* outer, HRESULT* result);
};

// Common formats first; the format list itself keeps the registry's order.
std::span<const TranslatorRow> translator_table();

// The register callback of every translator's class entry: writes or removes its row.
HRESULT register_translator_row(BOOL registering, const CLSID* clsid);

}  // namespace pixvert
