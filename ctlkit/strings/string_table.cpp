// The string table object: lookups, changes and the stream form. The text-file form is in
// string_table_text.cpp.
#include "ctlkit/string_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "streams/stream_io.h"

namespace ctlkit {

// Holds numbered strings in a vector, in the order they were added, and searches it from the front
// for lookups and changes. In the stream each entry is its id, its byte length and its bytes, with
// no count in front and no end mark, so Load goes on until the stream gives out.
NorvStringTable::NorvStringTable(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}

ComUtilsObject* NorvStringTable::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) NorvStringTable(outer, hr);
}

HRESULT NorvStringTable::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvStringTable) return ComUtilsGetInterface(static_cast<INorvStringTable*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// Load appends without looking for duplicates. When an id occurs twice the first entry is the one
// read, changed or removed, and removing it brings the second into view.
std::vector<NorvStringTable::Entry>::iterator NorvStringTable::Find(DWORD id) {
  return std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

HRESULT NorvStringTable::GetString(DWORD id, char* buffer, long size) {
  if (buffer == nullptr || size < 1) return E_INVALIDARG;
  const auto entry = Find(id);
  // 1 is a success code, so SUCCEEDED does not tell a missing id from a found one; callers compare
  // with 0.
  if (entry == entries_.end()) return 1;
  // A text that is too long is cut, not refused: "hello" into a buffer of 4 gives "hel" and the
  // terminator.
  const std::size_t count = std::min(entry->text.size(), std::size_t(size - 1));
  std::memcpy(buffer, entry->text.data(), count);
  buffer[count] = '\0';
  return 0;
}

HRESULT NorvStringTable::SetString(DWORD id, const char* text) {
  if (text == nullptr) return E_INVALIDARG;
  const auto entry = Find(id);
  if (entry != entries_.end()) {
    entry->text = text;
  } else {
    entries_.push_back({id, text});
  }
  modified_ = true;
  return 0;
}

HRESULT NorvStringTable::RemoveString(DWORD id) {
  const auto entry = Find(id);
  if (entry == entries_.end()) return 1;
  entries_.erase(entry);
  modified_ = true;
  return 0;
}

HRESULT NorvStringTable::Load(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  // The old entries go before anything is read, so a load that fails later leaves the entries read
  // up to then.
  entries_.clear();
  for (;;) {
    std::array<BYTE, 4> id{};
    std::array<BYTE, 4> length{};
    HRESULT hr = ReadExact(stream, id.data(), 4);
    if (hr == S_OK) hr = ReadExact(stream, length.data(), 4);
    // Any success code other than S_OK counts as the end of the stream, and the load succeeds with
    // the entries read so far.
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    const DWORD size = FromLittleEndian32(length.data());
    if (size > kMaxStringTableText) return E_FAIL;
    // Read in pieces so a length the stream does not back costs no more memory than it holds.
    std::string text;
    while (text.size() < size) {
      std::array<char, 4096> piece{};
      // A text of 5000 bytes is read as 4096 and then 904.
      const ULONG want = ULONG(std::min<std::size_t>(piece.size(), size - text.size()));
      hr = ReadExact(stream, piece.data(), want);
      if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
      text.append(piece.data(), want);
    }
    // Cuts the text at its first zero byte, so its stored size agrees with what a reader of C
    // strings sees.
    text.resize(std::strlen(text.c_str()));
    entries_.push_back({FromLittleEndian32(id.data()), std::move(text)});
  }
}

HRESULT NorvStringTable::Save(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  for (const Entry& entry : entries_) {
    // Refuses what Load would refuse. Entries before this one are already in the stream by then.
    if (entry.text.size() > kMaxStringTableText) return E_FAIL;
    const auto id = LittleEndian32(entry.id);
    const auto length = LittleEndian32(DWORD(entry.text.size()));
    HRESULT hr = WriteExact(stream, id.data(), 4);
    if (SUCCEEDED(hr)) hr = WriteExact(stream, length.data(), 4);
    // An empty text is just its eight bytes of id and length, and Load's inner loop does not run
    // for it.
    if (SUCCEEDED(hr) && !entry.text.empty()) hr = WriteExact(stream, entry.text.data(), ULONG(entry.text.size()));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace ctlkit
