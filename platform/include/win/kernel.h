// KERNEL services: handles and the calling thread's last error. The areas of the kernel
// (files, synchronisation, threads, memory, modules) have headers of their own.
#pragma once

#include "win/errors.h"
#include "win/types.h"

BOOL CloseHandle(HANDLE handle);
