// What the show core asks of the playback engine's container reader. A show playback binds
// it to the loaded engine (GetRJVinfo, LoadRJVstream); until then a show has no engine and
// container files classify as unknown and read as failures.
#pragma once

#include <string>

#include "win/guid.h"
#include "win/types.h"

namespace tellarion {

class ShowEngine {
 public:
  // The root class identifier of an RJV container (GetRJVinfo asked for the class).
  virtual HRESULT GetContainerClass(const char* file, GUID* root_class) = 0;
  // The bytes of a stream of the container's root storage (LoadRJVstream).
  virtual HRESULT LoadContainerStream(const char* file, const char* stream, std::string* bytes) = 0;

 protected:
  ~ShowEngine() = default;
};

// The engine's analysis of one play depth, as the reports read it.
struct ModeSummary {
  std::uint32_t failure_flags = 0;  // why the depth cannot be used at all
  std::uint32_t flags = 0;          // 0x2 free of emulation, 0x4 fast enough
  int bits_per_pixel = 8;
  double refresh_rate = 60.0;
  int refresh_type = 2;
  int ranking = 0;  // 0 not usable, 1 the best-ranked mode
  bool in_use = false;
};

}  // namespace tellarion
