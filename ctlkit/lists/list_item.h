// NorvListItem: one row of the list box or the popup menu, in a singly linked chain. Each item
// keeps its full text and a text renderer in the popup font; owners lay its row out and may give
// the renderer a shortened copy of the text.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/text_renderer.h"
#include "win/types.h"

class LookConfig;

namespace ctlkit {

// The font every list item starts with, from the popup.font.* look keys.
struct PopupItemFont {
  std::string face = "Arial";  // popup.font.name
  long size = 16;              // popup.font.size
  long style = 1;              // popup.font.style
};

// The defaults overridden by each key the configuration holds.
PopupItemFont ReadPopupItemFont(const LookConfig* config);
// The process-wide font new items take; set when the popup classes start.
PopupItemFont CurrentPopupItemFont();
void SetPopupItemFont(PopupItemFont font);

struct NorvListItem {
  std::optional<std::string> text;    // none for a text-less row (a separator)
  RECT row{0, 0, 0, 0};               // in the owner's client coordinates, laid out by the owner
  long checkable = 1;
  long selected = 0;
  long disabled = 0;
  std::unique_ptr<NorvListItem> next;
  ComRef<INorvTextRenderer> renderer;  // none when it could not be made

  NorvListItem() = default;
  NorvListItem(const NorvListItem&) = delete;
  NorvListItem& operator=(const NorvListItem&) = delete;
  // Unlinks the chain behind the item one item at a time, so a long list cannot exhaust the stack.
  ~NorvListItem();

  // An item in the current popup font, its text rendered; null when it cannot be allocated.
  static std::unique_ptr<NorvListItem> Create(const char* text);
};

using ListItemChain = std::unique_ptr<NorvListItem>;

// The item at a 0-based index; null when the index is negative or at or past the end.
NorvListItem* ItemAt(const ListItemChain& head, long index);
long Count(const ListItemChain& head);
// Links an item in: position 0 first, n > 0 directly after item n - 1 when it exists, anything
// else last. Answers the linked item (null, the chain unchanged, when it cannot be made).
NorvListItem* Insert(ListItemChain& head, std::unique_ptr<NorvListItem> item, long position);
NorvListItem* Insert(ListItemChain& head, const char* text, long position);
// Unlinks and destroys the item at the index; an index with no item removes nothing.
void RemoveAt(ListItemChain& head, long index);
// Sets every item's font, the last item first; stops at the first failure and answers it.
HRESULT SetFontAll(const ListItemChain& head, const char* face, long size, long style);

}  // namespace ctlkit
