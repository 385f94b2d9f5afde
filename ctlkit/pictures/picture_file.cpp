// The one way the library loads a picture file.
#include "ctlkit/picture_file.h"

#include <array>

#include "ctlkit/com_ref.h"
#include "pixvert/ids.h"
#include "win/com.h"

namespace ctlkit {
namespace {

struct LoadRule {
  std::array<DWORD, 8> stored;
  long load;
};

// Layouts with an alpha component, three-component layouts, then one-component and palette.
constexpr std::array<LoadRule, 3> kLoadRules{{
    {{0x8, 0x20, 0x80, 0x200, 0x800, 0x2000, 0x40000}, 0x800},
    {{0x4, 0x10, 0x40, 0x100, 0x400, 0x1000, 0x8000, 0x20000}, 0x400},
    {{0x1, 0x2, 0x4000}, 0x1},
}};

}  // namespace

long ChooseLoadFormat(long stored_format) {
  if (stored_format <= 0) return -1;
  for (const LoadRule& rule : kLoadRules)
    for (DWORD code : rule.stored)
      if (code != 0 && code == DWORD(stored_format)) return rule.load;
  return -1;
}

IPixvertImage* LoadPictureFile(const char* path, IPixvertManager* manager) {
  if (path == nullptr) return nullptr;
  ComRef<IPixvertManager> own;
  if (manager == nullptr) {
    if (FAILED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                                own.put_void())) ||
        !own) {
      return nullptr;
    }
    manager = own.get();
  }
  BITMAPINFOHEADER header{};
  DWORD stored = 0;
  if (FAILED(manager->GetFileInfo(path, &header, &stored))) return nullptr;
  ComRef<IPixvertImage> picture;
  ComRef<IPixvertFormat2> format;
  const HRESULT hr =
      manager->LoadFile2(path, DWORD(ChooseLoadFormat(long(stored))), picture.put(), nullptr, format.put());
  return SUCCEEDED(hr) ? picture.release() : nullptr;
}

}  // namespace ctlkit
