/*
 * Drives the camera by changing masked bits of one 16-bit word and writing the register whose half
 * changed, so the word has to stay in step with the port. Field bytes are clocked out on data bit
 * 6 and come back in two halves on the status lines. select_base loads the word from the registers
 * and has to run before the lines are used at a new base.
 */
#include "transport/port_lines.h"

#include <algorithm>

#include "win/conio.h"

namespace fotrixp {
namespace {

constexpr unsigned kData = 0, kStatus = 1, kControl = 2;
constexpr WORD kControlBits = 0x001F;
constexpr BYTE kDataBit3 = 0x08;

}  // namespace

BYTE PortLines::read_register(unsigned offset) const {
  BYTE value = 0;
  for (int i = 0; i < std::max<int>(1, repeat_count); ++i) value = BYTE(_inp(WORD(base_ + offset)));
  return value;
}

void PortLines::write_register(unsigned offset, BYTE value) const {
  for (int i = 0; i < std::max<int>(1, repeat_count); ++i) _outp(WORD(base_ + offset), value);
}

void PortLines::SetLines(WORD value, WORD mask) {
  const WORD old = line_word_;
  // From 0x4002, value 0x8000 with mask 0xC000 gives 0x8002: the data byte is written, the control
  // byte is not.
  WORD word = WORD(((old & ~mask) | (value & mask)) & 0xFF1F);
  if ((word ^ old) & 0xFF00) {
    if (!(mask & 0x0800)) {
      const bool bit3 = (read_register(kData) & kDataBit3) != 0;
      word = WORD((word & ~0x0800) | (bit3 ? 0x0800 : 0));
    }
    write_register(kData, BYTE(word >> 8));
  }
  line_word_ = word;
  if ((old ^ value) & mask & kControlBits) write_register(kControl, BYTE(word & kControlBits));
}

void PortLines::refresh_data_bit3() {
  const bool bit3 = (read_register(kData) & kDataBit3) != 0;
  line_word_ = WORD((line_word_ & ~0x0800) | (bit3 ? 0x0800 : 0));
}

bool PortLines::detect() {
  SetLines(0x4000, 0xD000);
  const BYTE a = read_status();
  SetLines(0x1000, 0x1000);
  const BYTE b = read_status();
  // Status bits 7 and 5 must change places when line word bit 12 rises, so a port that reads one
  // constant value fails.
  return (a & 0xA0) == 0x80 && (b & 0xA0) == 0x20;
}

void PortLines::select_base(WORD base) {
  if (base != base_) {
    repeat_count = -1;
    calibrated = false;
  }
  base_ = base;
  line_word_ = WORD((read_register(kData) << 8) | (read_register(kControl) & 0x0F));
  const WORD saved = line_word_;
  if (line_word_ & 0x0008) SetLines(0, 0x0008);
  if (detect()) {
    power_state = 2;
  } else {
    // On failure the probed lines go back and power_state is left alone, which is why SwitchPower
    // sets it to 1 before calling.
    SetLines(saved, 0xD008);
  }
}

void PortLines::read_data(BYTE* dest, std::size_t count) {
  bytes_remaining -= std::int32_t(count);
  const BYTE high = BYTE((line_word_ >> 8) | 0x40);
  const BYTE low = BYTE((line_word_ >> 8) & ~0x40);
  const WORD data_port = base_;
  if (!dest) {
    for (std::size_t i = 0; i < count; ++i) {
      write_register(kData, high);
      write_register(kData, low);
    }
  } else if (repeat_count == 0) {
    // One 16-bit read per half: the data register in the low byte, the status in the high.
    for (std::size_t i = 0; i < count; ++i) {
      _outp(data_port, high);
      const BYTE first = BYTE(_inpw(data_port) >> 8);
      _outp(data_port, low);
      const BYTE second = BYTE(_inpw(data_port) >> 8);
      // The first half gives bits 7, 5, 4 and 3. In the second, the signed shift brings status bit
      // 7 to bit 6, and bits 5, 4 and 3 to 2, 1 and 0. Halves 0xA8 and 0x98 give 0xA8 | 0x43 =
      // 0xEB. Status bit 6 is used from neither.
      dest[i] = BYTE((first & 0xB8) | ((std::int8_t(second) >> 3) & 0x47));
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      write_register(kData, high);
      const BYTE first = read_register(kStatus);
      write_register(kData, low);
      const BYTE second = read_register(kStatus);
      dest[i] = BYTE((first & 0xB8) | ((std::int8_t(second) >> 3) & 0x47));
    }
  }
  // The data register ends low on bit 6, as the last half left it.
  line_word_ = WORD((line_word_ & 0x00FF) | (low << 8));
  field_status |= WORD(read_status() & 0x40);
}

void PortLines::restart_readout() {
  const WORD saved_status = field_status;
  SetLines(0x8000, 0x8000);
  bytes_remaining = kFieldBytes;
  skip(100);
  SetLines(0, 0x8000);
  SetLines(0x4000, 0x4000);
  SetLines(0, 0x4000);
  SetLines(0x8000, 0x8000);
  // The skip above may have set bit 6 in the field status and has lowered the byte count, so both
  // are put right.
  field_status = saved_status;
  bytes_remaining = kFieldBytes;
}

void PortLines::set_termination(bool on) {
  SetLines(on ? 0x0100 : 0, 0x0100);
  PortDeadline settle;
  settle.set(0.1);
  settle.wait();
}

void PortLines::update_line_length() {
  const std::int16_t full = (line_word_ & 0x2000) ? 1134 : 1135;
  switch (line_mode_) {
    // Whole division gives 567 for both 1134 and 1135.
    case 1: line_length_ = std::int16_t(full / 2); break;
    case 3: line_length_ = 192; break;
    default: line_length_ = full; break;
  }
}

void PortLines::set_short_line(bool on) {
  SetLines(on ? 0x2000 : 0, 0x2000);
  update_line_length();
}

void PortLines::set_line_mode(int mode) {
  SetLines(mode != 0 ? 0x0200 : 0, 0x0200);
  line_mode_ = mode;
  update_line_length();
}

void PortLines::set_auto_feed_line(bool on) {
  SetLines(0, 0x8000);
  SetLines(0, 0x0002);
  // Turning the line on wipes the field status, lost-field bit included; turning it off adds bit 0
  // and keeps the rest.
  if (on) {
    SetLines(0x0002, 0x0002);
    field_status = 0;
  } else {
    field_status |= 1;
  }
}

}  // namespace fotrixp
