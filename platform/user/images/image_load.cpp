// LoadIconA, LoadBitmapA, LoadImageA and DestroyIcon.
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "norv/whole_file.h"
#include "user/images/icon_objects.h"
#include "user/images/packed_dib.h"
#include "user/images/resource_images.h"
#include "user/number_name.h"
#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/resource.h"
#include "win/user.h"

namespace norv::platform::images {
namespace {

// Pictures are small; a larger file is refused rather than read.
constexpr DWORD kLargestImageFile = 16 << 20;

// Shared icons and cursors, one handle per module, name, kind and size.
struct SharedIcons {
  // Guards the map for lookups and inserts, but is not held while a picture is read and decoded.
  std::mutex mutex;
  // Entries are never erased: shared handles live as long as the process, so a stored one stays
  // good to hand out.
  std::map<std::tuple<HMODULE, std::string, bool, int, int>, HICON> handles;
};

// Created on first use and never freed, so the table still exists while static objects are torn
// down at exit.
SharedIcons& shared_icons() {
  static auto* instance = new SharedIcons;
  return *instance;
}

// Resource names match without regard to case, so "Main" and "MAIN" must give one key and one
// handle. The cast to unsigned char matters because toupper is undefined for negative values other
// than EOF.
std::string name_key(LPCSTR name) {
  std::string key = user::name_or_number(name);
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// Makes the handle once for each key; `make` answers the picture or nullopt.
template <class Make>
HICON shared_icon(HMODULE module, LPCSTR name, bool cursor, int width, int height, Make make) {
  auto key = std::make_tuple(module, name_key(name), cursor, width, height);
  auto& shared = shared_icons();
  {
    std::lock_guard lock(shared.mutex);
    if (auto it = shared.handles.find(key); it != shared.handles.end()) return it->second;
  }
  // Runs without the lock, so two threads asking for the same new key may both make the picture.
  // The later one finds the slot filled below, drops its own picture and returns the first handle.
  std::optional<IconImage> image = make();
  // A failure is not stored, so the next call tries again.
  if (!image) return nullptr;
  std::lock_guard lock(shared.mutex);
  // A new key gets a null handle here, which is how the next line tells it from one filled
  // meanwhile.
  HICON& slot = shared.handles[key];
  if (!slot) slot = insert_icon(std::move(*image), true);
  return slot;
}

// The bytes of a picture file, or nullopt with the last error set.
std::optional<std::vector<std::uint8_t>> image_file(LPCSTR name) {
  return read_whole_file(name, kLargestImageFile, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

// Makes the GDI bitmap in one of two forms: a DIB section keeps the depth and layout of the DIB,
// while the other form is converted to one compatible with the screen. Null when GDI refuses. The
// DIB is copied either way and can go afterwards.
HBITMAP bitmap_from_dib(const PackedDib& dib, bool dib_section) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = nullptr;
  if (dib_section) {
    void* bits = nullptr;
    // With no file mapping given, GDI allocates the pixel memory and returns its address in bits;
    // the rows then have to be copied in.
    bitmap = CreateDIBSection(screen, dib.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) std::memcpy(bits, dib.bits(), dib.bits_size());
  } else {
    bitmap = CreateDIBitmap(screen, &dib.info()->bmiHeader, CBM_INIT, dib.bits(), dib.info(), DIB_RGB_COLORS);
  }
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// Bitmaps drawn for the grey three-dimensional look take the system's colours of that look.
void map_3d_colours(PackedDib& dib) {
  struct Grey {
    BYTE level;
    int system_colour;
  };
  static constexpr Grey kGreys[] = {{128, COLOR_BTNSHADOW}, {192, COLOR_BTNFACE}, {223, COLOR_3DLIGHT}};
  // Works on the colour table alone, so a DIB above 8 bits a pixel passes through unchanged.
  for (RGBQUAD& entry : dib.colours()) {
    for (const Grey& grey : kGreys) {
      // Only an exact grey counts: 192,192,192 becomes the button face colour, while 192,192,191
      // stays.
      if (entry.rgbRed != grey.level || entry.rgbGreen != grey.level || entry.rgbBlue != grey.level) continue;
      COLORREF colour = GetSysColor(grey.system_colour);
      // RGBQUAD holds blue first, hence the reversed order.
      entry = RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
      // Stops after one replacement, as the new colour could itself equal a later grey and be
      // mapped twice.
      break;
    }
  }
}

// Gets a checked DIB from a file or resource, recolours it if asked, makes the bitmap, and resizes
// or converts that through CopyImage only when needed.
HANDLE load_bitmap(HINSTANCE instance, LPCSTR name, int width, int height, UINT flags) {
  std::optional<PackedDib> dib;
  if (flags & LR_LOADFROMFILE) {
    auto bytes = image_file(name);
    if (!bytes) return nullptr;
    dib = dib_from_bmp_file(*bytes);
  } else {
    auto data = bitmap_resource(reinterpret_cast<HMODULE>(instance), name);
    // bitmap_resource has already set the last error.
    if (data.empty()) return nullptr;
    dib = dib_from_resource(data);
  }
  if (!dib) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Has to come before the bitmap is made, since GDI takes its colours from the table at that
  // point.
  if (flags & LR_LOADMAP3DCOLORS) map_3d_colours(*dib);
  bool as_dib_section = (flags & LR_CREATEDIBSECTION) != 0;
  HBITMAP bitmap = bitmap_from_dib(*dib, as_dib_section);
  if (!bitmap) return nullptr;
  const BITMAPINFOHEADER& header = dib->info()->bmiHeader;
  // A negative height marks rows stored top to bottom; the size is its absolute value.
  int own_width = header.biWidth, own_height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // A side of 0 keeps the bitmap's own: a 32 x 16 bitmap asked for at 64 x 0 is copied to 64 x 16.
  if ((width && width != own_width) || (height && height != own_height) || (flags & LR_MONOCHROME)) {
    // CopyImage deletes the first bitmap once copied, so the caller owns just the returned one.
    UINT copy_flags = LR_COPYDELETEORG | (flags & (LR_MONOCHROME | LR_CREATEDIBSECTION));
    return CopyImage(bitmap, IMAGE_BITMAP, width ? width : own_width, height ? height : own_height, copy_flags);
  }
  return bitmap;
}

// Tries three sources in turn: a file, the built-in stock icons for a numeric name without a
// module, then the module's resources. Each picture becomes a handle through insert_icon, directly
// or by way of shared_icon.
HANDLE load_icon(HINSTANCE instance, LPCSTR name, bool cursor, int width, int height, UINT flags) {
  int system_width = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
  int system_height = GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
  // A size left at 0 is the system's with LR_DEFAULTSIZE, else the nearest image's own.
  bool exact = (width && height) || (flags & LR_DEFAULTSIZE);
  // Even when the result is not to be scaled, this size decides which image of the group is
  // nearest.
  int wanted_width = width ? width : system_width, wanted_height = height ? height : system_height;
  if (flags & LR_LOADFROMFILE) {
    auto bytes = image_file(name);
    if (!bytes) return nullptr;
    auto image = icon_from_file(*bytes, cursor, wanted_width, wanted_height, exact);
    if (!image) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // A picture from a file gets a new handle on each call, even with LR_SHARED, and is the
    // caller's to destroy.
    return insert_icon(std::move(*image), false);
  }
  auto module = reinterpret_cast<HMODULE>(instance);
  if (!instance && IS_INTRESOURCE(name)) {
    if (cursor) return LoadCursorA(nullptr, name);
    auto stock = builtin_for_stock(std::uint32_t(reinterpret_cast<ULONG_PTR>(name)));
    if (!stock) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    // Stock icons are shared whatever the flags say. They are always scaled to the wanted size, so
    // that size belongs in the key.
    return shared_icon(nullptr, name, false, wanted_width, wanted_height,
                       [&] { return builtin_icon(*stock, wanted_width, wanted_height); });
  }
  // Captures locals by reference, which holds because both uses below call it before this function
  // returns.
  auto make = [&] { return icon_from_resources(module, name, cursor, wanted_width, wanted_height, exact); };
  // Size 0 x 0 in the key marks an unscaled picture and keeps it apart from those scaled to a
  // given size.
  if (flags & LR_SHARED) return shared_icon(module, name, cursor, exact ? wanted_width : 0, exact ? wanted_height : 0, make);
  auto image = make();
  return image ? insert_icon(std::move(*image), false) : nullptr;
}

}  // namespace
}  // namespace norv::platform::images

using namespace norv::platform::images;

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // These flags give the system icon size and one handle for repeated calls, so callers need not
  // destroy it.
  return static_cast<HICON>(load_icon(instance, name, false, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  if (!name || !instance) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HBITMAP>(load_bitmap(instance, name, 0, 0, 0));
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
  // With LR_LOADFROMFILE the name is read as a path string, so a number in its place would be used
  // as a bad pointer.
  if (!name || width < 0 || height < 0 || ((flags & LR_LOADFROMFILE) && IS_INTRESOURCE(name))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (type) {
    case IMAGE_BITMAP: return load_bitmap(instance, name, width, height, flags);
    case IMAGE_ICON: return load_icon(instance, name, false, width, height, flags);
    case IMAGE_CURSOR: return load_icon(instance, name, true, width, height, flags);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

BOOL DestroyIcon(HICON icon) {
  if (icon_destroy(icon)) return TRUE;
  SetLastError(ERROR_INVALID_ICON_HANDLE);
  return FALSE;
}
