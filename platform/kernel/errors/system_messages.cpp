// FormatMessageA over the system's texts of the Win32 error codes that the suite's programs
// report. The texts are the system's own wording.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/message.h"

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

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD message_id, DWORD /*language_id*/, LPSTR buffer,
                     DWORD size, void* /*arguments*/) {
  const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const SystemText& entry : kTexts) {
    if (entry.code != message_id) continue;
    const std::size_t length = entry.text.size() + 2;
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
    std::memcpy(target, entry.text.data(), entry.text.size());
    std::memcpy(target + entry.text.size(), "\r\n", 3);
    if (allocate) *reinterpret_cast<char**>(buffer) = target;
    return static_cast<DWORD>(length);
  }
  SetLastError(kMessageNotFound);
  return 0;
}
