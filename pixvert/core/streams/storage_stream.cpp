/*
 * Presents a stream inside a compound file through the program's own stream interface. A storage
 * must be set before anything can be opened; opening then picks the inner stream by the last part
 * of the given name. Values pass through small byte arrays that are put in the chosen byte order,
 * while blocks go straight through. Closing commits and releases the inner stream but keeps the
 * storage, so another name can be opened next.
 */
#include "pixvert/core/streams/storage_stream.h"

#include <cstring>
#include <new>

#include "pixvert/core/streams/byte_order.h"
#include "win/storage.h"

namespace pixvert {
namespace {

// Compound files require exclusive sharing for the streams opened inside a storage, for reading as
// well as writing.
constexpr DWORD kReadExclusive = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kWriteExclusive = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string widen(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many continuation bytes follow, for example 2 for 0xE2. The value 99
    // marks a byte that cannot start a character, such as a stray continuation byte.
    std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3 : 99;
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    bool good = extra != 99;
    for (std::size_t k = 1; good && k <= extra; ++k) {
      const std::size_t at = i + k;
      if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
        good = false;
      } else {
        // Each continuation byte adds six bits: for E2 82 AC the code goes from 0x2 to 0x82 to
        // 0x20AC.
        code = (code << 6) | (static_cast<unsigned char>(text[at]) & 0x3F);
      }
    }
    if (!good) {
      out.push_back(u'\uFFFD');
      // Skips only the bad byte, so a valid character right after a broken sequence is still
      // decoded.
      ++i;
      continue;
    }
    i += extra + 1;
    if (code >= 0x10000) {
      // Codes above 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600, whose upper ten bits give
      // 0xD83D and lower ten bits 0xDE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

}  // namespace

// The name must not be null, which Open checks first. Cutting before decoding works because
// neither separator byte occurs inside a multi-byte UTF-8 character. A name that ends in a
// separator gives an empty result.
std::u16string storage_stream_name(const char* name) {
  std::string_view text(name);
  const std::size_t slash = text.find_last_of("\\/");
  if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
  return widen(text);
}

StorageStream::StorageStream(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {}

// The inner stream is committed and released before the storage that holds it.
StorageStream::~StorageStream() {
  Close();
  if (storage_ != nullptr) storage_->Release();
}

ComUtilsObject* StorageStream::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) StorageStream(outer, result);
}

HRESULT StorageStream::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertStream || iid == IID_IPixvertStorageStream)
    return ComUtilsGetInterface(static_cast<IPixvertStorageStream*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT StorageStream::SetStorage(IStorage* storage) {
  if (storage == nullptr) return E_FAIL;
  // Taking the new reference before releasing the old one keeps the object alive when the same
  // storage is set again.
  storage->AddRef();
  if (storage_ != nullptr) {
    // An inner stream of the old storage is committed while that storage is still held.
    Close();
    storage_->Release();
  }
  storage_ = storage;
  return S_OK;
}

HRESULT StorageStream::Open(const char* name, DWORD access) {
  if (storage_ == nullptr || name == nullptr) return E_FAIL;
  // Runs before the access value is looked at, so even an Open that is refused below ends the
  // previous session. The result of that commit is not passed on.
  Close();
  std::u16string streamName = storage_stream_name(name);
  HRESULT hr;
  if (access == kAccessRead) {
    hr = storage_->OpenStream(streamName.c_str(), nullptr, kReadExclusive, 0, &stream_);
  } else if (access == kAccessWrite) {
    // Tries an existing stream first and creates one only when that fails; the caller then sees
    // the result of the creation.
    hr = storage_->OpenStream(streamName.c_str(), nullptr, kWriteExclusive, 0, &stream_);
    if (SUCCEEDED(hr)) {
      // A shorter picture written over a longer one must not keep the old tail.
      ULARGE_INTEGER empty{};
      hr = stream_->SetSize(empty);
      // Without this release the object would count as open although Open reports a failure, since
      // a non-null stream_ is what marks it open.
      if (FAILED(hr)) {
        stream_->Release();
        stream_ = nullptr;
      }
    } else {
      hr = storage_->CreateStream(streamName.c_str(), kWriteExclusive, 0, 0, &stream_);
    }
  } else {
    return E_FAIL;
  }
  if (FAILED(hr)) {
    stream_ = nullptr;
    return hr;
  }
  name_ = std::move(streamName);
  return hr;
}

// Does nothing when no stream is open, so Open, SetStorage and the destructor can call it in any
// state. The stream is released even when the commit fails, and the commit's result is returned.
HRESULT StorageStream::Close() {
  if (stream_ == nullptr) return S_OK;
  const HRESULT hr = stream_->Commit(0);
  stream_->Release();
  stream_ = nullptr;
  name_.clear();
  return hr;
}

// S_OK means open. The closed answer S_FALSE is also a success code, so callers must compare with
// S_OK instead of using SUCCEEDED.
HRESULT StorageStream::IsClosed() { return stream_ == nullptr ? S_FALSE : S_OK; }

HRESULT StorageStream::GetByteOrder(LONG* order) {
  if (order != nullptr) *order = byteOrder_;
  return S_OK;
}

HRESULT StorageStream::SetByteOrder(LONG order) {
  byteOrder_ = order;
  return S_OK;
}

HRESULT StorageStream::Seek(LONG offset, LONG origin) {
  if (stream_ == nullptr) return E_FAIL;
  // Any origin other than start or end is taken as the current position.
  const DWORD from = origin == kSeekFromStart ? STREAM_SEEK_SET
                     : origin == kSeekFromEnd ? STREAM_SEEK_END
                                              : STREAM_SEEK_CUR;
  LARGE_INTEGER move{};
  move.QuadPart = offset;
  return stream_->Seek(move, from, nullptr);
}

template <class T>
HRESULT StorageStream::read_value(T* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (stream_ == nullptr) return E_FAIL;
  std::uint8_t bytes[sizeof(T)] = {};
  ULONG read = 0;
  const HRESULT hr = stream_->Read(bytes, sizeof(T), &read);
  if (FAILED(hr)) return hr;
  // A value cut off by the end of the stream leaves *value untouched and returns S_FALSE, which
  // SUCCEEDED accepts; the bytes already read stay consumed.
  if (read != sizeof(T)) return S_FALSE;
  *value = load_ordered<T>(bytes, byteOrder_ != kBigEndian);
  return S_OK;
}

HRESULT StorageStream::ReadByte(BYTE* value) { return read_value(value); }
HRESULT StorageStream::ReadWord(WORD* value) { return read_value(value); }
HRESULT StorageStream::ReadLong(DWORD* value) { return read_value(value); }

HRESULT StorageStream::Read(void* buffer, DWORD* count) {
  if (buffer == nullptr || count == nullptr) return E_INVALIDARG;
  if (stream_ == nullptr) {
    *count = 0;
    return E_FAIL;
  }
  ULONG read = 0;
  const HRESULT hr = stream_->Read(buffer, *count, &read);
  // Saved before the count is overwritten, because the test for a short read below needs the
  // requested length.
  const DWORD wanted = *count;
  *count = read;
  if (FAILED(hr)) return hr;
  return read < wanted ? S_FALSE : S_OK;
}

HRESULT StorageStream::write_all(const void* data, DWORD count, DWORD* written) {
  *written = 0;
  if (stream_ == nullptr) return E_FAIL;
  ULONG done = 0;
  const HRESULT hr = stream_->Write(data, count, &done);
  *written = done;
  if (FAILED(hr)) return hr;
  // A write that succeeds but stores fewer bytes is turned into an error, so callers that check
  // only the result still notice it.
  return done == count ? hr : STG_E_MEDIUMFULL;
}

template <class T>
HRESULT StorageStream::write_value(T value) {
  std::uint8_t bytes[sizeof(T)];
  store_ordered(value, bytes, byteOrder_ != kBigEndian);
  DWORD written = 0;
  return write_all(bytes, sizeof(T), &written);
}

HRESULT StorageStream::WriteByte(BYTE value) { return write_value(value); }
HRESULT StorageStream::WriteWord(WORD value) { return write_value(value); }
HRESULT StorageStream::WriteLong(DWORD value) { return write_value(value); }

HRESULT StorageStream::Write(const void* buffer, DWORD* count) {
  if (buffer == nullptr || count == nullptr) return E_INVALIDARG;
  DWORD written = 0;
  const HRESULT hr = write_all(buffer, *count, &written);
  *count = written;
  return hr;
}

HRESULT StorageStream::GetSize(LONG* size) {
  if (size == nullptr) return E_INVALIDARG;
  *size = 0;
  if (stream_ == nullptr) return E_FAIL;
  STATSTG stat{};
  // STATFLAG_NONAME leaves out the name, which the caller of Stat would otherwise have to free.
  const HRESULT hr = stream_->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  *size = static_cast<LONG>(stat.cbSize.u.LowPart);
  return S_OK;
}

HRESULT StorageStream::Tell(LONG* position) {
  if (position == nullptr) return E_INVALIDARG;
  *position = 0;
  if (stream_ == nullptr) return E_FAIL;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER at{};
  // Moving by zero from the current position changes nothing but returns where the stream stands.
  const HRESULT hr = stream_->Seek(zero, STREAM_SEEK_CUR, &at);
  if (FAILED(hr)) return hr;
  *position = static_cast<LONG>(at.u.LowPart);
  return S_OK;
}

// Commits without closing, so the stream stays open at its position.
HRESULT StorageStream::Flush() { return stream_ != nullptr ? stream_->Commit(0) : S_OK; }

}  // namespace pixvert
