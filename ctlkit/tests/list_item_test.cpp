// List items: where Insert links a new item, what ItemAt and RemoveAt do with indices off the
// chain, the popup font items start with and the keys it is read from, and a long chain freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctlkit/look_config.h"
#include "lists/list_item.h"

namespace {

using ctlkit::ListItemChain;
using ctlkit::NorvListItem;

// Writes the whole chain as one string, so order, count and missing texts are checked in a single
// comparison. An item without text, such as a separator, shows as "-", and an empty chain gives
// "".
std::string Texts(const ListItemChain& head) {
  std::string texts;
  for (const NorvListItem* item = head.get(); item != nullptr; item = item->next.get())
    texts += item->text ? *item->text : std::string("-");
  return texts;
}

// Position -1 appends, so "abc" becomes the items a, b, c in that order. The string passed in ends
// with its statement, so the items must hold their own copies of the text.
ListItemChain Chain(const char* letters) {
  ListItemChain head;
  for (const char* c = letters; *c != '\0'; ++c) ctlkit::Insert(head, std::string(1, *c).c_str(), -1);
  return head;
}

TEST(ListItem, InsertPutsTheItemByItsPosition) {
  struct Case {
    long position;
    const char* expected;
  };
  const Case cases[] = {
      {0, "Xabc"}, {1, "aXbc"}, {2, "abXc"}, {3, "abcX"}, {4, "abcX"}, {-1, "abcX"}, {99, "abcX"},
  };
  // The position is the index the new item takes. In a chain of three, 3 is already the end, and
  // larger values and -1 append as well. Insert changes the chain, so each case starts from a
  // fresh one.
  for (const Case& c : cases) {
    ListItemChain head = Chain("abc");
    NorvListItem* item = ctlkit::Insert(head, "X", c.position);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Texts(head), c.expected) << "position " << c.position;
    EXPECT_EQ(item->checkable, 1);
    EXPECT_EQ(item->selected, 0);
    EXPECT_EQ(item->disabled, 0);
  }
  // With no items to walk past, position 5 still links the item, as the head.
  ListItemChain empty;
  ctlkit::Insert(empty, "X", 5);
  EXPECT_EQ(Texts(empty), "X");
}

TEST(ListItem, IndicesOffTheChainFindAndRemoveNothing) {
  ListItemChain head = Chain("abc");
  EXPECT_EQ(ctlkit::Count(head), 3);
  EXPECT_EQ(ctlkit::ItemAt(head, -1), nullptr);
  // Three items have the indices 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(ctlkit::ItemAt(head, 3), nullptr);
  EXPECT_EQ(*ctlkit::ItemAt(head, 2)->text, "c");
  ctlkit::RemoveAt(head, 3);
  ctlkit::RemoveAt(head, -1);
  EXPECT_EQ(Texts(head), "abc");
  ctlkit::RemoveAt(head, 1);
  EXPECT_EQ(Texts(head), "ac");
  // After "a" goes, "c" moves up to index 0, so the same call twice empties the chain: "ac", "c",
  // nothing.
  ctlkit::RemoveAt(head, 0);
  ctlkit::RemoveAt(head, 0);
  EXPECT_EQ(ctlkit::Count(head), 0);
  ctlkit::RemoveAt(head, 0);
  EXPECT_FALSE(head);
}

TEST(ListItem, ItemsRenderTheirTextInThePopupFont) {
  ListItemChain head;
  ctlkit::Insert(head, "Menu", -1);
  // A null text makes an item whose text has no value, which differs from an item with an empty
  // string.
  ctlkit::Insert(head, nullptr, -1);
  NorvListItem* text_item = ctlkit::ItemAt(head, 0);
  NorvListItem* separator = ctlkit::ItemAt(head, 1);
  ASSERT_TRUE(text_item->renderer);
  char buffer[16] = {};
  long length = 0;
  EXPECT_EQ(text_item->renderer->GetText(&length, buffer, sizeof buffer), S_OK);
  EXPECT_STREQ(buffer, "Menu");
  EXPECT_FALSE(separator->text.has_value());
  SIZE popup_size{}, larger{};
  text_item->renderer->GetSize(&popup_size);
  EXPECT_GT(popup_size.cx, 0);

  // A larger font set on every item measures wider, and the chain answers its success.
  EXPECT_EQ(ctlkit::SetFontAll(head, "Arial", 32, 1), S_OK);
  // The same renderer is measured before and after, so the growth can come only from the new font.
  text_item->renderer->GetSize(&larger);
  EXPECT_GT(larger.cx, popup_size.cx);
}

TEST(ListItem, ThePopupFontComesFromItsKeysWithDefaults) {
  const ctlkit::PopupItemFont defaults = ctlkit::ReadPopupItemFont(nullptr);
  EXPECT_EQ(defaults.face, "Arial");
  EXPECT_EQ(defaults.size, 16);
  EXPECT_EQ(defaults.style, 1);

  LookConfig config;
  // The style key is left out on purpose: each key falls back on its own, so style stays 1 beside
  // the face and size that were read.
  ASSERT_EQ(config.Parse("popup.font.name=Courier New\npopup.font.size=12\n"), S_OK);
  const ctlkit::PopupItemFont read = ctlkit::ReadPopupItemFont(&config);
  EXPECT_EQ(read.face, "Courier New");
  EXPECT_EQ(read.size, 12);
  EXPECT_EQ(read.style, 1);

  // Items made after the font is set measure in it.
  const ctlkit::PopupItemFont kept = ctlkit::CurrentPopupItemFont();
  SIZE normal{}, small{};
  ctlkit::NorvListItem::Create("Menu")->renderer->GetSize(&normal);
  ctlkit::SetPopupItemFont({"Arial", 8, 0});
  ctlkit::NorvListItem::Create("Menu")->renderer->GetSize(&small);
  // The popup font is shared by the whole process. It is put back before the check, so a failure
  // cannot leave the small font to later tests.
  ctlkit::SetPopupItemFont(kept);
  EXPECT_LT(small.cy, normal.cy);
}

// Each item owns the next one, so plain member destruction would nest one call per item and could
// exhaust the stack at 200000 items. A regression shows as a crash at the reset, not as a failed
// check.
TEST(ListItem, ALongChainIsFreedWithoutDeepRecursion) {
  ListItemChain head;
  NorvListItem* last = nullptr;
  for (int i = 0; i < 200000; ++i) {
    auto item = std::make_unique<NorvListItem>();
    // Taken before the move, which leaves `item` empty. Linking through the last item keeps each
    // step constant in time.
    NorvListItem* raw = item.get();
    if (last == nullptr) head = std::move(item);
    else last->next = std::move(item);
    last = raw;
  }
  head.reset();
  EXPECT_FALSE(head);
}

}  // namespace
