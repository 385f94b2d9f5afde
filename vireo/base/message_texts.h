#pragma once
// Message texts of result codes: the engine's own table, the tables other parts of the library
// add, and the system's texts for system codes.

#include <cstdint>
#include <span>
#include <string>

#include "win/errors.h"

namespace vireo {

struct MessageText {
  std::uint32_t code;
  const char* text;
};

// Adds a table of texts (kept by reference; the table must live for the process). A code is
// looked up in the tables in the order they were added, after the engine's own.
void AddMessageTexts(std::span<const MessageText> table);

// The text of a code (at most 255 characters, cut at its first line break), or empty.
std::string MessageTextOf(HRESULT code);

}  // namespace vireo
