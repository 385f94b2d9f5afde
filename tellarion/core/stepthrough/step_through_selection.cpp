/*
 * Accepts an effect only with a picture or colour on both sides and copies the three in show
 * order. The output list is emptied first, so a refusal leaves it empty.
 */
#include "stepthrough/step_through_selection.h"

#include <iterator>

namespace tellarion {

namespace {

bool IsPictureOrColour(const ShowObject& item) { return item.type == kContentPicture || item.type == kContentColour; }

}  // namespace

bool SelectStepThroughItems(const std::list<ShowObject>& show_items, int index, std::list<ShowObject>* items,
                            std::string* refusal) {
  items->clear();
  if (index <= 0) {
    *refusal = "Effect Step Through requires a picture to the left of the effect";
    return false;
  }
  auto effect = show_items.begin();
  for (int moved = 0; moved < index && effect != show_items.end(); ++moved) ++effect;
  if (effect == show_items.end()) {
    *refusal = "Index is beyond end of llObjects";
    return false;
  }
  // This may be end(), which the condition below tests before it looks at the item.
  auto after = std::next(effect);
  // index is at least 1 here, so there is an item to step back to.
  auto before = std::prev(effect);
  if (effect->type != kContentEffect || after == show_items.end() || !IsPictureOrColour(*after) ||
      !IsPictureOrColour(*before)) {
    *refusal = "Effect Step Through requires a DVE surrounded by pictures and/or colors";
    return false;
  }
  items->push_back(*before);
  items->push_back(*effect);
  items->push_back(*after);
  return true;
}

}  // namespace tellarion
