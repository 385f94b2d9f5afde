// The stream form of a control property set: writing, and a reader that checks every count and
// length against the bytes that are really there before it uses them.
#include "persist/property_set.h"

#include <cstring>
#include <limits>

#include "win/storage.h"

namespace norv::olecontrol {

namespace {

// Turns a property set into bytes and back. Serialising appends the version, the count and the
// entries to a little-endian buffer, then puts the magic and the body's length in front. Parsing
// starts after those two fields, walks the block with a cursor that refuses to pass its end, and
// hands over a result only when the entries use up the block exactly. Both directions must agree
// on the width of each type's value, so a change to one switch needs the same change in the other.
class Writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void text(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  // Low byte first whatever the machine's own order: 0x1234 with a count of 2 is appended as 34
  // 12.
  void put(std::uint64_t v, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - at_; }
  bool take(std::size_t count, const std::uint8_t*& out) {
    // at_ never passes the end, so left() cannot underflow, and comparing with it avoids a sum
    // that a huge count could wrap.
    if (count > left()) return false;
    out = bytes_.data() + at_;
    at_ += count;
    return true;
  }
  bool number(int count, std::uint64_t& out) {
    const std::uint8_t* p = nullptr;
    if (!take(static_cast<std::size_t>(count), p)) return false;
    out = 0;
    // Widened before the shift, so a top byte of 0xFF does not run into the sign bit of an int.
    for (int i = 0; i < count; ++i) out |= std::uint64_t{p[i]} << (8 * i);
    return true;
  }
  bool text(std::size_t count, std::string& out) {
    const std::uint8_t* p = nullptr;
    if (!take(count, p)) return false;
    out.assign(reinterpret_cast<const char*>(p), count);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The smallest entry: a name length, an empty name, a type and a one-byte value.
constexpr std::size_t kSmallestEntry = 2 + 2 + 1;

bool read_entry(Reader& reader, StoredProperty& property) {
  std::uint64_t name_length = 0, type = 0, value = 0;
  if (!reader.number(2, name_length) || !reader.text(name_length, property.name)) return false;
  if (!reader.number(2, type)) return false;
  property.type = static_cast<VARTYPE>(type);
  switch (property.type) {
    case VT_I2:
      if (!reader.number(2, value)) return false;
      // Goes through the signed type so that the sign survives widening: FE FF is read as 65534
      // and stored as -2.
      property.number = static_cast<std::int16_t>(value);
      return true;
    case VT_I4:
      if (!reader.number(4, value)) return false;
      property.number = static_cast<std::int32_t>(value);
      return true;
    case VT_UI4:
      if (!reader.number(4, value)) return false;
      property.number = static_cast<std::uint32_t>(value);
      return true;
    case VT_BOOL:
      if (!reader.number(1, value) || value > 1) return false;
      property.number = static_cast<std::int64_t>(value);
      return true;
    case VT_BSTR:
    case kBytesType:
      return reader.number(4, value) && reader.text(value, property.bytes);
    default:
      // The length of an unknown type's value is not known, so the next entry could not be found.
      return false;
  }
}

}  // namespace

// Compares names exactly; among duplicates the first wins. The pointer holds only while the vector
// is unchanged.
const StoredProperty* PropertySet::find(std::string_view name) const {
  for (const auto& property : properties)
    if (property.name == name) return &property;
  return nullptr;
}

std::vector<std::uint8_t> PropertySet::serialise() const {
  Writer body;
  body.u32(version);
  body.u32(static_cast<std::uint32_t>(properties.size()));
  for (const auto& property : properties) {
    body.u16(static_cast<std::uint16_t>(property.name.size()));
    body.text(property.name);
    body.u16(property.type);
    switch (property.type) {
      case VT_I2: body.u16(static_cast<std::uint16_t>(property.number)); break;
      case VT_I4:
      case VT_UI4: body.u32(static_cast<std::uint32_t>(property.number)); break;
      case VT_BOOL: body.u8(property.number != 0 ? 1 : 0); break;
      default:
        body.u32(static_cast<std::uint32_t>(property.bytes.size()));
        body.text(property.bytes);
    }
  }
  Writer whole;
  whole.u32(kPropertySetMagic);
  // The size counts the body alone, without the eight bytes of magic and size.
  whole.u32(static_cast<std::uint32_t>(body.bytes().size()));
  auto& out = whole.bytes();
  out.insert(out.end(), body.bytes().begin(), body.bytes().end());
  return out;
}

HRESULT parse_property_block(std::span<const std::uint8_t> block, PropertySet& set) {
  Reader reader(block);
  std::uint64_t version = 0, count = 0;
  if (!reader.number(4, version) || !reader.number(4, count)) return STG_E_INVALIDHEADER;
  // Each entry takes some bytes: a count larger than the block could hold is a lie.
  if (count > reader.left() / kSmallestEntry) return STG_E_INVALIDHEADER;
  // Filled separately, so a block that fails halfway leaves the caller's set as it was.
  PropertySet parsed;
  parsed.version = static_cast<DWORD>(version);
  // The check above bounds this allocation: with 50 bytes left, a count above 10 has already been
  // refused.
  parsed.properties.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    StoredProperty property;
    if (!read_entry(reader, property)) return STG_E_INVALIDHEADER;
    parsed.properties.push_back(std::move(property));
  }
  if (reader.left() != 0) return STG_E_INVALIDHEADER;
  set = std::move(parsed);
  return S_OK;
}

}  // namespace norv::olecontrol
