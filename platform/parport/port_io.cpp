// Direct port I/O and the BIOS data area's port table, over the port back-end.
#include "norv/bios_data.h"
#include "parport/parport_backend.h"
#include "win/conio.h"
#include "win/sysinfo.h"

using namespace norv::parport;

int _inp(unsigned short address) {
  unsigned offset = 0;
  const PortInfo* port = port_at(address, offset);
  return port ? backend().read_register(*port, offset) : 0xFF;
}

// Two byte reads, low address in the low byte: at a port's base, the data register is the low half
// and status the high half. With no port there, the result is 0xFFFF.
unsigned short _inpw(unsigned short address) {
  return static_cast<unsigned short>(_inp(address) | (_inp(static_cast<unsigned short>(address + 1)) << 8));
}

int _outp(unsigned short address, int value) {
  unsigned offset = 0;
  if (const PortInfo* port = port_at(address, offset)) backend().write_register(*port, offset, BYTE(value));
  return value & 0xFF;
}

namespace norv::bios {

// Gives -1 on NT or when the version query fails, and 0 for an absent port or another address.
// 0x40A gives (2 / 2) + 1, so LPT2.
int read_data_word(DWORD address) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExA(&version) || version.dwPlatformId == VER_PLATFORM_WIN32_NT) return -1;
  if (address != 0x408 && address != 0x40A && address != 0x40C) return 0;
  const PortInfo* port = port_numbered(int(address - 0x408) / 2 + 1);
  return port ? port->base : 0;
}

}  // namespace norv::bios
