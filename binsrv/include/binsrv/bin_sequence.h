// The sequence view: a strip of up to 500 entries laid out left to right, each as wide as its
// share of the maximum total length, built into display lists for a row, a header bar with the
// entries' names and tick lines. The detail views make one per view. Methods in slot order after
// IUnknown's three.
#pragma once

#include "binsrv/display_list.h"

inline constexpr IID IID_IBinSequence{0x8335E675, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

inline constexpr int BIN_SEQUENCE_ENTRIES = 500;
inline constexpr int BIN_SEQUENCE_NAME = 300;  // bytes of an entry's name with its terminator

// Results.
inline constexpr HRESULT BIN_E_SEQUENCE_TOO_LONG = static_cast<HRESULT>(0x80000001u);  // past the maximum total
inline constexpr HRESULT BIN_E_SEQUENCE_FULL = static_cast<HRESULT>(0x80000002u);
inline constexpr HRESULT BIN_E_SEQUENCE_MEMORY = static_cast<HRESULT>(0x80000003u);

// Settings mask bits.
inline constexpr DWORD BIN_SEQ_MAXIMUM = 0x01;
inline constexpr DWORD BIN_SEQ_STRIP_WIDTH = 0x02;
inline constexpr DWORD BIN_SEQ_ROW_HEIGHT = 0x04;
inline constexpr DWORD BIN_SEQ_GAP = 0x08;
inline constexpr DWORD BIN_SEQ_LEADING = 0x20;
inline constexpr DWORD BIN_SEQ_ORIGIN = 0x40;

struct BinSequenceSettings {
  DWORD mask;
  DWORD unused;
  float maximumLength;
  LONG stripWidth;
  LONG rowHeight;
  LONG gap;
  BinElementHeader leading;  // its record is copied (32 bytes) into each row
  LONG originX;
  LONG originY;
};

// Entry flags: align the element in its box horizontally (centred with 0x08) or vertically
// (centred with 0x10).
inline constexpr DWORD BIN_SEQ_ALIGN_X = 0x02;
inline constexpr DWORD BIN_SEQ_ALIGN_Y = 0x04;
inline constexpr DWORD BIN_SEQ_CENTRE_X = 0x08;
inline constexpr DWORD BIN_SEQ_CENTRE_Y = 0x10;

// Entry record mask bits.
inline constexpr DWORD BIN_SEQ_ENTRY_NAME = 0x01;
inline constexpr DWORD BIN_SEQ_ENTRY_LENGTH = 0x02;
inline constexpr DWORD BIN_SEQ_ENTRY_FLAGS = 0x04;
inline constexpr DWORD BIN_SEQ_ENTRY_ELEMENT = 0x08;
inline constexpr DWORD BIN_SEQ_ENTRY_MARGINS = 0x10;

struct BinSequenceEntryInfo {
  DWORD mask;
  DWORD flags;
  const char* name;
  float length;
  BinElementHeader* element;  // SetEntry reads the header there; GetEntryInfo writes it there
  LONG leftMargin;
  LONG top;
  LONG rightMargin;
  LONG bottom;
  LONG x;  // GetEntryInfo: origin x plus the widths of the entries before it
};

// An entry, owned by its sequence view.
struct BinSequenceEntry;

struct IBinSequence : IUnknown {
  virtual HRESULT SetSettings(const BinSequenceSettings* settings) = 0;  // 3
  virtual HRESULT Clear() = 0;
  virtual HRESULT AddEntry(BinSequenceEntry** entry) = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT SetEntry(BinSequenceEntry* entry, const BinSequenceEntryInfo* info) = 0;  // 9
  // 10: the first entry whose right end (margins and gap included) lies beyond x; past the last
  // one the last entry and E_FAIL.
  virtual HRESULT EntryFromX(BinSequenceEntry** entry, LONG x) = 0;
  virtual HRESULT GetEntryInfo(BinSequenceEntry* entry, BinSequenceEntryInfo* info) = 0;
  // 12-14: a kind-2 group record at (0, 0) whose element block (unused[0] = its capacity) the
  // caller frees with std::free. Each entry's element is aligned in place in its box.
  virtual HRESULT BuildRow(BinGroupRecord* out) = 0;
  virtual HRESULT BuildHeader(BinGroupRecord* out, IDrawSurface* measurer, const BinGlyphFont* font, LONG height) = 0;
  virtual HRESULT BuildTicks(BinGroupRecord* out, LONG spacing) = 0;
};
