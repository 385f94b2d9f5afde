// Why the picture library refused a file, in words: the format manager answers this interface
// with the reason of the last refusal on the calling thread (a damaged file, a size or layout
// the translator does not take, the coding library's own message).
#pragma once

#include "win/unknown.h"

struct IPixvertErrorText : IUnknown {
  // Copies the reason (at most length - 1 characters and a NUL); S_FALSE and an empty text
  // when the thread's last search, load or save refused nothing. E_INVALIDARG for a null
  // buffer or a length below 1.
  virtual HRESULT GetErrorText(LONG length, char* buffer) = 0;
};

inline constexpr IID IID_IPixvertErrorText = {
    0x7B3E51C2u, 0x94D0, 0x4F6A, {0xB1, 0x2C, 0x58, 0xE9, 0x0A, 0x47, 0x3D, 0x16}};
