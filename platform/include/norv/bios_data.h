// The BIOS data area, which Windows 95 programs read at its physical address: the words at
// 0x408, 0x40A and 0x40C hold the register bases of LPT1 to LPT3 as the port back-end
// (NORV_PARPORT) enumerates them, 0 where there is no such port. Any other address of the
// area reads 0. Windows NT does not let a program read it: while the system answers as NT
// (GetVersionExA), every read gives -1.
#pragma once

#include "win/types.h"

namespace norv::bios {

int read_data_word(DWORD address);

}  // namespace norv::bios
