// Plays the records of a checked metafile into a device context.
#pragma once

#include "gdi/metafile_format.h"
#include "win/types.h"

namespace gdi::metafile {

// The DC's state is the same afterwards as before; objects the records created are deleted.
bool play(HDC dc, const Loaded& metafile);

}  // namespace gdi::metafile
