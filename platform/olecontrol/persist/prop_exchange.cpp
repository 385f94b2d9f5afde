// The exchange objects behind PX_ functions: one over a property set (the stream form) and one
// over a container's property bag, each loading or saving; and the loads and saves themselves.
#include <cstring>
#include <limits>

#include "norv/com_ref.h"
#include "olecontrol/dispatch_error.h"
#include "olecontrol/picture_holder.h"
#include "olecontrol/prop_exchange.h"
#include "persist/property_set.h"
#include "win/memory.h"

using norv::olecontrol::kBytesType;
using norv::olecontrol::PropertySet;
using norv::olecontrol::StoredProperty;

namespace {

// Widens the four number types to 64 bits so that one field can carry them all: a ULONG of
// 4294967295 stays positive, and a BOOL of 7 becomes 1. Other types, strings among them, give 0.
std::int64_t number_of(VARTYPE type, const void* value) {
  switch (type) {
    case VT_I2: return *static_cast<const SHORT*>(value);
    case VT_I4: return *static_cast<const LONG*>(value);
    case VT_UI4: return *static_cast<const ULONG*>(value);
    case VT_BOOL: return *static_cast<const BOOL*>(value) ? 1 : 0;
    default: return 0;
  }
}

// Stores `number` into `value` of `type`; false when it does not fit.
bool set_number(VARTYPE type, void* value, std::int64_t number) {
  // The argument serves just to name the type. The comparison is made in 64 bits before narrowing,
  // so 40000 is refused for a SHORT (at most 32767) and -1 for a ULONG, and the target keeps its
  // old value.
  const auto fits = [&](auto limit_type) {
    using T = decltype(limit_type);
    return number >= std::numeric_limits<T>::min() && number <= std::numeric_limits<T>::max();
  };
  switch (type) {
    case VT_I2:
      if (!fits(SHORT{})) return false;
      *static_cast<SHORT*>(value) = static_cast<SHORT>(number);
      return true;
    case VT_I4:
      if (!fits(LONG{})) return false;
      *static_cast<LONG*>(value) = static_cast<LONG>(number);
      return true;
    case VT_UI4:
      if (!fits(ULONG{})) return false;
      *static_cast<ULONG*>(value) = static_cast<ULONG>(number);
      return true;
    case VT_BOOL: *static_cast<BOOL*>(value) = number != 0 ? TRUE : FALSE; return true;
    default: return false;
  }
}

// Both pointers must point at the C++ type that `type` stands for. A number makes the round trip
// through 64 bits and fits again, since source and target have the same type.
void copy_default(VARTYPE type, void* value, const void* default_value) {
  if (type == VT_BSTR) *static_cast<std::string*>(value) = *static_cast<const std::string*>(default_value);
  else set_number(type, value, number_of(type, default_value));
}

bool is_number(VARTYPE type) { return type == VT_I2 || type == VT_I4 || type == VT_UI4 || type == VT_BOOL; }

// Over a property set: saving appends, loading looks each name up.
class SetExchange final : public CPropExchange {
 public:
  // `reset`: loading from nothing, so the version too is the default.
  SetExchange(bool loading, PropertySet& set, bool reset = false)
      : CPropExchange(loading, set.version), set_(set), reset_(reset) {}

  // When loading, version_ already holds the set's version from the constructor, so the default is
  // ignored unless this is a reset. When saving, the version must also go into the set, which
  // outlives this object and is what gets serialised.
  BOOL ExchangeVersion(DWORD& loaded, DWORD default_version, BOOL) override {
    if (loading_ && reset_) {
      loaded = version_ = default_version;
    } else if (loading_) {
      loaded = version_;
    } else {
      set_.version = version_ = default_version;
      loaded = default_version;
    }
    return TRUE;
  }

  BOOL ExchangeProp(std::string_view name, VARTYPE type, void* value, const void* default_value) override {
    if (!loading_) {
      // A string leaves the number at 0 and travels in `bytes`; the number types leave `bytes`
      // empty.
      StoredProperty property{std::string(name), type, number_of(type, value), {}};
      if (type == VT_BSTR) property.bytes = *static_cast<const std::string*>(value);
      set_.properties.push_back(std::move(property));
      return TRUE;
    }
    // Number types may stand in for one another: a stored VT_I4 of 5 loads into a SHORT as 5,
    // while 70000 does not fit and gives the default. Text and numbers are not converted into each
    // other here. FALSE tells the caller that the default was taken, and `value` is set either
    // way.
    const StoredProperty* stored = set_.find(name);
    bool taken = false;
    if (stored != nullptr && type == VT_BSTR && stored->type == VT_BSTR) {
      *static_cast<std::string*>(value) = stored->bytes;
      taken = true;
    } else if (stored != nullptr && is_number(type) && is_number(stored->type)) {
      taken = set_number(type, value, stored->number);
    }
    if (!taken) copy_default(type, value, default_value);
    return taken ? TRUE : FALSE;
  }

