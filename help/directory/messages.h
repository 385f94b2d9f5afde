// The help library's texts: message pages (a title and a text per message number) and the
// fatal texts shown in the message box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace help {

// Message numbers of a page that could not be taken.
inline constexpr std::int32_t kMessageHomeMissing = 9;
inline constexpr std::int32_t kMessageIndexMissing = 10;
inline constexpr std::int32_t kMessageFileMissing = 11;
inline constexpr std::int32_t kMessageNoName = 12;
inline constexpr std::int32_t kMessageCannotLaunch = 13;
inline constexpr std::int32_t kMessageCannotView = 14;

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
