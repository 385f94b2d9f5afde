// Resource bundles read from module files: the ELF section search, the bundle's table, string
// blocks and the version block walk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "norv/test_internals.h"
#include "win/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  norv::test_internals::parse_resource_bundle(bytes, [](std::uint32_t type, std::span<const std::uint8_t> resource) {
    if (type != 16 || resource.size() > 65535) return;
    // The version block as GetFileVersionInfoA lays it out, then every query kind.
    std::vector<std::uint8_t> block(8 + resource.size() * 5 / 2 + 16, 0);
    std::uint32_t length = std::uint32_t(resource.size());
    std::memcpy(block.data(), &length, 4);
    std::memcpy(block.data() + 8, resource.data(), resource.size());
    void* value = nullptr;
    UINT value_length = 0;
    for (const char* path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\CompanyName",
                             "\\StringFileInfo\\040904E4", "\\A\\B\\C\\D"})
      VerQueryValueA(block.data(), path, &value, &value_length);
  });
  return 0;
}
