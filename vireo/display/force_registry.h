#pragma once
// The display-registry stash of Windows 95/98: before play, every display driver's refresh rate
// for 640 x 480 at 8 and 16 bits is forced to 60 Hz (and its default to "optimal"), with what
// was there kept beside it in the registry; afterwards everything is put back. On Windows NT
// both do nothing.

#include "win/errors.h"

namespace vireo {

inline constexpr const char* kDisplayClassKey = "System\\CurrentControlSet\\Services\\Class\\Display";

class CForceRegistry {
 public:
  CForceRegistry() = default;
  CForceRegistry(const CForceRegistry&) = delete;
  CForceRegistry& operator=(const CForceRegistry&) = delete;
  virtual ~CForceRegistry() = default;

  // The first failure stops and is returned.
  HRESULT Force();
  // Puts back what Force kept; ignores single failures and returns 0.
  HRESULT Restore();
};

}  // namespace vireo
