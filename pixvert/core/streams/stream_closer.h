// Closes a translator's stream on every way out of an operation that opened it.
#pragma once

#include "pixvert/stream.h"

namespace pixvert {

struct StreamCloser {
  IPixvertStream* stream;
  ~StreamCloser() {
    if (stream->IsClosed() == S_OK) stream->Close();
  }
};

}  // namespace pixvert
