// The list box's check mark: an 8-bit mask the row's text colour is painted through.
#include <cstring>
#include <new>

#include "lists/norv_list_box.h"
#include "win/memory.h"
#include "win/resource.h"
#include "win/storage.h"

namespace ctlkit {

namespace {

// The library's resource of type "DIBs" holding the mark.
constexpr WORD kCheckMarkResource = 131;

}  // namespace

CheckMark DrawnCheckMark() {
  CheckMark mark;
  mark.mask.reset(new (std::nothrow) Dib(12, 9, 8));
  if (!mark.mask || mark.mask->IsEmpty()) {
    mark.mask.reset();
    return mark;
  }
  Dib& mask = *mark.mask;
  for (int y = 0; y < mask.Rows(); ++y) std::memset(mask.Row(y), 0, std::size_t(mask.GetWidth()));
  // Both strokes are diagonals; mask values are coverage, so they are written as bytes.
  auto stroke = [&mask](int x1, int y1, int x2, int y2) {
    const int step = y2 > y1 ? 1 : -1;
    for (int x = x1, y = y1; x <= x2; ++x, y += step)
      if (x >= 0 && y >= 0 && x < mask.GetWidth() && y < mask.Rows()) mask.Row(y)[x] = 255;
  };
  stroke(3, 8, 6, 11);
  stroke(7, 11, 16, 2);
  mark.width = 12;
  return mark;
}

CheckMark LoadCheckMark() {
  const HMODULE module = ComUtilsGetModuleInstance();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kCheckMarkResource), "DIBs");
  if (found == nullptr) return CheckMark{};
  const void* bytes = LockResource(LoadResource(module, found));
  const DWORD size = SizeofResource(module, found);
  // The picture is read through a stream over a copy, so a damaged one is refused whole.
  HGLOBAL copy = bytes != nullptr && size > 0 ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
  if (copy == nullptr) return DrawnCheckMark();
  if (void* place = GlobalLock(copy)) {
    std::memcpy(place, bytes, size);
    GlobalUnlock(copy);
  }
  ComRef<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(copy, TRUE, stream.put()))) {
    GlobalFree(copy);
    return DrawnCheckMark();
  }
  CheckMark mark;
  mark.mask.reset(new (std::nothrow) Dib);
  if (!mark.mask || mark.mask->ReadBMPStream(stream.get()) != 0 || mark.mask->GetBitCount() != 8)
    return DrawnCheckMark();
  mark.width = mark.mask->GetWidth();
  return mark;
}

}  // namespace ctlkit
