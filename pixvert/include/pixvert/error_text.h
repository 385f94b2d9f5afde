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

// Whether the thread's last load delivered a whole picture: the format manager answers this
// interface too. A file cut short or damaged inside still loads as far as it can be decoded
// (players and browsers show what there is); this tells a caller that cares, in the coding
// library's words ("JPEG Premature end of JPEG file").
struct IPixvertDamageText : IUnknown {
  // Copies what was wrong (at most length - 1 characters and a NUL); S_FALSE and an empty text
  // when the thread's last load found nothing wrong. E_INVALIDARG for a null buffer or a length
  // below 1.
  virtual HRESULT GetDamageText(LONG length, char* buffer) = 0;
};

inline constexpr IID IID_IPixvertDamageText = {
    0x3F8A1D64u, 0x2C57, 0x4B9E, {0x8E, 0x41, 0x07, 0xD2, 0x6B, 0x95, 0xC3, 0x5A}};
