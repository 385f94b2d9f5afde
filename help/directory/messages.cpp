/*
 * Holds the help texts in one table and hands them out cut to fixed buffer sizes. A message number
 * is mapped to the id of its title, and the id after it gives the text; a fatal code is mapped
 * straight to a single id. Unknown numbers and codes end at a general text, so callers need not
 * check them first.
 */
#include "directory/messages.h"

#include <array>
#include <utility>

namespace help {

namespace {

constexpr std::size_t kTitleBytes = 40;
constexpr std::size_t kTextBytes = 255;

struct StringEntry {
  int id;
  const char* text;
};

// A page's title and text must keep neighbouring ids, because MessageFor reads the title's id and
// the one after it. Ids 1 and 23 to 28 are fatal texts and have no title. The array size is
// spelled out and has to follow an added entry.
constexpr std::array<StringEntry, 31> kStrings = {{
    {1, "A fatal error occurred in the Help system.\rThe Help system is aborting. \r\rIf this problem continues, "
        "please run the setup program again,  check that it completes successfully.\r"},
    {2, "Non-Fatal Error"},
    {3, "An unclassified  non-fatal error occurred."},
    {4, "Non-Fatal Rendering Error"},
    {5, "An error occurred while attempting to create the metafile."},
    {6, "Non-Fatal Printing Error"},
    {7, "A printing error occurred."},
    {8, "Non-Fatal Printing Error"},
    {9, "The printing object is unavailable."},
    {10, "Non-Fatal Printing Error"},
    {11, "The printer driver does not support graphics. Aborting print job."},
    {12, "Non-Fatal File Error"},
    {13, "The home page was not located.  Please check the installation."},
    {14, "Non-Fatal File Error"},
    {15, "The index page was not located.  Please check the installation."},
    {16, "Non-Fatal File Error"},
    {17, "The file specified was not located.  Please check the installation."},
    {18, "Non-Fatal File Error"},
    {19, "A null filename was specified! Yikes!"},
    {21, "Confirmation Message"},
    {22, "The printing dialog was successfully  cancelled."},
    {23, "A fatal viewport error occured."},
    {24, "A fatal render error occured."},
    {25, "A fatal panel error occured. Please verify that the installation is correct.  The most likely causes "
         "for this error are a missing, corrupt, or mislocated panel file."},
    {26, "A fatal directory error occured."},
    {27, "A fatal user interface error occured."},
    {28, "A fatal error in the error reporting system occured."},
    {29, "Non-Fatal Error"},
    {30, "Unable to launch application."},
    {31, "Non-Fatal Error"},
    {32, "Unable to launch default viewer."},
}};

// The title's string id per message number; the text is the next id.
int TitleIdFor(std::int32_t number) {
  // Message 9 gives title 12 and so text 13, the one about the home page. Numbers not listed, such
  // as 2 to 4, get title 2 and text 3.
  switch (number) {
    case 1: return 4;
    case 5: return 21;
    case 6: return 6;
    case 7: return 8;
    case 8: return 10;
    case 9: return 12;
    case 10: return 14;
    case 11: return 16;
    case 12: return 18;
    case 13: return 29;
    case 14: return 31;
    default: return 2;
  }
}

// A loaded string, cut to its buffer as the string loader does (terminator included).
std::string Loaded(int id, std::size_t bytes) {
  // An id missing from the table gives an empty string, not a failure.
  std::string text = HelpString(id).value_or("");
  // One byte is kept for the terminator: a 40-byte title buffer leaves 39 characters, so a
  // 40-character title loses its last one.
  if (text.size() >= bytes) text.resize(bytes - 1);
  return text;
}

}  // namespace

std::optional<std::string> HelpString(int id) {
  for (const StringEntry& entry : kStrings) {
    if (entry.id == id) return entry.text;
  }
  return std::nullopt;
}

MessageText MessageFor(std::int32_t number) {
  const int title = TitleIdFor(number);
  return {Loaded(title, kTitleBytes), Loaded(title + 1, kTextBytes)};
}

std::string FatalTextFor(std::int32_t code) {
  // Code 1 gives id 23 and code 6 gives id 28; code 0 or 7 gives the general text, id 1.
  const int id = code >= 1 && code <= 6 ? 22 + code : 1;
  return Loaded(id, kTextBytes);
}

}  // namespace help
