// Checking the storyboard selection for an effect step-through and building its three items.
#pragma once

#include <list>
#include <string>

#include "tellarion/show_object.h"

namespace tellarion {

// Copies the item before the effect at `index`, the effect and the item after it into `items`.
// False with the reason in `refusal` when the selection cannot be stepped through.
bool SelectStepThroughItems(const std::list<ShowObject>& show_items, int index, std::list<ShowObject>* items,
                            std::string* refusal);

}  // namespace tellarion
