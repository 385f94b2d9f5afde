// Fuzz target for the string table's stream form: loads the input, saves what was read and
// checks that loading the saved records gives the same table.
#include <cstdint>
#include <cstdlib>

#include "ctlkit/string_table.h"
#include "win/storage.h"
#include "memory_stream.h"

namespace {

struct Table {
  Table() {
    HRESULT hr = S_OK;
    object = static_cast<ctlkit::NorvStringTable*>(ctlkit::NorvStringTable::CreateObject(nullptr, &hr));
    object->NonDelegatingAddRef();
  }
  ~Table() { object->NonDelegatingRelease(); }
  ctlkit::NorvStringTable* object;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IStream* input = norv::fuzz::InputStream(data, size);
  Table table;
  table.object->Load(input);
  input->Release();

  IStream* saved = norv::fuzz::MemoryStream();
  if (table.object->Save(saved) != S_OK) std::abort();
  saved->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  Table again;
  if (again.object->Load(saved) != S_OK) std::abort();
  saved->Release();
  const auto& a = table.object->entries();
  const auto& b = again.object->entries();
  if (a.size() != b.size()) std::abort();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].text != b[i].text) std::abort();
  }
  return 0;
}