  // There is no default to fall back on: a missing name or another stored type returns FALSE with
  // `bytes` untouched, and PX_Blob and PX_Picture then choose their own fallback.
  BOOL ExchangeBytes(std::string_view name, std::string& bytes) override {
    if (!loading_) {
      set_.properties.push_back({std::string(name), kBytesType, 0, bytes});
      return TRUE;
    }
    const StoredProperty* stored = set_.find(name);
    if (stored == nullptr || stored->type != kBytesType) return FALSE;
    bytes = stored->bytes;
    return TRUE;
  }

 private:
  // Held by reference: saving fills the caller's set, which must live as long as this object.
  PropertySet& set_;
  bool reset_;
};

// Releases the string or array it holds on every way out of a scope. Copying is forbidden because
// two copies would free the same contents.
struct Variant : VARIANT {
  Variant() { VariantInit(this); }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// Over a container's property bag, which converts what it holds to the type asked for.
class BagExchange final : public CPropExchange {
 public:
  // A bag keeps the version as a property of its own, so GetVersion answers 0 until
  // ExchangeVersion has run. An exchange function that branches on the version must therefore call
  // that first.
  BagExchange(bool loading, IPropertyBag* bag, IErrorLog* log) : CPropExchange(loading, 0), bag_(bag), log_(log) {}

  BOOL ExchangeVersion(DWORD& loaded, DWORD default_version, BOOL) override {
    ULONG version = default_version;
    const ULONG given = default_version;
    // The cast is needed because ExchangeProp takes a writable pointer for both directions; when
    // saving it just reads through it. When loading, a bag without this name leaves the default in
    // `version`.
    ExchangeProp("_Version", VT_UI4, loading_ ? &version : const_cast<ULONG*>(&given), &given);
    loaded = version_ = loading_ ? version : default_version;
    return TRUE;
  }

  BOOL ExchangeProp(std::string_view name, VARTYPE type, void* value, const void* default_value) override {
    const std::u16string wide = wide_name(name);
    Variant v;
    if (!loading_) {
      v.vt = type;
      if (type == VT_BSTR) {
        v.bstrVal = norv::olecontrol::bstr_from_utf8(*static_cast<const std::string*>(value));
      } else if (type == VT_BOOL) {
        // The variant's true is -1 in 16 bits while BOOL's TRUE is 1, so the value is translated
        // here and back again when loading.
        v.boolVal = number_of(type, value) ? VARIANT_TRUE : VARIANT_FALSE;
      } else if (type == VT_UI4) {
        v.ulVal = *static_cast<const ULONG*>(value);
      } else if (type == VT_I2) {
        v.iVal = *static_cast<const SHORT*>(value);
      } else {
        v.lVal = *static_cast<const LONG*>(value);
      }
      return SUCCEEDED(bag_->Write(wide.c_str(), &v)) ? TRUE : FALSE;
    }
    // The type set before the call tells the bag what to convert to.
    v.vt = type;
    bool taken = SUCCEEDED(bag_->Read(wide.c_str(), &v, log_));
    // A bag may still answer in another type. The conversion is done in place, so the text "12"
    // read for a VT_I4 becomes 12, while text that is no number fails and leads to the default.
    if (taken && v.vt != type) taken = SUCCEEDED(VariantChangeType(&v, &v, 0, type));
    if (!taken) {
      copy_default(type, value, default_value);
      return FALSE;
    }
    // From here v.vt equals `type`, so the union member picked by `type` is the one that was
    // filled.
    switch (type) {
      case VT_BSTR: *static_cast<std::string*>(value) = norv::olecontrol::utf8_from_bstr(v.bstrVal); break;
      case VT_I2: *static_cast<SHORT*>(value) = v.iVal; break;
      case VT_I4: *static_cast<LONG*>(value) = v.lVal; break;
      case VT_UI4: *static_cast<ULONG*>(value) = v.ulVal; break;
      case VT_BOOL: *static_cast<BOOL*>(value) = v.boolVal ? TRUE : FALSE; break;
      default: break;
    }
    return TRUE;
  }

