// Fuzz target for a control's streams in its panel storage. The input holds the streams one
// after another: a byte of flags (which of "NorvControlAttributes", "LittleDipper", "BigDipper"
// and "PanelPositionInfo" exist), then per existing stream a 16-bit little-endian length and
// that many bytes (the last stream takes what is left). The control loads them, every text
// attribute is read back, and what loaded is saved and loaded again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/attribute_control.h"
#include "tests/memory_streams.h"

namespace {

using ctlkit::test::Bytes;
using ctlkit::test::MemoryStream;

// A storage of named memory streams; a created stream is kept when it is released.
class MemoryStorage final : public IStorage {
 public:
  ~MemoryStorage() {
    for (auto& [name, stream] : created_) stream->Release();
  }
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT CreateStream(const OLECHAR* name, DWORD, DWORD, DWORD, IStream** out) override {
    DestroyElement(name);
    IStream* stream = MemoryStream();
    stream->AddRef();
    created_[name] = stream;
    *out = stream;
    return S_OK;
  }
  HRESULT OpenStream(const OLECHAR* name, void*, DWORD, DWORD, IStream** out) override {
    *out = nullptr;
    if (const auto made = created_.find(name); made != created_.end()) streams_[name] = ctlkit::test::StreamBytes(made->second);
    const auto found = streams_.find(name);
    if (found == streams_.end()) return STG_E_FILENOTFOUND;
    *out = MemoryStream(found->second);
    return S_OK;
  }
  HRESULT CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
  HRESULT OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) override { return E_NOTIMPL; }
  HRESULT CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
  HRESULT MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
  HRESULT DestroyElement(const OLECHAR* name) override {
    if (const auto made = created_.find(name); made != created_.end()) {
      made->second->Release();
      created_.erase(made);
    }
    return streams_.erase(name) != 0 ? S_OK : STG_E_FILENOTFOUND;
  }
  HRESULT RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
  HRESULT SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) override {
    return E_NOTIMPL;
  }
  HRESULT SetClass(REFCLSID) override { return E_NOTIMPL; }
  HRESULT SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

  std::map<std::u16string, Bytes> streams_;

 private:
  std::map<std::u16string, IStream*> created_;
};

void ReadTexts(const ctlkit::test::AttributeControl& control) {
  char text[sizeof(ctlkit::LookBlock::text)];
  if (control.Get(21, text) != S_OK || std::strlen(text) > ctlkit::kLookTextMax) std::abort();
  char face[sizeof(ctlkit::LookBlock::font_face)];
  if (control.Get(8, face) != S_OK || std::strlen(face) > ctlkit::kLookFontFaceMax) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::size_t at = 1;
  MemoryStorage storage;
  const OLECHAR* names[] = {ctlkit::kAttributesStream, ctlkit::kWindowShapeStream, ctlkit::kNamedPicturesStream,
                            ctlkit::kPositionStream};
  for (int i = 0; i < 4; ++i) {
    if ((flags & (1 << i)) == 0) continue;
    std::size_t length = size - at;
    if ((flags >> (i + 1)) != 0 && size - at >= 2) {
      length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
      at += 2;
    }
    storage.streams_[names[i]] = Bytes(data + at, data + at + length);
    at += length;
  }

  ctlkit::test::CountingPanel panel;
  ctlkit::test::AttributeControl control;
  control.state_.panel = &panel;
  if (ctlkit::LoadControl(&storage, control) != S_OK) std::abort();
  ReadTexts(control);
  ctlkit::PanelPositionInfo place{};
  if (ctlkit::LoadPanelPosition(&storage, &place) == S_OK && std::strlen(place.name) >= sizeof place.name) std::abort();

  // What loaded saves and loads again unchanged.
  MemoryStorage saved;
  if (FAILED(ctlkit::SaveControl(&saved, 1, control.look_, control.state_, control.pictures_))) return 0;
  ctlkit::test::AttributeControl again;
  again.state_.panel = &panel;
  if (ctlkit::LoadControl(&saved, again) != S_OK) std::abort();
  ReadTexts(again);
  if (std::memcmp(&again.look_, &control.look_, sizeof(ctlkit::LookBlock)) != 0) std::abort();
  if (again.state_.region_data != control.state_.region_data) std::abort();
  return 0;
}
