// Fuzz target for the region object's stream: loads the input, and when it loads, saves it,
// checks that the saved stream loads to the same rectangles, and makes plain, merged and
// stretched regions from them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ctlkit/region.h"
#include "memory_stream.h"

namespace {

struct Region {
  Region() {
    HRESULT hr = S_OK;
    object = static_cast<ctlkit::NorvRegion*>(ctlkit::NorvRegion::CreateObject(nullptr, &hr));
    object->NonDelegatingAddRef();
  }
  ~Region() { object->NonDelegatingRelease(); }
  ctlkit::NorvRegion* object;
};

HRGN RefuseMany(const XFORM* transform, DWORD size, const RGNDATA* data) {
  return data->rdh.nCount > 2 ? nullptr : ExtCreateRegion(transform, size, data);
}

void MakeRegions(ctlkit::NorvRegion* region) {
  HRGN made = nullptr;
  if (region->CreateScaledRegion(nullptr, 300, 200, 3, 4, &made) == S_OK) DeleteObject(made);
  const XFORM doubled{2, 0, 0, 2, -7, 5};
  if (region->CreateRegion(&doubled, &made) == S_OK) DeleteObject(made);
  ctlkit::NorvRegion::SetRegionMaker(&RefuseMany);
  if (region->CreateRegion(nullptr, &made) == S_OK) DeleteObject(made);
  ctlkit::NorvRegion::SetRegionMaker(&ExtCreateRegion);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IStream* input = norv::fuzz::InputStream(data, size);
  Region region;
  const HRESULT loaded = region.object->Load(input);
  input->Release();
  if (loaded != S_OK) return 0;

  IStream* saved = norv::fuzz::MemoryStream();
  if (region.object->Save(saved, TRUE) != S_OK) std::abort();
  saved->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  Region again;
  if (again.object->Load(saved) != S_OK) std::abort();
  saved->Release();
  const auto& a = region.object->data()->rectangles;
  const auto& b = again.object->data()->rectangles;
  if (a.size() != b.size() || (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(RECT)) != 0)) {
    std::abort();
  }
  MakeRegions(again.object);
  return 0;
}
