// A control's picture property: holds one picture object (IPicture), makes it from a bitmap or
// empty, hands out and takes its dispatch interface, and draws it into a rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "norv/com_ref.h"
#include "win/olectl.h"

class CPictureHolder {
 public:
  CPictureHolder() = default;
  CPictureHolder(const CPictureHolder&) = delete;
  CPictureHolder& operator=(const CPictureHolder&) = delete;

  // An empty picture (PICTYPE_NONE).
  BOOL CreateEmpty();
  // A picture over `bitmap` (and `palette`); with `own` the picture deletes them when it goes.
  BOOL CreateFromBitmap(HBITMAP bitmap, HPALETTE palette = nullptr, BOOL own = FALSE);
  // PICTYPE_* of the held picture (PICTYPE_UNINITIALIZED without one).
  SHORT GetType() const;
  // The held picture's dispatch interface with a reference added (null without a picture).
  LPPICTUREDISP GetPictureDispatch() const;
  // Holds the picture behind `dispatch` (null empties the holder).
  void SetPictureDispatch(LPPICTUREDISP dispatch);
  // Draws the whole picture stretched into `render`.
  void Render(HDC dc, const RECT& render, const RECT& bounds) const;

  // The picture as a packed 24-bit bottom-up DIB (header and pixels; empty for no bitmap), and
  // back (an empty or malformed block gives an empty picture and FALSE for malformed).
  std::vector<std::uint8_t> packed_dib() const;
  BOOL set_packed_dib(const std::vector<std::uint8_t>& block);

  norv::ComRef<IPicture> m_pPict;
};
