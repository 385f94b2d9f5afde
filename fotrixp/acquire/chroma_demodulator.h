// Turns a line's separated chroma (four samples a colour-subcarrier cycle) into the stored form,
// the two colour-difference components on alternate samples, against the tracked colour burst:
// its phase and gain (a 1/sqrt(2) rotation in 1/1024 fixed point) and the PAL switch's state.
#pragma once

#include <cstdint>

#include "acquire/burst_tracker.h"

namespace fotrixp {

class ChromaDemodulator {
 public:
  // Takes the burst for a new line; the components start again from 0.
  void begin_line(const BurstTracker& tracker);
  // The stored chroma for the separated chroma `e` of the sample at `position` (its sample
  // phase is position mod 4), limited to -128..127. Called for the positions in order.
  std::int8_t next(int e, int position);

 private:
  int k_a_ = 0;
  int k_b_ = 0;
  int k_c_ = 0;
  int k_d_ = 0;
  int u_ = 0;
  int v_ = 0;
};

}  // namespace fotrixp
