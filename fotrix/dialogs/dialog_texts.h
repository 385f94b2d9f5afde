// What the control's dialogs share: texts of the resource library by id, the system's version
// record as the control's module read it, and numbers grouped in thousands.
#pragma once

#include <optional>
#include <string>

#include "resourcelib/resource_library.h"
#include "win/sysinfo.h"
#include "win/types.h"

namespace fotrix {

// Text `id` of the library; empty when there is no library or it lacks the text.
std::string LibraryText(ResourceLibrary* library, UINT id);
// Sets the window text of control `id` of `dialog` (0: the dialog's title) to text `text_id`
// when the library has it; the template's text stays otherwise.
void SetTextFromLibrary(ResourceLibrary* library, HWND dialog, int id, UINT text_id);

// The version record the dialogs go by: the system's, read once, unless a test has put another
// in its place (nullopt restores the system's).
OSVERSIONINFOA SystemVersion();
void OverrideSystemVersion(std::optional<OSVERSIONINFOA> version);

// "%ld" of `value` with a "," before every group of three digits counted from the right.
std::string GroupThousands(long value);

}  // namespace fotrix
