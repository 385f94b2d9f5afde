// Texts and figures the control's dialogs share.
#include "dialogs/dialog_texts.h"

#include <mutex>

#include "win/user.h"

namespace fotrix {

namespace {

std::mutex version_lock;
std::optional<OSVERSIONINFOA> version_override;

}  // namespace

std::string LibraryText(ResourceLibrary* library, UINT id) {
  const char* text = library != nullptr ? library->LoadText(id) : nullptr;
  return text != nullptr ? text : "";
}

void SetTextFromLibrary(ResourceLibrary* library, HWND dialog, int id, UINT text_id) {
  // An empty text counts as a missing one, so the library can't blank a control.
  const std::string text = LibraryText(library, text_id);
  if (text.empty()) return;
  SetWindowTextA(id == 0 ? dialog : GetDlgItem(dialog, id), text.c_str());
}

OSVERSIONINFOA SystemVersion() {
  {
    // The lock covers only the replacement record, which is copied out while it is held; the
    // system call below runs without it.
    std::lock_guard guard(version_lock);
    if (version_override) return *version_override;
  }
  static const OSVERSIONINFOA system = [] {
    OSVERSIONINFOA info{};
    // `GetVersionExA` fails unless the size is filled in first.
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExA(&info);
    return info;
  }();
  return system;
}

void OverrideSystemVersion(std::optional<OSVERSIONINFOA> version) {
  std::lock_guard guard(version_lock);
  version_override = version;
}

std::string GroupThousands(long value) {
  const std::string digits = std::to_string(value);
  const std::size_t sign = (!digits.empty() && digits[0] == '-') ? 1 : 0;
  std::string grouped = digits.substr(0, sign);
  const std::size_t count = digits.size() - sign;
  for (std::size_t i = 0; i < count; ++i) {
    // 1234567 gets commas with 6 and 3 digits left, giving 1,234,567. The sign is kept out of the
    // count, or -123456 would become "-,123,456".
    if (i != 0 && (count - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[sign + i]);
  }
  return grouped;
}

}  // namespace fotrix
