// The list items' chain operations and their popup font.
#include "lists/list_item.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "ctlkit/look_config.h"

namespace ctlkit {

namespace {

// Builds list items and edits the chain that owns them. Each link is a unique_ptr, so the code
// works on the slot holding an item, which makes the head and a later link the same case. New
// items copy the shared font under this lock; the lock does not cover the chains themselves.
std::mutex g_font_lock;
PopupItemFont g_font;

ComRef<INorvTextRenderer> MakeRenderer() {
  ComRef<INorvTextRenderer> renderer;
  HRESULT made = S_OK;
  ComUtilsObject* object = NorvTextRenderer::CreateObject(nullptr, &made);
  if (object == nullptr) return renderer;
  // Until the query succeeds the object is held by no reference, so on failure it is deleted
  // directly and the caller gets an empty one.
  if (FAILED(made) || FAILED(object->NonDelegatingQueryInterface(IID_INorvTextRenderer, renderer.put_void()))) {
    renderer.reset();
    delete object;
  }
  return renderer;
}

}  // namespace

PopupItemFont ReadPopupItemFont(const LookConfig* config) {
  PopupItemFont font;
  if (config == nullptr) return font;
  // The face is kept to 99 characters; size and style read in 16 bits.
  if (const char* value = config->Find("popup.font.name")) font.face = std::string(value).substr(0, 99);
  // Text that is not a number reads as 0, and a value beyond 16 bits wraps: 70000 becomes 4464.
  if (const char* value = config->Find("popup.font.size")) font.size = std::int16_t(std::atol(value));
  if (const char* value = config->Find("popup.font.style")) font.style = std::int16_t(std::atol(value));
  return font;
}

// Answers a copy, so the caller can use the font after the lock is released.
PopupItemFont CurrentPopupItemFont() {
  std::lock_guard lock(g_font_lock);
  return g_font;
}

void SetPopupItemFont(PopupItemFont font) {
  std::lock_guard lock(g_font_lock);
  g_font = std::move(font);
}

NorvListItem::~NorvListItem() {
  // Each pass moves the next link out before the old item dies, so that item's own destructor
  // finds an empty link and does not recurse.
  std::unique_ptr<NorvListItem> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

std::unique_ptr<NorvListItem> NorvListItem::Create(const char* text) {
  std::unique_ptr<NorvListItem> item(new (std::nothrow) NorvListItem);
  if (!item) return item;
  if (text != nullptr) item->text = text;
  item->renderer = MakeRenderer();
  if (item->renderer) {
    // The font has to be set before the text is rendered. An item without a renderer is still
    // returned, and callers must test for that.
    const PopupItemFont font = CurrentPopupItemFont();
    item->renderer->SetFont(font.face.c_str(), font.size, font.style);
    if (text != nullptr) {
      item->renderer->SetText(text);
      item->renderer->Render();
    }
  }
  return item;
}

NorvListItem* ItemAt(const ListItemChain& head, long index) {
  if (index < 0) return nullptr;
  NorvListItem* item = head.get();
  for (; item != nullptr && index > 0; --index) item = item->next.get();
  return item;
}

long Count(const ListItemChain& head) {
  long count = 0;
  for (const NorvListItem* item = head.get(); item != nullptr; item = item->next.get()) ++count;
  return count;
}

NorvListItem* Insert(ListItemChain& head, std::unique_ptr<NorvListItem> item, long position) {
  if (!item) return nullptr;
  NorvListItem* linked = item.get();
  // With A, B, C and position 2, the slot is B's link, so the new item lands between B and C. A
  // position past the end turns into -1 and walks to the last, empty link.
  ListItemChain* slot = &head;
  if (position > 0) {
    if (NorvListItem* before = ItemAt(head, position - 1)) slot = &before->next;
    else position = -1;
  }
  if (position < 0)
    while (*slot) slot = &(*slot)->next;
  // The tail moves into the new item first; overwriting the slot before that would destroy every
  // item behind it.
  item->next = std::move(*slot);
  *slot = std::move(item);
  return linked;
}

NorvListItem* Insert(ListItemChain& head, const char* text, long position) {
  return Insert(head, NorvListItem::Create(text), position);
}

void RemoveAt(ListItemChain& head, long index) {
  if (index < 0) return;
  ListItemChain* slot = &head;
  for (; *slot && index > 0; --index) slot = &(*slot)->next;
  if (!*slot) return;
  // The item leaves its slot before its successor moves in, so it is destroyed at the end of the
  // function with an empty link and the tail survives.
  ListItemChain removed = std::move(*slot);
  *slot = std::move(removed->next);
}

HRESULT SetFontAll(const ListItemChain& head, const char* face, long size, long style) {
  // The links only run forward, so the pointers are gathered first to go backwards. After a
  // failure the items behind the failing one keep the new font and those before it the old.
  std::vector<NorvListItem*> items;
  for (NorvListItem* item = head.get(); item != nullptr; item = item->next.get()) items.push_back(item);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!(*it)->renderer) continue;
    const HRESULT hr = (*it)->renderer->SetFont(face, size, style);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace ctlkit
