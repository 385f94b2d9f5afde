/*
 * Prepares the registry and the input files for translator tests. register_library drives a
 * library's own registration entry point, while clear_format_list empties the list beforehand
 * where a test wants just its own rows. The two file helpers combine: test_format_file builds the
 * bytes and write_file stores them.
 */
#include "server_registration.h"

#include <cstdint>
#include <fstream>

#include "pixvert/core/format_base/format_registration.h"
#include "norv/test_support.h"
#include "pixvert/pixel_format.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"

namespace pixvert::test {

HRESULT register_library(const std::string& file, bool registering) {
  // The product's servers lie in the program folder, the test stand-ins beside the tests.
  const bool stand_in = file.starts_with("pixvert_test_");
  const std::string path = ((stand_in ? norv::test::bin_dir().parent_path() / "tests" : norv::test::bin_dir()) / file).string();
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  auto entry = reinterpret_cast<DllRegisterServerFunction>(
      GetProcAddress(module, registering ? "DllRegisterServer" : "DllUnregisterServer"));
  // A library without the entry point yields E_FAIL. The call must come before FreeLibrary, as the
  // code lies in the module.
  const HRESULT hr = entry != nullptr ? entry() : E_FAIL;
  FreeLibrary(module);
  return hr;
}

void clear_format_list() {
  HKEY list = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFormatListKey, 0, KEY_ALL_ACCESS, &list) != ERROR_SUCCESS) return;
  char name[260];
  // Going in, this is the buffer size; coming out, the name's length. Without the reset after each
  // deletion, a longer next name would not fit and would end the loop early.
  DWORD length = sizeof name;
  // Deleting the first row shifts the next one to index 0.
  while (RegEnumKeyExA(list, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         RegDeleteKeyA(list, name) == ERROR_SUCCESS)
    length = sizeof name;
  RegCloseKey(list);
}

std::string write_file(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  // The temporary stream closes at the end of the statement, so the file can be opened once the
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string test_format_file(const char* signature, int width, int height, char fill) {
  // Exactly four bytes are read from the signature, so it must hold that many. The sizes follow
  // low byte first: 300 becomes 2C 01 00 00.
  std::string bytes(signature, 4);
  for (std::int32_t value : {width, height})
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  const std::size_t rows = GetImageBytesForFormat(PF_RGB24, width) * static_cast<std::size_t>(height);
  bytes.append(rows, fill);
  return bytes;
}

}  // namespace pixvert::test
