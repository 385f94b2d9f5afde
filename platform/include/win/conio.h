// Direct port I/O, as the C runtime of Windows 95 offered it to programs that drive printer
// ports themselves: the registers of every port that the port back-end (NORV_PARPORT)
// enumerates, data, status and control at base + 0, 1, 2 and the extended control register at
// base + 0x402. An address that belongs to no enumerated port reads 0xFF and takes nothing.
#pragma once

int _inp(unsigned short port);
// The register at `port` in the low byte and the one at `port` + 1 in the high byte.
unsigned short _inpw(unsigned short port);
// Returns the value written (its low byte).
int _outp(unsigned short port, int value);
