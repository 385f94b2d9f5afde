// Loading a picture row by row into the caller's memory instead of as a whole image: the format
// manager answers IPixvertRowLoad, which finds the file's translator and hands it the manager's
// settings as LoadFile does, then lets the translator decode straight into a row consumer. A
// caller that reduces the picture as it arrives never needs room for all of it.
#pragma once

#include "win/errors.h"
#include "win/unknown.h"

// The translator of the file (or the pixel format asked for) cannot deliver rows; LoadFile may
// still load the file. Nothing was handed to the consumer.
inline constexpr HRESULT PIXVERT_E_ROWS_NOT_OFFERED = static_cast<HRESULT>(0x80080012u);

// Where a row load puts the picture: told its size once the header is read, it gives memory for
// a run of rows, top row first, and takes them once they are decoded. Each row is width x 3
// bytes of blue, green, red (the 24-bit format's rows without their padding).
struct IPixvertRowSink {
  // The most rows asked for at once.
  static constexpr LONG kMostRows = 16;
  // A failure stops the load before any row is decoded; the load answers it.
  virtual HRESULT Begin(LONG width, LONG height) = 0;
  // Memory for rows first .. first + count - 1 into rows[0 .. count - 1].
  virtual void Rows(LONG first, LONG count, BYTE** rows) = 0;
  // Rows first .. first + count - 1 hold their pixels; every row comes once, in order.
  virtual void RowsDone(LONG first, LONG count) = 0;

 protected:
  ~IPixvertRowSink() = default;
};

struct IPixvertRowLoad : IUnknown {
  // Loads `name` in `pixelFormat` into `sink`. S_OK when every row was delivered; as with
  // LoadFile, a file cut short or damaged inside decodes as far as it goes and the manager's
  // damage text says so. PIXVERT_E_ROWS_NOT_OFFERED when the file's translator or the pixel
  // format cannot be loaded by rows (only 24-bit loads of colour and greyscale JPEG files can);
  // the search's or the decode's failure otherwise. After a failure the rows the sink got are no
  // picture.
  virtual HRESULT LoadFileRows(const char* name, DWORD pixelFormat, IPixvertRowSink* sink) = 0;
};

inline constexpr IID IID_IPixvertRowLoad = {
    0x5D2C7A90u, 0x61E3, 0x4B58, {0x9F, 0x0A, 0x3E, 0x84, 0xC1, 0x27, 0xB6, 0xD9}};
