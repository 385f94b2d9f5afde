// The layer's UTF-8 and UTF-16 converter is public (norv/utf16.h); this name stays for the
// layer's own files.
#pragma once

#include "norv/utf16.h"
