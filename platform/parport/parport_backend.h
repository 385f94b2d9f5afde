// The printer ports of the machine behind `CreateFileA("LPTn")`, `_inp`/`_outp` and the BIOS
// data area. Backends: "ppdev" (the host's ports through Linux ppdev, /dev/parportN as LPT N+1),
// "none" (no ports at all) and "sim" (simulated ports with the snapshot camera on one of them;
// demand-only, NORV_PARPORT=sim[:KEY=VALUE,...]). Each is one record of the ordered backend table;
// NORV_PARPORT names one, and a named backend that cannot start is an error that names it.
// Without a name the walk takes ppdev when a /dev/parport node exists, else none.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "win/errors.h"
#include "win/types.h"

namespace norv::parport {

// Register offsets from a port's base.
inline constexpr unsigned kDataRegister = 0;
inline constexpr unsigned kStatusRegister = 1;
inline constexpr unsigned kControlRegister = 2;
inline constexpr unsigned kExtendedControlRegister = 0x402;

struct PortInfo {
  int number;   // the LPT number, 1 for LPT1
  WORD base;    // I/O address of its data register
};

// One open LPT handle's hold on its port: the port is the handle's alone until it is released
// (the destructor releases it).
class PortClaim {
 public:
  virtual ~PortClaim() = default;
  // Sends bytes to the port as a printer takes them (compatibility mode). Gives the Win32 error
  // (ERROR_SUCCESS when all went) and the count sent; stops early with ERROR_OPERATION_ABORTED
  // once `cancel` is set.
  virtual DWORD write_data(std::span<const BYTE> bytes, DWORD& written, const std::atomic<bool>& cancel) = 0;
};

class ParportBackend {
 public:
  virtual ~ParportBackend() = default;
  virtual const char* name() const = 0;
  // The enumerated ports by LPT number.
  virtual std::span<const PortInfo> ports() const = 0;
  // Takes the port for one handle: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such port) or
  // ERROR_ACCESS_DENIED (busy or forbidden).
  virtual DWORD claim(const PortInfo& port, std::unique_ptr<PortClaim>& claim) = 0;
  // A register of an enumerated port (offset as above).
  virtual BYTE read_register(const PortInfo& port, unsigned offset) = 0;
  virtual void write_register(const PortInfo& port, unsigned offset, BYTE value) = 0;
};

struct ParportBackendRecord {
  const char* name;
  const char* description;
  // Null when the backend cannot run here. `argument`: what follows "name:" in NORV_PARPORT.
  std::unique_ptr<ParportBackend> (*create)(const std::string& argument);
  bool demand_only;
};

// The table, in the order an unnamed choice tries it.
std::span<const ParportBackendRecord> parport_backends();
// The process's back-end, chosen from NORV_PARPORT on first use.
ParportBackend& backend();
// The enumerated port whose register block holds `address` (base .. base + 2, base + 0x402),
// with the register's offset; null for any other address.
const PortInfo* port_at(WORD address, unsigned& offset);
// The enumerated port with this LPT number, or null.
const PortInfo* port_numbered(int number);

std::unique_ptr<ParportBackend> create_ppdev_backend(const std::string& argument);
std::unique_ptr<ParportBackend> create_none_backend(const std::string& argument);
std::unique_ptr<ParportBackend> create_sim_backend(const std::string& argument);

}  // namespace norv::parport

namespace norv::parport {
// Stands `backend` in for the process's back-end (tests of the back-ends themselves).
void install_for_testing(std::unique_ptr<ParportBackend> backend);
}  // namespace norv::parport
