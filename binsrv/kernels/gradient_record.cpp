/*
 * Draws gradients into 24-bit rows by repeated addition of steps. Each kernel holds the values at
 * the start of the row and a working copy that moves along it; after a row, the row steps move the
 * start values and the second-order steps change the x step itself. The final row values then go
 * back to the record, though the kernels differ in which other fields they write.
 */
#include "kernels/gradient_record.h"

namespace binsrv {

namespace {

// 32-bit register arithmetic: sums wrap, shifts are arithmetic.
LONG add(LONG a, LONG b) { return static_cast<LONG>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
// The level sits in bits 23 to 30: 0x40000000 gives 128. Nothing is clamped, so a level of -1
// passes through low_byte as 255.
int level(LONG value) { return value >> 23; }
std::uint8_t low_byte(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// The four channels A, R, G, B as one group of fields.
struct Channels {
  LONG v[4];
};
Channels current(const BinGradientRecord& g) { return {{g.a, g.r, g.g, g.b}}; }
Channels steps(const BinGradientRecord& g) { return {{g.stepA, g.stepR, g.stepG, g.stepB}}; }
Channels row_steps(const BinGradientRecord& g) { return {{g.rowStepA, g.rowStepR, g.rowStepG, g.rowStepB}}; }
Channels step_steps(const BinGradientRecord& g) {
  return {{g.rowStepOfStepA, g.rowStepOfStepR, g.rowStepOfStepG, g.rowStepOfStepB}};
}
void add_to(Channels& to, const Channels& by, int first = 0) {
  for (int c = first; c < 4; ++c) to.v[c] = add(to.v[c], by.v[c]);
}
void store(BinGradientRecord& g, const Channels& values, const Channels& xSteps, int first) {
  LONG* fields[] = {&g.a, &g.r, &g.g, &g.b};
  LONG* stepFields[] = {&g.stepA, &g.stepR, &g.stepG, &g.stepB};
  for (int c = first; c < 4; ++c) {
    *fields[c] = values.v[c];
    *stepFields[c] = xSteps.v[c];
  }
}

std::uint8_t* row_at(std::uint8_t* bits, std::ptrdiff_t stride, LONG y) { return bits + y * stride; }

}  // namespace

void gradient_fill_24(std::uint8_t* bits, std::ptrdiff_t stride, BinGradientRecord& g) {
  Channels rowValues = current(g), xSteps = steps(g);
  for (LONG y = 0; y < g.height; ++y) {
    Channels v = rowValues;
    std::uint8_t* p = row_at(bits, stride, y);
    for (LONG x = 0; x < g.width; ++x, p += 3) {
      p[0] = low_byte(level(v.v[3]));
      p[1] = low_byte(level(v.v[2]));
      p[2] = low_byte(level(v.v[1]));
      add_to(v, xSteps, 1);
    }
    add_to(rowValues, row_steps(g), 1);
    // Row y is therefore drawn with the record's x step plus y second-order steps, and A is left
    // out because the fill does not use it.
    add_to(xSteps, step_steps(g), 1);
  }
  store(g, rowValues, xSteps, 1);
}

void gradient_blend_24(std::uint8_t* bits, std::ptrdiff_t stride, BinGradientRecord& g) {
  Channels rowValues = current(g), xSteps = steps(g);
  for (LONG y = 0; y < g.height; ++y) {
    Channels v = rowValues;
    std::uint8_t* p = row_at(bits, stride, y);
    for (LONG x = 0; x < g.width; ++x, p += 3) {
      // With A at level 128, t is 128 * 65536 = 8388608; a level of 200 over d = 100 gives (100 *
      // t) >> 24 = 50, so the byte becomes 150.
      const std::uint32_t t = static_cast<std::uint32_t>(v.v[0] >> 7);
      const auto mix = [t](std::uint8_t& d, LONG value) {
        // The product is a 32-bit register, shifted arithmetically.
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(level(value) - d) * t);
        d = low_byte(d + (product >> 24));
      };
      mix(p[0], v.v[3]);
      mix(p[1], v.v[2]);
      mix(p[2], v.v[1]);
      add_to(v, xSteps);
    }
    add_to(rowValues, row_steps(g));
    add_to(xSteps, step_steps(g));
  }
  store(g, rowValues, xSteps, 0);
}

void shade_rect_24(const zxr::BlendTable& t, std::uint8_t* bits, std::ptrdiff_t stride, BinGradientRecord& g) {
  LONG rowA = g.a, stepA = g.stepA;
  for (LONG y = 0; y < g.height; ++y) {
    LONG a = rowA;
    std::uint8_t* p = row_at(bits, stride, y);
    for (LONG x = 0; x < g.width; ++x, p += 3) {
      // The mask drops the sign bits, so the row number stays within 0 to 255 even when a is
      // negative.
      const std::uint8_t* scale = t.row(static_cast<unsigned>(a >> 23) & 0xFF);
      p[0] = scale[p[0]];
      p[1] = scale[p[1]];
      p[2] = scale[p[2]];
      a = add(a, stepA);
    }
    rowA = add(rowA, g.rowStepA);
    stepA = add(stepA, g.rowStepOfStepA);
  }
  // The running x step is the kernel's own; the record keeps its first value.
  if (g.height > 0) {
    // A height of 0 makes a second call with the same record draw nothing.
    g.a = rowA;
    g.height = 0;
  }
}

}  // namespace binsrv
