// The handle tables of loaded metafiles of both kinds, shared by the loading calls and the
// recorders that hand out new metafiles.
#pragma once

#include "gdi/emf_format.h"
#include "gdi/metafile_common.h"
#include "gdi/metafile_format.h"

namespace gdi::metafile {
Handles<HMETAFILE, Loaded>& handles();
}

namespace gdi::emf {
metafile::Handles<HENHMETAFILE, Loaded>& handles();
}
