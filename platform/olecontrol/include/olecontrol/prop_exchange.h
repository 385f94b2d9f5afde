// Property exchange: one function of a control (DoPropExchange) lists its persisted properties
// with their names, types and defaults, and the same list serves loading, saving and resetting,
// through a stream (IPersistStreamInit) or a property bag (IPersistPropertyBag).
//
//   void DoPropExchange(CPropExchange* px) {
//     px->ExchangeVersion(version, 0x00040000, TRUE);
//     PX_Short(px, "Tint", tint_, 0);
//     PX_String(px, "SaveFileType", type_, "BMP");
//     PX_Blob(px, "UnprocessedData", raw_);  // HGLOBAL: a 32-bit count, then the bytes
//   }
//
// Loading takes the default for a property that is missing or whose stored value cannot be
// coerced to its type.
//
// The stream form (all numbers little-endian), written and read as one block so that a stream
// holding several objects keeps its other parts:
//   u32 magic "NCP1" (bytes 4E 43 50 31)
//   u32 size      bytes of the block that follow this field
//   u32 version   as exchanged (0 when the control exchanges none)
//   u32 count     properties that follow, in exchange order
//   count times:  u16 name bytes, the name (UTF-8), u16 type, the value:
//     VT_I2 (2) i16 | VT_I4 (3) i32 | VT_UI4 (19) u32 | VT_BOOL (11) u8 0 or 1
//     VT_BSTR (8) u32 bytes, UTF-8 text | VT_ARRAY|VT_UI1 (0x2011) u32 bytes, the bytes
//   A blob is its bytes; a picture is a packed 24-bit bottom-up DIB (none: no bytes).
// The reader refuses (and changes nothing) a block whose magic differs, whose size runs past
// the stream, whose counts or lengths run past the block, whose types are unknown, or which has
// bytes left over.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "win/olectl.h"

class CPictureHolder;

class CPropExchange {
 public:
  virtual ~CPropExchange() = default;
  BOOL IsLoading() const { return loading_; }
  DWORD GetVersion() const { return version_; }

  // Loading: `loaded` takes the stored version (the default when none is stored). Saving: the
  // default version is written and `loaded` takes it.
  virtual BOOL ExchangeVersion(DWORD& loaded, DWORD default_version, BOOL convert);
  // `value` and `default_value` point at SHORT (VT_I2), LONG (VT_I4), ULONG (VT_UI4), BOOL
  // (VT_BOOL) or std::string (VT_BSTR, UTF-8).
  virtual BOOL ExchangeProp(std::string_view name, VARTYPE type, void* value, const void* default_value) = 0;
  // Bytes as a byte array.
  virtual BOOL ExchangeBytes(std::string_view name, std::string& bytes) = 0;

 protected:
  CPropExchange(bool loading, DWORD version) : loading_(loading), version_(version) {}
  bool loading_;
  DWORD version_;
};

BOOL PX_Short(CPropExchange* px, std::string_view name, SHORT& value, SHORT default_value);
BOOL PX_Long(CPropExchange* px, std::string_view name, LONG& value, LONG default_value);
BOOL PX_ULong(CPropExchange* px, std::string_view name, ULONG& value, ULONG default_value);
BOOL PX_Bool(CPropExchange* px, std::string_view name, BOOL& value, BOOL default_value);
BOOL PX_String(CPropExchange* px, std::string_view name, std::string& value, std::string_view default_value);
// `blob` is a global memory block holding a 32-bit count and that many bytes (or null). Loading
// replaces it by a new block (the caller frees the old one it owned and the new one); a missing
// blob loads `default_blob` (not copied: null unless the caller gives one). Saving writes the
// count and the bytes, with bytes that the block lacks written as zero.
BOOL PX_Blob(CPropExchange* px, std::string_view name, HGLOBAL& blob, HGLOBAL default_blob = nullptr);
// The picture as a packed 24-bit DIB; a missing or malformed one loads as an empty picture.
BOOL PX_Picture(CPropExchange* px, std::string_view name, CPictureHolder& picture);

namespace norv::olecontrol {

using Exchange = std::function<void(CPropExchange&)>;

// The control's properties through the stream form above.
HRESULT load_properties(IStream* stream, const Exchange& exchange);
HRESULT save_properties(IStream* stream, const Exchange& exchange);
// The bytes the stream form takes.
ULONGLONG properties_size(const Exchange& exchange);
// Every property to its default (a load from nothing).
void reset_properties(const Exchange& exchange);
// The control's properties through a property bag; "_Version" holds the version.
HRESULT load_properties(IPropertyBag* bag, IErrorLog* log, const Exchange& exchange);
HRESULT save_properties(IPropertyBag* bag, const Exchange& exchange);

}  // namespace norv::olecontrol
