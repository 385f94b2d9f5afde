// The help library's texts: message pages (a title and a text per message number) and the
// fatal texts shown in the message box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace help {

// A text of the library's string table by its id; string 20 does not exist.
std::optional<std::string> HelpString(int id);

struct MessageText {
  std::string title;  // at most 39 bytes
  std::string text;   // at most 254 bytes
};

// The message page for a message number (1 and 5 to 14; any other the unclassified one).
MessageText MessageFor(std::int32_t number);
// The fatal text for a fatal code 1 to 6; any other code gives the general text.
std::string FatalTextFor(std::int32_t code);

}  // namespace help
