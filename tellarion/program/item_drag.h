// ItemDrag: one drag of an item across the main window, from the button-down that may start it
// to the drop. A bin file, a storyboard item or a file dragged in from outside is carried as
// this one record, which the program holds and the window procedures, the drop target and the
// storyboard's host reach through it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "program/app_parts.h"
#include "win/types.h"

struct WmxSprite;

namespace tellarion::app {

// The content kind of no dragged item.
inline constexpr int kNoDraggedKind = 9;

struct ItemDrag {
  // Flags the storyboard's threads read while the user-interface thread changes them.
  std::atomic<bool> button_down{false};  // a press that may become a drag
  std::atomic<bool> from_bin{false};
  std::atomic<bool> from_outside{false};  // started by the main window's drop target
  std::atomic<bool> from_storyboard{false};
  std::atomic<bool> started{false};  // the picture follows the mouse
  std::atomic<bool> mouse_captured{false};
  // The dragged file's path (a storyboard item's name) and content kind.
  std::string path;
  int kind = kNoDraggedKind;
  // The point of the last button-down, in the client area of the window that had it.
  POINT mouse_down{0, 0};
  // The dragged picture's size before its 1.2 scale: 96 x 72, a show's 64 x 48.
  std::int32_t picture_width = 96;
  std::int32_t picture_height = 72;
  // The dragged picture (bits owned by the drag; null before a drag starts) and its sprite in
  // the dragged-item window's display.
  ContentIconRecord picture{nullptr, 1, 0, 0, 0};
  WmxSprite* sprite = nullptr;

  // A file's kind and (unless unknown) its path; false for an empty path.
  bool SetFile(const char* file);
  // Forgets the dragged file once a drag from outside has ended.
  void ForgetOutsideFile();
};

}  // namespace tellarion::app
