// FormatMessageA over the system's texts of the Win32 error codes that the suite's programs
// report (the system's own wording) and over the message tables of modules.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kernel/errors/message_table.h"

#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

constexpr DWORD kMessageNotFound = 317;  // ERROR_MR_MID_NOT_FOUND

struct SystemText {
  DWORD code;
  std::string_view text;
};

constexpr SystemText kTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {18, "There are no more files."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {259, "No more data is available."},
};

// The text of `message_id` in the module's message table (the process's program when null).
std::optional<std::string> module_text(LPCVOID source, DWORD message_id, DWORD* error) {
  auto module = static_cast<HMODULE>(const_cast<void*>(source));
  if (module == nullptr) module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(norv::platform::kMessageTableType));
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return std::nullopt;
  }
  auto text = norv::platform::find_message_text(
      std::span(static_cast<const std::uint8_t*>(bytes), SizeofResource(module, found)), message_id);
  if (!text) *error = kMessageNotFound;
  return text;
}

std::optional<std::string> system_text(DWORD message_id) {
  for (const SystemText& entry : kTexts)
    if (entry.code == message_id) return std::string(entry.text) + "\r\n";
  return std::nullopt;
}

// The text with its escapes and inserts replaced: %n a line break, %0 the end without one, %%
// and the like the character itself, %1..%99 the strings of an argument array (the only
// argument form served). False when an insert has no argument to take.
bool expand_inserts(std::string_view text, const DWORD_PTR* arguments, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 == text.size()) {
      out->push_back(text[i]);
      continue;
    }
    char next = text[++i];
    if (next == '0') return true;
    if (next == 'n') {
      *out += "\r\n";
    } else if (next == 'r') {
      out->push_back('\r');
    } else if (next == 't') {
      out->push_back('\t');
    } else if (next == 'b') {
      out->push_back(' ');
    } else if (next >= '1' && next <= '9') {
      std::size_t number = std::size_t(next - '0');
      if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') number = number * 10 + std::size_t(text[++i] - '0');
      // Only the string form: "!s!" after the number, or nothing.
      if (text.substr(i + 1).starts_with("!s!")) {
        i += 3;
      } else if (i + 1 < text.size() && text[i + 1] == '!') {
        return false;
      }
      const char* argument = arguments ? reinterpret_cast<const char*>(arguments[number - 1]) : nullptr;
      if (argument == nullptr) return false;
      *out += argument;
    } else {
      out->push_back(next);
    }
  }
  return true;
}

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD /*language_id*/, LPSTR buffer,
                     DWORD size, void* arguments) {
  const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
  if ((flags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE)) == 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error = kMessageNotFound;
  std::optional<std::string> found;
  if (flags & FORMAT_MESSAGE_FROM_HMODULE) found = module_text(source, message_id, &error);
  if (!found && (flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
    found = system_text(message_id);
    error = kMessageNotFound;
  }
  if (!found) {
    SetLastError(error);
    return 0;
  }
  std::string text = *found;
  if (!(flags & FORMAT_MESSAGE_IGNORE_INSERTS)) {
    const auto* argument_array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) ? static_cast<const DWORD_PTR*>(arguments) : nullptr;
    if (!expand_inserts(*found, argument_array, &text)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  const std::size_t length = text.size();
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` receives a LocalAlloc block of at least
  // `size` characters that the caller frees with LocalFree.
  char* target = buffer;
  if (allocate) {
    target = static_cast<char*>(LocalAlloc(LMEM_FIXED, std::max<std::size_t>(length + 1, size)));
    if (target == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
  } else if (length + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(target, text.c_str(), length + 1);
  if (allocate) *reinterpret_cast<char**>(buffer) = target;
  return static_cast<DWORD>(length);
}
