// The clip property set: named strings and 32-bit values in the order they were first set,
// persisted as
//   u32 version (1), u32 count (at most 256), then per property:
//   u8 kind (1 string, 2 value), u8 name length (1..255), the name,
//   for a string u16 length (at most 259) and its bytes, for a value an i32;
// all little-endian. A stream that breaks any of these bounds loads nothing.
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "videodev/video_objects.h"
#include "win/storage.h"

namespace norv::videodev {
namespace {

constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaxProperties = 256;
constexpr std::uint8_t kKindString = 1;
constexpr std::uint8_t kKindValue = 2;

// The alternative the variant holds is the property's kind: it picks the kind byte on saving and
// decides which getter answers.
struct Property {
  std::string name;
  std::variant<std::string, std::int32_t> value;
};

// The 255 limit is the largest length the stream's single length byte can hold, and empty names
// are out because reading refuses length 0.
bool valid_name(const char* name) { return name != nullptr && name[0] != 0 && std::strlen(name) <= 255; }

// Reads from a stream, remembering the first failure.
class StreamReader {
 public:
  explicit StreamReader(IStream* stream) : stream_(stream) {}
  // Once a read has failed, later calls return false without touching the stream, so the first
  // error is the one reported. A read that succeeds but delivers fewer bytes than asked counts as
  // STG_E_READFAULT.
  bool bytes(void* into, ULONG count) {
    if (FAILED(result_)) return false;
    ULONG read = 0;
    const HRESULT hr = stream_->Read(into, count, &read);
    result_ = FAILED(hr) ? hr : read == count ? S_OK : STG_E_READFAULT;
    return SUCCEEDED(result_);
  }
  template <class Number>
  std::optional<Number> number() {
    std::uint8_t raw[sizeof(Number)] = {};
    if (!bytes(raw, sizeof raw)) return std::nullopt;
    std::uint64_t value = 0;
    // Starts from the last byte, the most significant: the bytes 2C 01 give 0x01, then 0x012C,
    // which is 300. For an i32 the cast below restores the sign, so FF FF FF FF comes back as -1.
    for (std::size_t i = sizeof raw; i-- > 0;) value = (value << 8) | raw[i];
    return static_cast<Number>(value);
  }
  std::optional<std::string> text(std::size_t length) {
    std::string value(length, '\0');
    if (length != 0 && !bytes(value.data(), static_cast<ULONG>(length))) return std::nullopt;
    // A zero inside a string is refused because names and values go through the interface as C
    // strings: a name with one could never match in find, and a value would look cut short to the
    // caller.
    if (value.find('\0') != std::string::npos) return refuse();
    return value;
  }
  // Keeps an earlier stream error if there is one. The nullopt_t it returns converts to whichever
  // optional the calling function gives back.
  std::nullopt_t refuse() {
    if (SUCCEEDED(result_)) result_ = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  HRESULT result() const { return result_; }

 private:
  IStream* stream_;
  HRESULT result_ = S_OK;
};

template <class Number>
void put(std::vector<std::uint8_t>& out, Number value) {
  // The type of `value` alone sets how many bytes go out, so callers cast to the exact field
  // width. An int32_t of -2 becomes 0xFFFFFFFE and is written FE FF FF FF.
  auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<Number>>(value));
  for (std::size_t i = 0; i < sizeof(Number); ++i, bits >>= 8) out.push_back(static_cast<std::uint8_t>(bits));
}

// Each nullopt from here leaves a failure code in `in`, either from the stream or from refuse;
// Load relies on that when it returns in.result().
std::optional<std::vector<Property>> read_properties(StreamReader& in) {
  const auto version = in.number<std::uint32_t>();
  const auto count = in.number<std::uint32_t>();
  if (!version || !count) return std::nullopt;
  if (*version != kVersion || *count > kMaxProperties) return in.refuse();
  std::vector<Property> properties;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto kind = in.number<std::uint8_t>();
    const auto nameLength = in.number<std::uint8_t>();
    if (!kind || !nameLength) return std::nullopt;
    if ((*kind != kKindString && *kind != kKindValue) || *nameLength == 0) return in.refuse();
    std::optional<std::string> name = in.text(*nameLength);
    if (!name) return std::nullopt;
    // find returns the first match, so a second property of the same name could never be reached.
    for (const Property& known : properties)
      if (known.name == *name) return in.refuse();
    if (*kind == kKindString) {
      const auto length = in.number<std::uint16_t>();
      if (!length) return std::nullopt;
      if (*length > kClipPropertyTextMax) return in.refuse();
      std::optional<std::string> value = in.text(*length);
      if (!value) return std::nullopt;
      properties.push_back({std::move(*name), std::move(*value)});
    } else {
      const auto value = in.number<std::int32_t>();
      if (!value) return std::nullopt;
      properties.push_back({std::move(*name), *value});
    }
  }
  return properties;
}

class ClipPropertySet final : public IClipPropertySet, public IPersistStream, public CountedObject {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // The object has two interface bases, each with its own IUnknown. IUnknown is answered through
    // IClipPropertySet, as COM wants the same pointer for it every time.
    if (riid == IID_IUnknown || riid == IID_IClipPropertySet) *ppv = static_cast<IClipPropertySet*>(this);
    else if (riid == IID_IPersistStream || riid == IID_IPersist) *ppv = static_cast<IPersistStream*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  NORV_VIDEODEV_COUNTING

