// The picture-icon maker. Asked for a clip file's icon (flag 1) it puts a small picture, a
// bottom-up 24-bit DIB (header and pixels) of a neutral grey, in the file's "NorvUI" storage as
// "Picon"; the simulated system cannot see into the picture it is handed.
#include <cstring>
#include <new>
#include <vector>

#include "videodev/video_folders.h"
#include "videodev/video_objects.h"
#include "win/storage.h"

namespace norv::videodev {
namespace {

constexpr LONG kIconWidth = 40;
constexpr LONG kIconHeight = 30;
// Exclusive sharing is what structured storage demands for opening or creating elements inside
// another storage.
constexpr DWORD kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::vector<std::uint8_t> icon_bytes() {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kIconWidth;
  header.biHeight = kIconHeight;
  header.biPlanes = 1;
  header.biBitCount = 24;
  // Rows of a DIB are padded to a multiple of 4 bytes. 40 pixels take 120 bytes and need no
  // padding (41 would take 123, rounded to 124), so 30 rows make 3600.
  header.biSizeImage = static_cast<DWORD>(((kIconWidth * 3 + 3) & ~3) * kIconHeight);
  // The whole buffer is filled with grey and the header then copied over its start, which leaves
  // each colour byte at 0x80.
  std::vector<std::uint8_t> bytes(sizeof header + header.biSizeImage, 0x80);
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

// Releases its pointer on whichever return is taken. It is for locals filled once through &p: a
// copy would release the same reference twice.
template <class Interface>
struct Held {
  Interface* p = nullptr;
  ~Held() {
    if (p != nullptr) p->Release();
  }
};

HRESULT write_icon(const char* name) {
  const std::u16string wide = wide_name(name);
  // Locals are destroyed in reverse order, so the stream is released before its storage and that
  // one before the file.
  Held<IStorage> file, ui;
  Held<IStream> picon;
  HRESULT hr = StgOpenStorage(wide.c_str(), nullptr, kOpenMode, nullptr, 0, &file.p);
  if (FAILED(hr)) return hr;
  // Opened first and created only if that fails, because STGM_CREATE would replace an existing
  // storage along with whatever else it holds.
  if (FAILED(file.p->OpenStorage(u"NorvUI", nullptr, kOpenMode, nullptr, 0, &ui.p))) {
    hr = file.p->CreateStorage(u"NorvUI", kCreateMode, 0, 0, &ui.p);
    if (FAILED(hr)) return hr;
  }
  // Here replacing is wanted: an earlier icon gives way to the new one.
  hr = ui.p->CreateStream(u"Picon", kCreateMode, 0, 0, &picon.p);
  if (FAILED(hr)) return hr;
  const std::vector<std::uint8_t> bytes = icon_bytes();
  ULONG written = 0;
  hr = picon.p->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  if (written != bytes.size()) return STG_E_WRITEFAULT;
  return file.p->Commit(STGC_DEFAULT);
}

class PiconMaker final : public IPiconMaker, public CountedObject {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IPiconMaker) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IPiconMaker*>(this);
    return S_OK;
  }
  NORV_VIDEODEV_COUNTING

  HRESULT MakePicon(const char* name, IUnknown*, LONG flags) override {
    if (name == nullptr) return E_INVALIDARG;
    // Other flags succeed without opening the file.
    return flags == 1 ? write_icon(name) : S_OK;
  }
};

}  // namespace

HRESULT make_picon_maker(REFIID riid, void** ppv) {
  auto* object = new (std::nothrow) PiconMaker;
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace norv::videodev
