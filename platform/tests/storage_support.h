// Helpers shared by the compound file tests: wide paths, element trees written and read back
// through the public interfaces, and deterministic contents.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "storage/com_ref.h"
#include "win/storage.h"

namespace storage_test {

using norv::platform::storage::ComRef;

std::u16string wide(std::string_view text);
std::string narrow(std::u16string_view text);
// A path in a fresh folder of the test root, in both forms.
struct TestFile {
  std::filesystem::path path;
  std::u16string name;
};
TestFile test_file(const std::string& leaf);

// Deterministic bytes, different for each seed.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed);

// One element of a tree, by its path ("a/b/c").
struct Element {
  std::string path;
  bool storage = false;
  std::vector<std::uint8_t> bytes;
  GUID clsid = GUID_NULL;
  DWORD state_bits = 0;
  friend bool operator==(const Element&, const Element&) = default;
};

// Writes the elements (storages listed before their contents) into `root`.
void write_tree(IStorage* root, const std::vector<Element>& elements);
// Everything under `root`, sorted by path; the root itself is the element with path "".
std::vector<Element> read_tree(IStorage* root);

HRESULT create_file(const TestFile& file, ComRef<IStorage>* out, DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
HRESULT open_file(const TestFile& file, ComRef<IStorage>* out, DWORD mode = STGM_READ | STGM_SHARE_EXCLUSIVE);

HRESULT write_stream(IStorage* storage, std::u16string_view name, const std::vector<std::uint8_t>& bytes);
HRESULT read_stream(IStorage* storage, std::u16string_view name, std::vector<std::uint8_t>* bytes);

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
void put_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

std::string guid_text(const GUID& guid);

}  // namespace storage_test
