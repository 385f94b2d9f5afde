// The extension code of an item (rvx/bin_item_class.h).
#pragma once

#include "rvx/bin_item_class.h"
