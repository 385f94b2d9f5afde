// COM runtime services.
#pragma once

#include "win/unknown.h"

// Task memory: the allocator that both sides of an interface share.
LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
void CoTaskMemFree(LPVOID block);
