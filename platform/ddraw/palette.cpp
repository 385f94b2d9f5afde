/*
 * Stores 256 colour entries behind a mutex, so that a partial update and a read never interleave,
 * and packs them into integers on request. Reference counting decides the lifetime: the object
 * deletes itself at the last Release().
 */
#include "ddraw/palette.h"

#include <algorithm>

namespace norv::ddraw {

Palette::Palette(DWORD caps, const PALETTEENTRY* entries) : caps_(caps) {
  if (entries) std::copy_n(entries, entries_.size(), entries_.begin());
}

HRESULT Palette::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirectDrawPalette) {
    AddRef();
    *ppv = static_cast<IDirectDrawPalette*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG Palette::AddRef() { return ++references_; }

ULONG Palette::Release() {
  // Kept in a local because no member may be read after the delete.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT Palette::GetCaps(LPDWORD caps) {
  if (!caps) return DDERR_INVALIDPARAMS;
  *caps = caps_;
  return DD_OK;
}

HRESULT Palette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY entries) {
  // Subtracting avoids the overflow that base + count could have: base 250 allows up to 6 entries,
  // base 256 only a count of zero.
  if (!entries || base > 256 || count > 256 - base) return DDERR_INVALIDPARAMS;
  std::lock_guard guard(lock_);
  std::copy_n(entries_.begin() + base, count, entries);
  return DD_OK;
}

HRESULT Palette::Initialize(IDirectDraw*, DWORD, LPPALETTEENTRY) { return DDERR_UNSUPPORTED; }

HRESULT Palette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries) {
  if (!entries || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  std::lock_guard guard(lock_);
  std::copy_n(entries, count, entries_.begin() + start);
  return DD_OK;
}

std::array<std::uint32_t, 256> Palette::colours() const {
  std::array<std::uint32_t, 256> colours{};
  std::lock_guard guard(lock_);
  // Red 1, green 2, blue 3 become 0x00010203; the entry's flags are left out.
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = (std::uint32_t(entries_[i].peRed) << 16) | (std::uint32_t(entries_[i].peGreen) << 8) |
                 entries_[i].peBlue;
  return colours;
}

}  // namespace norv::ddraw
