// The named-picture list: binding names to kinds with the store's use counts in step, fetching
// through the panel's store, and the stream form (count, then kind, length and scrambled name
// per entry).
#include "ctlkit/picture_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "streams/stream_io.h"

namespace ctlkit {
namespace {

constexpr char kScrambleMask = char(0x80);

// The panel's picture store, released when it goes out of scope.
class Store {
 public:
  explicit Store(IUnknown* panel) {
    if (panel != nullptr) result_ = panel->QueryInterface(IID_INorvPanelSite, reinterpret_cast<void**>(&site_));
    if (SUCCEEDED(result_) && site_ == nullptr) result_ = E_NOINTERFACE;
  }
  ~Store() {
    if (site_ != nullptr) site_->Release();
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  INorvPanelSite* get() const { return site_; }
  HRESULT result() const { return result_; }

 private:
  INorvPanelSite* site_ = nullptr;
  HRESULT result_ = E_INVALIDARG;
};


HRESULT ReadWord(IStream* stream, std::uint32_t* value) {
  std::array<BYTE, 4> bytes{};
  const HRESULT hr = ReadAll(stream, bytes.data(), 4);
  if (SUCCEEDED(hr)) *value = FromLittleEndian32(bytes.data());
  return hr;
}

HRESULT WriteWord(IStream* stream, std::uint32_t value) {
  const auto bytes = LittleEndian32(value);
  return WriteExact(stream, bytes.data(), 4);
}

}  // namespace

void FlipHighBits(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) *text = char(*text ^ kScrambleMask);
}

bool NameSurvivesScrambling(std::string_view name) {
  return name.find(kScrambleMask) == std::string_view::npos;
}

const PictureList::Entry* PictureList::Find(std::int32_t kind) const {
  const auto entry = std::find_if(entries_.begin(), entries_.end(), [kind](const Entry& e) { return e.kind == kind; });
  return entry == entries_.end() ? nullptr : &*entry;
}

HRESULT PictureList::Attach(std::int32_t kind, const char* name, IUnknown* panel) {
  if (name == nullptr) return E_INVALIDARG;
  const Store store(panel);
  INorvPanelSite* site = store.get();
  if (const Entry* found = Find(kind)) {
    Entry& entry = entries_[std::size_t(found - entries_.data())];
    if (site != nullptr) site->ReleasePicture(entry.name.c_str());
    entry.name = name;
  } else {
    entries_.push_back(Entry{name, kind});
  }
  if (site != nullptr) site->AddRefPicture(name);
  return S_OK;
}

int PictureList::HasKind(std::int32_t kind) const { return Find(kind) != nullptr ? 1 : 0; }

HRESULT PictureList::Fetch(std::int32_t kind, IUnknown* panel, IPixvertImage** picture, INorvBitmap** bitmap) const {
  const Store store(panel);
  const Entry* entry = Find(kind);
  if (store.get() == nullptr || entry == nullptr) return E_FAIL;
  return store.get()->GetPicture(entry->name.c_str(), picture, bitmap);
}

HRESULT PictureList::Save(IStream* stream) const {
  if (stream == nullptr) return E_INVALIDARG;
  // A name the scrambler would cut, or one no reader takes back, is refused before anything
  // is written.
  for (const Entry& entry : entries_) {
    if (!NameSurvivesScrambling(entry.name) || entry.name.size() + 1 > kMaxPictureNameLength) return E_INVALIDARG;
  }
  HRESULT hr = WriteWord(stream, std::uint32_t(entries_.size()));
  for (std::size_t i = 0; i < entries_.size() && SUCCEEDED(hr); ++i) {
    const Entry& entry = entries_[i];
    std::string scrambled = entry.name;
    FlipHighBits(scrambled.data());
    hr = WriteWord(stream, std::uint32_t(entry.kind));
    if (SUCCEEDED(hr)) hr = WriteWord(stream, std::uint32_t(scrambled.size() + 1));
    if (SUCCEEDED(hr)) hr = WriteExact(stream, scrambled.c_str(), ULONG(scrambled.size() + 1));
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT PictureList::Load(IStream* stream, IUnknown* panel) {
  if (panel == nullptr) return E_INVALIDARG;
  const Store store(panel);
  if (FAILED(store.result())) return store.result();
  for (const Entry& entry : entries_) store.get()->ReleasePicture(entry.name.c_str());
  entries_.clear();
  if (stream == nullptr) return S_OK;
  std::uint32_t count = 0;
  HRESULT hr = ReadWord(stream, &count);
  // Entries are added as they arrive, so a count the stream does not back costs nothing.
  for (std::uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    std::uint32_t kind = 0, length = 0;
    hr = ReadWord(stream, &kind);
    if (SUCCEEDED(hr)) hr = ReadWord(stream, &length);
    if (FAILED(hr)) break;
    if (length == 0 || length > kMaxPictureNameLength) return E_FAIL;
    std::string name(length, '\0');
    hr = ReadAll(stream, name.data(), length);
    if (FAILED(hr)) break;
    // The name ends at its terminator, or where a stored byte turns into one.
    name.resize(std::strlen(name.c_str()));
    FlipHighBits(name.data());
    name.resize(std::strlen(name.c_str()));
    entries_.push_back(Entry{name, std::int32_t(kind)});
    store.get()->AddRefPicture(name.c_str());
  }
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace ctlkit
