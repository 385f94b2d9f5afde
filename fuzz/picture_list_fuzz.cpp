// Fuzz target for a control's named-picture list stream: loads the input against a picture
// store that checks the use counts, saves what was read and checks that it loads back the same.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "ctlkit/picture_list.h"
#include "memory_stream.h"

namespace {

// A store whose counts must never drop below zero.
class CountingStore final : public INorvPanelSite {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    *ppv = iid == IID_INorvPanelSite ? static_cast<INorvPanelSite*>(this) : nullptr;
    return *ppv != nullptr ? S_OK : E_NOINTERFACE;
  }
  // The store is a local of the fuzz function, so the interface counts are constants and Release
  // never deletes it; QueryInterface can hand out the pointer without counting.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetPicture(const char*, IPixvertImage**, INorvBitmap**) override { return E_FAIL; }
  HRESULT AddRefPicture(const char* name) override {
    ++uses[name];
    return S_OK;
  }
  HRESULT ReleasePicture(const char* name) override {
    // A name not seen before starts at zero in the map, so releasing a picture that was never
    // added gives -1 and aborts at once.
    if (--uses[name] < 0) std::abort();
    return S_OK;
  }
  HRESULT ReloadPicture(const char*) override { return S_OK; }
  HRESULT GetSequence(const char*, long, INorvBitmap**) override { return E_FAIL; }
  HRESULT GetSequenceLength(const char*, long*) override { return E_FAIL; }
  HRESULT AddRefSequence(const char*) override { return E_FAIL; }
  HRESULT ReleaseSequence(const char*) override { return E_FAIL; }
  HRESULT ReloadSequence(const char*) override { return E_FAIL; }
  std::map<std::string, long> uses;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IStream* input = norv::fuzz::InputStream(data, size);
  CountingStore store;
  ctlkit::PictureList list;
  // The result is ignored on purpose of coverage: whatever entries the list holds after a failed
  // load still go through the save, reload and release below.
  list.Load(input, &store);
  input->Release();

  IStream* saved = norv::fuzz::MemoryStream();
  const HRESULT hr = list.Save(saved);
  ctlkit::PictureList again;
  if (hr == S_OK) {
    // Saving leaves the stream positioned after what it wrote, so it must be rewound before the
    // second list reads it.
    saved->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    if (again.Load(saved, &store) != S_OK) std::abort();
    if (again.entries().size() != list.entries().size()) std::abort();
    for (std::size_t i = 0; i < list.entries().size(); ++i) {
      if (again.entries()[i].name != list.entries()[i].name || again.entries()[i].kind != list.entries()[i].kind) {
        std::abort();
      }
    }
  } else if (hr != E_INVALIDARG) {
    // E_INVALIDARG is the one refusal accepted from Save; any other failure aborts.
    std::abort();
  }
  saved->Release();
  // Loading from a null stream must give up the names a list holds. Both lists count in the same
  // store, so both are emptied before the counts are checked for zero; a count left at 1 is a use
  // that was never released.
  again.Load(nullptr, &store);
  list.Load(nullptr, &store);
  for (const auto& [name, count] : store.uses) {
    if (count != 0) std::abort();
  }
  return 0;
}
