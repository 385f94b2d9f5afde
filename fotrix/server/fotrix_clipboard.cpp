// The control's picture for other programs: copies of its bitmap and palette on the clipboard,
// and the bitmap rendered on request when a container transfers the control's data.
#include <vector>

#include "server/fotrix_ctrl.h"
#include "win/gdi.h"
#include "win/user.h"

namespace fotrix {
namespace {

// The held picture's bitmap and palette when it is a bitmap picture.
bool PictureHandles(const CPictureHolder& holder, HBITMAP* bitmap, HPALETTE* palette) {
  if (!holder.m_pPict || holder.GetType() != PICTYPE_BITMAP) return false;
  OLE_HANDLE handle = 0, palette_handle = 0;
  if (FAILED(holder.m_pPict->get_Handle(&handle)) || handle == 0) return false;
  if (FAILED(holder.m_pPict->get_hPal(&palette_handle))) palette_handle = 0;
  *bitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle));
  *palette = reinterpret_cast<HPALETTE>(static_cast<UINT_PTR>(palette_handle));
  return true;
}

HPALETTE CopyPalette(HPALETTE palette) {
  const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
  if (count == 0) return nullptr;
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
  auto* copy = reinterpret_cast<LOGPALETTE*>(block.data());
  copy->palVersion = 0x300;
  copy->palNumEntries = WORD(count);
  GetPaletteEntries(palette, 0, count, copy->palPalEntry);
  return CreatePalette(copy);
}

HBITMAP CopyBitmap(HBITMAP bitmap) { return static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, 0)); }

}  // namespace

// The clipboard owns what it is given; the Picture keeps its own bitmap and palette.
BOOL FotrixCtrl::CopyToClipboard() {
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  if (!PictureHandles(picture_, &bitmap, &palette)) return FALSE;
  if (!OpenClipboard(GetSafeHwnd())) return FALSE;
  EmptyClipboard();
  if (HBITMAP copy = CopyBitmap(bitmap); copy != nullptr && SetClipboardData(CF_BITMAP, copy) == nullptr)
    DeleteObject(copy);
  if (palette != nullptr)
    if (HPALETTE copy = CopyPalette(palette); copy != nullptr && SetClipboardData(CF_PALETTE, copy) == nullptr)
      DeleteObject(copy);
  CloseClipboard();
  return TRUE;
}

void FotrixCtrl::SetInitialDataFormats() {
  DelayRenderFormat(CF_BITMAP);
  DelayRenderFormat(CF_PALETTE);
}

// The receiver of the medium owns the bitmap it finds there.
BOOL FotrixCtrl::OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium) {
  if (COleControl::OnRenderData(format, medium)) return TRUE;
  if (format == nullptr || medium == nullptr || format->cfFormat != CF_BITMAP) return FALSE;
  if ((format->tymed & TYMED_HGLOBAL) == 0 || medium->tymed != TYMED_NULL) return FALSE;
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  if (!PictureHandles(picture_, &bitmap, &palette)) return FALSE;
  HBITMAP copy = CopyBitmap(bitmap);
  if (copy == nullptr) return FALSE;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = reinterpret_cast<HGLOBAL>(copy);
  medium->pUnkForRelease = nullptr;
  return TRUE;
}

}  // namespace fotrix
