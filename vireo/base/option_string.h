#pragma once
// The option string clients tune the engine with: "/ver=1.001 /lds=\"x\" FXPRIORITYCLASS = 2".
// Each option has a long name and a short one beginning with "/"; names are compared in upper
// case, values keep their case.

#include "win/errors.h"

namespace vireo {

// Opens the logs, creates the engine state when none exists, and reads the options into it.
// 0 when every option was read (also for a null string); 0xE8100038 for an unknown option,
// 0xE8100039 for a missing or bad value. Options read before a failing one stay set.
HRESULT CommandLine(const char* options);

// What two options hand on to other parts of the engine the moment they are read.
struct OptionHooks {
  void (*printStatus)() = nullptr;       // PRINTSTATUS: the system memory report
  void (*setWaitMode)(int) = nullptr;    // FORCEWAITMODE: the field-wait helpers' mode
};
void SetOptionHooks(const OptionHooks& hooks);

}  // namespace vireo
