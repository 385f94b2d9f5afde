// The row a translator writes into the format list when the library is registered.
#pragma once

#include <cstdint>

#include "win/guid.h"
#include "win/errors.h"

namespace pixvert {

// Under HKEY_LOCAL_MACHINE; one subkey per translator, named by its class id.
inline constexpr const char* kFormatListKey = "Software\\Norv\\Pixvert\\File Formats";

struct FormatRegistration {
  const char* extensions = nullptr;  // "BMP|RLE|DIB"; null: not written
  const char* longText = nullptr;    // "Default Long Text"; null: not written
  std::int32_t loads = 1;
  std::int32_t saves = 1;
  std::int32_t movie = 0;
  std::int32_t cache = 0;
  std::int32_t useBruteForce = 1;
  std::int32_t priority = 50;
  std::int32_t stringId = -1;        // resource string of the long text; "ID" = stringId + 1
};

// Writes the row on registration and deletes it on unregistration, so an uninstalled
// translator leaves nothing behind.
HRESULT RegisterFormat(BOOL registering, const CLSID* clsid, const FormatRegistration* registration);

}  // namespace pixvert