  BOOL ExchangeBytes(std::string_view name, std::string& bytes) override {
    const std::u16string wide = wide_name(name);
    Variant v;
    if (!loading_) {
      v.vt = kBytesType;
      v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
      if (v.parray == nullptr) return FALSE;
      // An empty value is still written, as an array of no elements; just the copy is skipped.
      if (!bytes.empty()) std::memcpy(v.parray->pvData, bytes.data(), bytes.size());
      return SUCCEEDED(bag_->Write(wide.c_str(), &v)) ? TRUE : FALSE;
    }
    v.vt = kBytesType;
    // Unlike ExchangeProp, this tries no conversion. The element size must be 1 because the
    // element count is used below as the number of bytes. On any mismatch `bytes` is left as it
    // was.
    if (FAILED(bag_->Read(wide.c_str(), &v, log_)) || v.vt != kBytesType || v.parray == nullptr ||
        v.parray->cbElements != 1)
      return FALSE;
    bytes.assign(static_cast<const char*>(v.parray->pvData), v.parray->rgsabound[0].cElements);
    return TRUE;
  }

 private:
  static std::u16string wide_name(std::string_view name) {
    BSTR text = norv::olecontrol::bstr_from_utf8(name);
    // The length comes from the BSTR itself, and a null one gives an empty name; SysFreeString
    // accepts null.
    std::u16string wide = text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    return wide;
  }
  IPropertyBag* bag_;
  IErrorLog* log_;
};

// A stream may report success for a short read, so the count is checked as well as the result.
HRESULT read_exact(IStream* stream, void* out, ULONG count) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(out, count, &read);
  if (FAILED(hr)) return hr;
  return read == count ? S_OK : STG_E_READFAULT;
}

// Bytes from the stream's position to its end.
HRESULT bytes_left(IStream* stream, ULONGLONG& left) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER here{}, end{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &here);
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_END, &end);
  if (FAILED(hr)) return hr;
  // Measuring moved the position to the end; it must return to where it was, or the header read
  // that follows would find nothing.
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
  stream->Seek(back, STREAM_SEEK_SET, nullptr);
  // A stream's position may lie beyond its end, where the unsigned subtraction would wrap to a
  // huge number.
  left = end.QuadPart > here.QuadPart ? end.QuadPart - here.QuadPart : 0;
  return S_OK;
}

HRESULT read_property_set(IStream* stream, PropertySet& set) {
  std::uint8_t header[8];
  ULONGLONG left = 0;
  HRESULT hr = bytes_left(stream, left);
  if (FAILED(hr)) return hr;
  // This check also keeps the subtraction of the header size below from wrapping.
  if (left < sizeof(header)) return STG_E_READFAULT;
  if (FAILED(hr = read_exact(stream, header, sizeof(header)))) return hr;
  std::uint32_t magic = 0, size = 0;
  std::memcpy(&magic, header, 4);
  std::memcpy(&size, header + 4, 4);
  if (magic != norv::olecontrol::kPropertySetMagic) return STG_E_INVALIDHEADER;
  // Checked before the block is allocated, so a damaged size field cannot ask for gigabytes. With
  // 30 bytes left, 8 go to the header: a size of 22 passes and 23 is refused.
  if (size > left - sizeof(header)) return STG_E_READFAULT;
  std::vector<std::uint8_t> block(size);
  if (size > 0 && FAILED(hr = read_exact(stream, block.data(), size))) return hr;
  return norv::olecontrol::parse_property_block(block, set);
}

}  // namespace

BOOL CPropExchange::ExchangeVersion(DWORD& loaded, DWORD default_version, BOOL) {
  loaded = default_version;
  return TRUE;
}

BOOL PX_Short(CPropExchange* px, std::string_view name, SHORT& value, SHORT default_value) {
  return px->ExchangeProp(name, VT_I2, &value, &default_value);
}
BOOL PX_Long(CPropExchange* px, std::string_view name, LONG& value, LONG default_value) {
  return px->ExchangeProp(name, VT_I4, &value, &default_value);
}
BOOL PX_ULong(CPropExchange* px, std::string_view name, ULONG& value, ULONG default_value) {
  return px->ExchangeProp(name, VT_UI4, &value, &default_value);
}
BOOL PX_Bool(CPropExchange* px, std::string_view name, BOOL& value, BOOL default_value) {
  return px->ExchangeProp(name, VT_BOOL, &value, &default_value);
}
BOOL PX_String(CPropExchange* px, std::string_view name, std::string& value, std::string_view default_value) {
  // ExchangeProp expects a std::string behind the default pointer, so the view is copied into one
  // that lives through the call.
  const std::string fallback(default_value);
  return px->ExchangeProp(name, VT_BSTR, &value, &fallback);
}

