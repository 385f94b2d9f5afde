// A control's named pictures: which picture of its panel's shared store serves each picture
// kind (face, mask, ...). The list keeps the store's use counts of the names in step and is
// kept in the control's storage with the names scrambled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ctlkit/bitmap.h"
#include "ctlkit/control.h"
#include "ctlkit/ids.h"
#include "pixvert/image.h"
#include "win/storage.h"
#include "win/unknown.h"

namespace ctlkit {

// The scrambler of stored names: each byte before the terminator flips its top bit, so applying
// it twice restores the text.
void FlipHighBits(char* text);
// A byte 0x80 would become the terminator and cut the stored name short.
bool NameSurvivesScrambling(std::string_view name);

// The longest name, with its terminator, a stream may carry; a longer one is a damaged stream.
inline constexpr DWORD kMaxPictureNameLength = 4096;

class PictureList {
 public:
  struct Entry {
    std::string name;
    std::int32_t kind;
  };

  PictureList() = default;
  PictureList(const PictureList&) = delete;
  PictureList& operator=(const PictureList&) = delete;

  // Binds the name to the kind, replacing the kind's old name; `panel` may be null, and then
  // no use is counted.
  HRESULT Attach(std::int32_t kind, const char* name, IUnknown* panel);
  int HasKind(std::int32_t kind) const;
  HRESULT Fetch(std::int32_t kind, IUnknown* panel, IPixvertImage** picture, INorvBitmap** bitmap) const;
  HRESULT Save(IStream* stream) const;
  // Gives up every name at the store, then reads the stream's entries (none without a stream).
  HRESULT Load(IStream* stream, IUnknown* panel);

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  const Entry* Find(std::int32_t kind) const;

  std::vector<Entry> entries_;
};

}  // namespace ctlkit
