// Debug output: OutputDebugStringA appends the text to "debug.log" in NORV_ROOT (each call one
// write, so lines of several threads and processes do not interleave).
#pragma once

#include "win/types.h"

void OutputDebugStringA(LPCSTR text);