  HRESULT SetString(const char* name, const char* value, DWORD) override {
    // The text limit is the one read_properties enforces, so that a string accepted here can be
    // loaded again after a save.
    if (!valid_name(name) || value == nullptr || std::strlen(value) > kClipPropertyTextMax) return E_INVALIDARG;
    return set(name, std::string(value));
  }
  // An unknown name gives E_FAIL, a property that holds a number E_INVALIDARG.
  HRESULT GetString(const char* name, char* buffer, LONG size) override {
    if (!valid_name(name) || buffer == nullptr || size <= 0) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    const Property* found = find(name);
    if (found == nullptr) return E_FAIL;
    const auto* text = std::get_if<std::string>(&found->value);
    if (text == nullptr) return E_INVALIDARG;
    // `size` counts the closing zero: a text of 5 characters needs 6, and with 5 the call fails
    // and leaves the buffer untouched.
    if (text->size() >= static_cast<std::size_t>(size)) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    return S_OK;
  }
  HRESULT SetLong(const char* name, LONG value, DWORD) override {
    if (!valid_name(name)) return E_INVALIDARG;
    return set(name, static_cast<std::int32_t>(value));
  }
  HRESULT GetLong(const char* name, LONG* value) override {
    if (!valid_name(name) || value == nullptr) return E_INVALIDARG;
    std::lock_guard guard(lock_);
    const Property* found = find(name);
    if (found == nullptr) return E_FAIL;
    const auto* number = std::get_if<std::int32_t>(&found->value);
    if (number == nullptr) return E_INVALIDARG;
    *value = *number;
    return S_OK;
  }

  // ---- IPersistStream ----
  HRESULT GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = CLSID_ClipPropertySet;
    return S_OK;
  }
  // S_FALSE is a success code too, so callers must compare with S_OK rather than use SUCCEEDED.
  HRESULT IsDirty() override {
    std::lock_guard guard(lock_);
    return dirty_ ? S_OK : S_FALSE;
  }
  HRESULT Load(IStream* stream) override {
    if (stream == nullptr) return E_POINTER;
    StreamReader in(stream);
    // Parsed into a local list before the lock is taken: the stream is read without holding up
    // other callers, and a bad one leaves the present properties and the dirty flag as they were.
    std::optional<std::vector<Property>> loaded = read_properties(in);
    if (!loaded) return in.result();
    std::lock_guard guard(lock_);
    properties_ = std::move(*loaded);
    dirty_ = false;
    return S_OK;
  }
  HRESULT Save(IStream* stream, BOOL clearDirty) override {
    if (stream == nullptr) return E_POINTER;
    // Held until the flag is cleared, so that a property set during the write cannot have its
    // change marked as saved. A failed or short write leaves the set dirty.
    std::lock_guard guard(lock_);
    const std::vector<std::uint8_t> bytes = serialise();
    ULONG written = 0;
    const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (FAILED(hr)) return hr;
    if (written != bytes.size()) return STG_E_WRITEFAULT;
    if (clearDirty) dirty_ = false;
    return S_OK;
  }
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    if (size == nullptr) return E_POINTER;
    std::lock_guard guard(lock_);
    // The exact size, not an estimate: a single value property named "ab" takes 8 bytes of header,
    // 2 for kind and name length, 2 for the name and 4 for the value, 16 in all.
    size->QuadPart = serialise().size();
    return S_OK;
  }

 private:
  // A known name keeps its place in the order but may change from string to value or back. The
  // limit applies to new names only, so a full set can still be changed.
  HRESULT set(const char* name, std::variant<std::string, std::int32_t> value) {
    std::lock_guard guard(lock_);
    if (Property* found = find(name)) {
      found->value = std::move(value);
    } else {
      if (properties_.size() >= kMaxProperties) return E_OUTOFMEMORY;
      properties_.push_back({name, std::move(value)});
    }
    dirty_ = true;
    return S_OK;
  }
  // The caller holds lock_ for as long as it uses the pointer, since adding a property or loading
  // may move or replace the elements.
  Property* find(const char* name) {
    for (Property& property : properties_)
      if (property.name == name) return &property;
    return nullptr;
  }
  // The caller holds lock_. The narrowing casts lose nothing, because the setters and
  // read_properties have bounded each length.
  std::vector<std::uint8_t> serialise() const {
    std::vector<std::uint8_t> out;
    put(out, kVersion);
    put(out, static_cast<std::uint32_t>(properties_.size()));
    for (const Property& property : properties_) {
      const auto* text = std::get_if<std::string>(&property.value);
      // Both constants are uint8_t, so the conditional is one as well and put writes a single
      // byte; plain literals here would be int and take four.
      put(out, text != nullptr ? kKindString : kKindValue);
      put(out, static_cast<std::uint8_t>(property.name.size()));
      out.insert(out.end(), property.name.begin(), property.name.end());
      if (text != nullptr) {
        put(out, static_cast<std::uint16_t>(text->size()));
        out.insert(out.end(), text->begin(), text->end());
      } else {
        put(out, std::get<std::int32_t>(property.value));
      }
    }
    return out;
  }

  std::mutex lock_;
  std::vector<Property> properties_;
  bool dirty_ = false;
};

}  // namespace

HRESULT make_property_set(REFIID riid, void** ppv) {
  auto* object = new (std::nothrow) ClipPropertySet;
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = static_cast<IClipPropertySet*>(object)->QueryInterface(riid, ppv);
  static_cast<IClipPropertySet*>(object)->Release();
  return hr;
}

}  // namespace norv::videodev
