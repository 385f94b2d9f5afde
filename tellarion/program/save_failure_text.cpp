#include "program/save_failure_text.h"

#include "tellarion/show_object.h"

namespace tellarion::app {
namespace {

constexpr const char kNotSaved[] = "The show was not saved.\n\n";
constexpr std::size_t kNameShown = 40;

// A name too long to read in a message box is shown by its start.
std::string Shortened(const std::string& name) {
  return name.size() <= kNameShown ? name : name.substr(0, kNameShown) + "...";
}

}  // namespace

std::string NameTooLongText(const std::string& typed, const std::string& folder, std::size_t path_length) {
  return std::string(kNotSaved) + "The name \"" + Shortened(typed) + "\" (" + std::to_string(typed.size()) +
         " characters) is too long: in the folder " + folder + " it would make a path of " +
         std::to_string(path_length) + " characters, and a path holds at most " + std::to_string(kMaxFileText) +
         ".\nChoose a shorter name.";
}

}  // namespace tellarion::app
