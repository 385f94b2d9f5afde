/*
 * Supports presenting to a window: it cuts covering windows out of a list of rectangles, chooses
 * the size of the pieces, scrolls an area and reports what that uncovered, converts between
 * window, client and screen positions, and builds bitmap headers and the 256-colour palette.
 * Covering windows are found by enumeration, with a small scan record passed to the callback.
 */
#include "zxr/kernels/window_present.h"

#include <algorithm>
#include <cstring>

#include "win/user.h"
#include "zxr/kernels/dither_palette8.h"
#include "zxr/kernels/rect_list.h"

namespace zxr {

namespace {

struct OcclusionScan {
  HWND window;  // rectangles go into its client coordinates
  HWND stop;    // the scan ends here
  HRGN scratch;
  std::vector<RECT>* list;
};

// Windows are enumerated from the top of the z-order down, so those seen before `stop` lie above
// it. Returning FALSE ends the enumeration.
BOOL CALLBACK subtract_window(HWND hwnd, LPARAM param) {
  auto& scan = *reinterpret_cast<OcclusionScan*>(param);
  if (hwnd == scan.stop) return FALSE;
  if (!IsWindowVisible(hwnd) || scan.list->empty()) return TRUE;
  RECT area{};
  GetWindowRect(hwnd, &area);
  POINT corners[2]{{area.left, area.top}, {area.right, area.bottom}};
  // GetWindowRect reports screen coordinates, while the list is in the client coordinates of the
  // presented window.
  ScreenToClient(scan.window, &corners[0]);
  ScreenToClient(scan.window, &corners[1]);
  const RECT cut{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  // Most windows (a panel's controls) lie beside what is presented; only one that overlaps it is
  // worth asking for its shape.
  if (std::none_of(scan.list->begin(), scan.list->end(), [&](const RECT& r) { return rects_overlap(r, cut); }))
    return TRUE;
  // A shaped window covers less than its rectangle: it is not cut out.
  if (GetWindowRgn(hwnd, scan.scratch) == COMPLEXREGION) return TRUE;
  // Windows without a region, or with a plain rectangular one, get here and are cut out by their
  // full rectangle.
  subtract_rect_from_list(*scan.list, cut);
  return TRUE;
}

}  // namespace

void subtract_covering_windows(HWND window, HWND topStop, HWND childStop, HRGN scratch, std::vector<RECT>& list) {
  OcclusionScan top{window, topStop, scratch, &list};
  EnumWindows(subtract_window, reinterpret_cast<LPARAM>(&top));
  OcclusionScan children{window, childStop, scratch, &list};
  EnumChildWindows(window, subtract_window, reinterpret_cast<LPARAM>(&children));
}

SIZE present_piece_size(const RECT& r) {
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  // Each row of 24-bit pixels is padded to four bytes: a width of 101 needs 303 bytes and takes
  // 304.
  const long long bytes = static_cast<long long>((width * 3 + 3) & ~3) * height;
  if (bytes <= kTileBytes) return {width, height};
  if (height >= kTileSide) return {kTileSide, kTileSide};
  LONG pieceWidth = 65536 / height;
  if (pieceWidth % 4 != 0) --pieceWidth;
  return {pieceWidth, height};
}

// With the client origin at (100, 50) on a 1920 by 1080 primary screen, the result is (-100, -50,
// 1820, 1030).
RECT screen_in_client(HWND window) {
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return RECT{screen.left - origin.x, screen.top - origin.y, screen.right - origin.x, screen.bottom - origin.y};
}

// An empty result means that nothing was uncovered or that a call failed; the two are not told
// apart.
std::vector<RECT> scroll_window_area(HWND window, LONG dx, LONG dy, const RECT& area) {
  std::vector<RECT> uncovered;
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  if (update == nullptr) return uncovered;
  // With no flags set the uncovered area is not invalidated, so the returned rectangles are the
  // caller's way to learn what to repaint.
  ScrollWindowEx(window, dx, dy, &area, &area, update, nullptr, 0);
  // The first call only asks for the size; the second fills the buffer.
  const DWORD size = GetRegionData(update, 0, nullptr);
  if (size >= sizeof(RGNDATAHEADER)) {
    std::vector<BYTE> data(size);
    auto* region = reinterpret_cast<RGNDATA*>(data.data());
    if (GetRegionData(update, size, region) != 0 && region->rdh.iType == RDH_RECTANGLES) {
      uncovered.resize(region->rdh.nCount);
      std::memcpy(uncovered.data(), data.data() + sizeof(RGNDATAHEADER), uncovered.size() * sizeof(RECT));
    }
  }
  DeleteObject(update);
  return uncovered;
}

POINT window_dc_offset(HWND window) {
  RECT area{};
  GetWindowRect(window, &area);
  POINT corner{area.left, area.top};
  ScreenToClient(window, &corner);
  // The window's corner in client coordinates is zero or negative for ordinary borders: (-8, -31)
  // becomes the offset (8, 31).
  return POINT{-corner.x, -corner.y};
}

BITMAPINFOHEADER dib_header(LONG width, LONG height, WORD bits) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = -height;  // top-down
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = BI_RGB;
  return h;
}

std::array<PALETTEENTRY, 256> display_palette_entries() {
  const std::array<Px24, 256> colours = display_palette8();
  std::array<PALETTEENTRY, 256> entries{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const int index = static_cast<int>(i);
    const bool grid = index >= kDitherFirstIndex && index < kDitherFirstIndex + 16 * kDitherLuminanceLevels;
    // PC_NOCOLLAPSE gives the dither grid's colours entries of their own instead of matching them
    // to colours already in the system palette.
    entries[i] = PALETTEENTRY{colours[i].r, colours[i].g, colours[i].b, BYTE(grid ? PC_NOCOLLAPSE : 0)};
  }
  return entries;
}

HPALETTE create_display_palette(const std::array<PALETTEENTRY, 256>& entries) {
  // LOGPALETTE already contains one entry, so 255 more make 256.
  std::vector<BYTE> record(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(record.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  std::copy(entries.begin(), entries.end(), logical->palPalEntry);
  // The caller owns the palette and must delete it; the record is needed only during this call.
  return CreatePalette(logical);
}

}  // namespace zxr
