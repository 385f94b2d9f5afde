// What tests do to drivers: stand a driver of their own in for a service's module, so that
// "\\.\NAMEn" reaches it without a module or a registry key.
#pragma once

#include <string>

#include "norv/device_driver.h"

namespace norv::driver {

// `driver` serves the service `name` (case-insensitive) until it is taken back with null; it
// must outlive every handle opened on it.
void serve_for_testing(const std::string& name, Driver* driver);

}  // namespace norv::driver
