#pragma once
// The engine's own JPEG decoder, used when the picture library cannot be created: 24-bit
// bottom-up pictures of blue, green, red bytes.

#include "pictures/jpeg_input.h"
#include "pictures/picture_memory.h"

namespace vireo {

// The most rows a decode asks memory for at once.
inline constexpr int kJpegRowsAtOnce = 16;

// Where a decode puts the picture's rows, counted from the top, each width x 3 bytes of blue,
// green, red: told the size once the header is read, it gives memory for a run of rows and
// takes them once they are decoded.
class JpegRowSink {
 public:
  virtual ~JpegRowSink() = default;
  // False refuses the picture.
  virtual bool Begin(int width, int height) = 0;
  // Memory for rows first .. first + count - 1 (count at most kJpegRowsAtOnce) into `rows`.
  virtual void Rows(int first, int count, std::uint8_t** rows) = 0;
  // Rows first .. first + count - 1 hold their pixels (every row comes once, in order).
  virtual void RowsDone(int first, int count) = 0;
};

// Decodes everything `input` holds into the sink; false when the picture is empty, broken or
// refused (what the sink holds is then its own to give back).
bool DecodeJpegRows(JpegInput& input, JpegRowSink& sink);

// Decodes everything `input` holds into a new kind-4 picture. A truncated file decodes what is
// there; an empty or broken one, or one too large, gives false with the picture empty.
bool DecodeJpeg(JpegInput& input, Picture24& out);

// The named stream of `container`, or with no container the file `name`.
bool LoadJPEG(RjvContainer* container, const char* name, Picture24& out);

}  // namespace vireo
