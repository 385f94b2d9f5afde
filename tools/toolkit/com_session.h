#pragma once
// COM started for a tool's run and ended with it.

#include "win/com.h"

namespace toolkit {

struct ComSession {
  bool started = SUCCEEDED(CoInitialize(nullptr));
  ComSession() = default;
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;
  ~ComSession() {
    if (started) CoUninitialize();
  }
};

}  // namespace toolkit
