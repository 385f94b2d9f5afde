#include "program/save_failure_text.h"

#include <cstring>

#include "norv/utf8_text.h"
#include "tellarion/show_object.h"
#include "win/errors.h"

namespace tellarion::app {
namespace {

constexpr const char kNotSaved[] = "The show was not saved.\n\n";
constexpr std::size_t kNameShown = 40;

// The folder part of a path, with its closing separator.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name too long to read in a message box is shown by its start, of whole characters: a letter
// cut in half would show as a wrong one.
std::string Shortened(const std::string& name) {
  return name.size() <= kNameShown ? name : std::string(norv::platform::cut_to_whole_chars(name, kNameShown)) + "...";
}

// Whether every character of the text is one byte, so that its length in bytes is its length
// in characters.
bool OneBytePerCharacter(const std::string& text) { return norv::platform::char_count(text) == text.size(); }

// A path's length and its limit are counted in bytes; a letter beyond ASCII takes more than one,
// so a path of such letters is spoken of in bytes, where "characters" would be untrue.
std::string PathLimitText(bool in_bytes) {
  return in_bytes ? std::to_string(kMaxFileText) + " bytes (a letter such as \xC3\xA9 or \xC3\x9F takes two)"
                  : std::to_string(kMaxFileText) + " characters";
}

}  // namespace

char FirstCharacterNoNameHolds(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c) != nullptr) return c;
  return '\0';
}

std::string NameTooLongText(const std::string& typed, const std::string& folder, std::size_t path_length) {
  const bool in_bytes = !OneBytePerCharacter(typed) || !OneBytePerCharacter(folder);
  const std::string limit = in_bytes ? PathLimitText(true) : std::to_string(kMaxFileText);
  return std::string(kNotSaved) + "The name \"" + Shortened(typed) + "\" (" +
         std::to_string(norv::platform::char_count(typed)) + " characters) is too long: in the folder " + folder +
         " it would make a path of " + std::to_string(path_length) + (in_bytes ? " bytes" : " characters") +
         ", and a path holds at most " + limit + ".\nChoose a shorter name.";
}

std::string ShowNotSavedText(const std::string& path, DWORD error, bool file_read_only) {
  const std::string folder = FolderOf(path);
  const std::string head = std::string(kNotSaved) + path + "\n\n";
  if (const char c = FirstCharacterNoNameHolds(NameOf(path)); c != '\0' || error == ERROR_INVALID_NAME) {
    const std::string which =
        c == '\0' ? std::string("a character") : static_cast<unsigned char>(c) < 32 ? "a control character" : std::string("the character ") + c;
    return head + "The name holds " + which +
           " that a file name cannot hold.\nChoose a name without \\ / : * ? \" < > |.";
  }
  if (path.size() > kMaxFileText || error == ERROR_FILENAME_EXCED_RANGE)
    return head + "The path is too long: a path holds at most " + PathLimitText(!OneBytePerCharacter(path)) +
           ".\nChoose a shorter name or a folder nearer the root.";
  if (file_read_only)
    return head + "The file is read-only.\nSave the show under another name, or make the file writable first.";
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return head + "The folder " + folder + " is read-only: nothing can be saved in it.\nSave the show in another folder.";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return head + "The disk is full: there is no room for the show in " + folder +
             ".\nMake room on the disk, or save the show on another one.";
    case ERROR_PATH_NOT_FOUND:
      return head + "The folder " + folder + " does not exist.\nSave the show in a folder that exists.";
    case ERROR_SUCCESS:
      // The show refused to write itself (a container show, a field that would break its line).
      return head + "The show cannot be written as this file.";
    default:
      return head + "The system reported error " + std::to_string(error) + ".";
  }
}

}  // namespace tellarion::app