BOOL PX_Blob(CPropExchange* px, std::string_view name, HGLOBAL& blob, HGLOBAL default_blob) {
  std::string bytes;
  if (!px->IsLoading()) {
    if (blob != nullptr) {
      // GlobalSize may exceed the size asked for at allocation, so the stored count, not the
      // block's size, decides how many bytes go out. A null blob or a block under 4 bytes is saved
      // as no bytes, which the stream form loads back as a block with count 0, not as null.
      const SIZE_T size = GlobalSize(blob);
      const auto* block = static_cast<const std::uint8_t*>(GlobalLock(blob));
      if (block != nullptr && size >= 4) {
        std::uint32_t count = 0;
        std::memcpy(&count, block, 4);
        // The count may promise more than the block holds: what is missing goes out as zero.
        bytes.assign(count, '\0');
        // With a count of 10 in a block of 8 bytes, 4 bytes are copied and the other 6 stay zero.
        std::memcpy(bytes.data(), block + 4, std::min<SIZE_T>(count, size - 4));
      }
      if (block != nullptr) GlobalUnlock(blob);
    }
    return px->ExchangeBytes(name, bytes);
  }
  if (!px->ExchangeBytes(name, bytes)) {
    blob = default_blob;
    return FALSE;
  }
  // Three stored bytes make a request for 7: the count 3, then the bytes. The old handle in `blob`
  // is overwritten without being freed, so a caller that owns it must keep a copy before loading.
  HGLOBAL made = GlobalAlloc(GMEM_MOVEABLE, 4 + bytes.size());
  auto* block = made != nullptr ? static_cast<std::uint8_t*>(GlobalLock(made)) : nullptr;
  if (block == nullptr) {
    if (made != nullptr) GlobalFree(made);
    blob = default_blob;
    return FALSE;
  }
  const auto count = static_cast<std::uint32_t>(bytes.size());
  std::memcpy(block, &count, 4);
  if (!bytes.empty()) std::memcpy(block + 4, bytes.data(), bytes.size());
  GlobalUnlock(made);
  blob = made;
  return TRUE;
}

BOOL PX_Picture(CPropExchange* px, std::string_view name, CPictureHolder& picture) {
  if (!px->IsLoading()) {
    const auto packed = picture.packed_dib();
    std::string bytes(packed.begin(), packed.end());
    return px->ExchangeBytes(name, bytes);
  }
  std::string bytes;
  // A missing picture returns FALSE here; one stored with no bytes goes on to set_packed_dib.
  if (!px->ExchangeBytes(name, bytes)) {
    picture.CreateEmpty();
    return FALSE;
  }
  return picture.set_packed_dib(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

namespace norv::olecontrol {

HRESULT load_properties(IStream* stream, const Exchange& exchange) {
  if (stream == nullptr) return E_POINTER;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER start{};
  HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &start);
  if (FAILED(hr)) return hr;
  PropertySet set;
  // The whole block is read and parsed before the exchange function runs, so a refusal leaves the
  // control's members untouched.
  hr = read_property_set(stream, set);
  if (FAILED(hr)) {
    // Nothing is taken from a refused block, and the stream is left where it was.
    LARGE_INTEGER back{};
    back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    return hr;
  }
  // Made after the parse because the constructor copies the version out of the set. Properties
  // that fall back to their defaults do not change the S_OK below.
  SetExchange px(true, set);
  exchange(px);
  return S_OK;
}

namespace {
// Shared by saving and measuring, so both serialise the same exchange. Each call runs the
// control's whole exchange function, copying blobs and packing pictures.
PropertySet saved_set(const Exchange& exchange) {
  PropertySet set;
  SetExchange px(false, set);
  exchange(px);
  return set;
}
}  // namespace

HRESULT save_properties(IStream* stream, const Exchange& exchange) {
  if (stream == nullptr) return E_POINTER;
  const auto bytes = saved_set(exchange).serialise();
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  // A write that succeeds but stores fewer bytes is reported as a full medium.
  return written == bytes.size() ? S_OK : STG_E_MEDIUMFULL;
}

ULONGLONG properties_size(const Exchange& exchange) { return saved_set(exchange).serialise().size(); }

void reset_properties(const Exchange& exchange) {
  PropertySet nothing;
  // Every lookup in the empty set misses, which sends each property to its default; the last
  // argument does the same for the version.
  SetExchange px(true, nothing, true);
  exchange(px);
}

HRESULT load_properties(IPropertyBag* bag, IErrorLog* log, const Exchange& exchange) {
  if (bag == nullptr) return E_POINTER;
  // Here nothing is checked beforehand: properties are read from the bag one by one as the
  // exchange function names them, each falling back on its own.
  BagExchange px(true, bag, log);
  exchange(px);
  return S_OK;
}

HRESULT save_properties(IPropertyBag* bag, const Exchange& exchange) {
  if (bag == nullptr) return E_POINTER;
  // No log is needed, as it is passed on just when reading.
  BagExchange px(false, bag, nullptr);
  exchange(px);
  return S_OK;
}

}  // namespace norv::olecontrol
