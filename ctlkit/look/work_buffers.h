// Work buffers: rendered faces a caller keeps and copies back instead of rendering again. The
// records live until the process ends; each holds its pixels laid out like a bottom-up 24-bit
// bitmap of its size.
#pragma once

#include <cstdint>
#include <vector>

#include "win/types.h"

namespace ctlkit::look {

struct WorkBuffer {
  std::vector<BYTE> pixels;
  DWORD id = 0;
  bool valid = false;
  int width = 0;
  int height = 0;
  int screen_depth = 0;  // the display depth when the pixels were rendered

  BYTE* pixel(int x, int y);  // null outside the buffer
};

// The record with this id, or null. Records never move once made.
WorkBuffer* FindWorkBuffer(DWORD id);
// The display's bits per pixel, measured once (0 while there is no active window to ask).
int DisplayDepth();

// How a renderer uses the buffer it is given: copy from a valid one, fill one that is not yet
// valid (stamping the display depth), or ignore it.
class BufferTap {
 public:
  explicit BufferTap(DWORD id);
  bool copying() const { return buffer_ != nullptr && buffer_->valid; }
  // Copies the buffered pixel into p; false when the buffer does not cover (x, y).
  bool CopyTo(BYTE* p, int x, int y) const;
  // Keeps a painted pixel when filling.
  void Keep(const BYTE* p, int x, int y) const;

 private:
  WorkBuffer* buffer_ = nullptr;
};

}  // namespace ctlkit::look
