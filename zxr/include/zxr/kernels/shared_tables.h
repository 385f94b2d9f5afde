// The blend table shared by the live objects of a module that composite through it (the raster,
// the bitmap surface): made for the first, freed with the last, rebuilt when one is made again;
// one lock keeps creation and release on several threads apart. The cubic weights are made with
// the first table.
#pragma once

#include "zxr/kernels/tables.h"

namespace zxr {

// The table with one more user, or null when it cannot be allocated (nothing changes then).
const BlendTable* acquire_blend_table();
// Drops one user; the last one frees the table.
void release_blend_table();
// Number of users (objects alive that hold the table).
int blend_table_users();

}  // namespace zxr
