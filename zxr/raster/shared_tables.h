// The blend table shared by every live raster object of the module: made by the first
// construction, freed with the last destruction, rebuilt when a raster is made again.
#pragma once

#include "kernels/tables.h"

namespace zxr {

// The table with one more user, or null when it cannot be allocated (nothing changes then).
const BlendTable* acquire_blend_table();
// Drops one user; the last one frees the table.
void release_blend_table();
// Number of users (raster objects alive).
int blend_table_users();

}  // namespace zxr
