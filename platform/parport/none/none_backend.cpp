// NORV_PARPORT=none: a machine without printer ports. Every LPT name is missing and every port
// address reads 0xFF.
#include "parport/parport_backend.h"

namespace norv::parport {
namespace {

class NoneBackend final : public ParportBackend {
 public:
  const char* name() const override { return "none"; }
  std::span<const PortInfo> ports() const override { return {}; }
  DWORD claim(const PortInfo&, std::unique_ptr<PortClaim>&) override { return ERROR_FILE_NOT_FOUND; }
  BYTE read_register(const PortInfo&, unsigned) override { return 0xFF; }
  void write_register(const PortInfo&, unsigned, BYTE) override {}
};

}  // namespace

std::unique_ptr<ParportBackend> create_none_backend(const std::string&) { return std::make_unique<NoneBackend>(); }

}  // namespace norv::parport
