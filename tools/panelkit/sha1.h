#pragma once
// SHA-1 of a byte string, as 40 lowercase hexadecimal digits: the fingerprint the panel dump
// prints for pictures and window shapes, so that two dumps compare without the pixels.

#include <cstdint>
#include <span>
#include <string>

namespace panelkit {

std::string Sha1Hex(std::span<const std::uint8_t> bytes);

}  // namespace panelkit
