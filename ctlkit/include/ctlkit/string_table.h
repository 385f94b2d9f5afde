// The numbered string table a panel keeps its texts in: 32-bit ids in insertion order, read from
// and written to a stream (id, byte length, bytes per record) or a text file ("id,text" lines).
// Lookups find the first entry of an id; loaded tables may repeat ids.
#pragma once

#include <string>
#include <vector>

#include "ctlkit/ids.h"
#include "foundation/comutils.h"
#include "win/storage.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_NorvStringTable =
    GUID{0xE20239AAu, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_INorvStringTable =
    GUID{0x4C3EB2C0u, 0xECAA, 0x11CF, {0xAA, 0x37, 0x00, 0x20, 0x18, 0x31, 0x38, 0x31}};

struct INorvStringTable : IUnknown {
  virtual HRESULT GetString(DWORD id, char* buffer, long size) = 0;
  virtual HRESULT SetString(DWORD id, const char* text) = 0;
  virtual HRESULT RemoveString(DWORD id) = 0;
  virtual HRESULT LoadText(const char* path) = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT SaveText(const char* path) = 0;
  virtual HRESULT Save(IStream* stream) = 0;
};

namespace ctlkit {

// The longest text a stream record may carry; a longer record is a damaged stream.
inline constexpr DWORD kMaxStringTableText = 64 * 1024;

class NorvStringTable final : public ComUtilsObject, public INorvStringTable {
 public:
  NorvStringTable(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT GetString(DWORD id, char* buffer, long size) override;
  HRESULT SetString(DWORD id, const char* text) override;
  HRESULT RemoveString(DWORD id) override;
  HRESULT LoadText(const char* path) override;
  HRESULT Load(IStream* stream) override;
  HRESULT SaveText(const char* path) override;
  HRESULT Save(IStream* stream) override;

  bool modified() const { return modified_; }

  struct Entry {
    DWORD id;
    std::string text;
  };
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry>::iterator Find(DWORD id);

  std::vector<Entry> entries_;
  bool modified_ = false;
};

}  // namespace ctlkit
