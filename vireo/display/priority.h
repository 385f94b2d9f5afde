#pragma once
// Process and thread priorities. The layer keeps them as bookkeeping: a real-time request is
// granted as the high class, so the engine's raised busy loops never freeze the machine.

#include <cstdint>

#include "win/errors.h"

namespace vireo {

// Class 0 changes only the calling thread's priority; any other class sets the process's class
// and the thread's priority. Failures return the system error.
HRESULT SetPriority(std::uint32_t priorityClass, int threadPriority);
HRESULT GetPriority(std::uint32_t& priorityClass, int& threadPriority);
// The highest class the process is granted (real time, high or normal, asked in that order),
// measured once and cached.
HRESULT HighestPriorityClass(std::uint32_t& priorityClass);
// Forgets the cached class. For tests only.
void ForgetHighestPriorityClassForTesting();

// A saved priority pair that one owner raises and restores.
class CPriority {
 public:
  CPriority() = default;
  CPriority(const CPriority&) = delete;
  CPriority& operator=(const CPriority&) = delete;
  virtual ~CPriority() = default;

  // Saves the current pair when not yet raised, then sets (class, priority).
  HRESULT Set(std::uint32_t priorityClass, int threadPriority);
  // Sets the saved pair again; a failure keeps the raised mark so a later Restore retries.
  HRESULT Restore();
  bool Raised() const { return raised_ != 0; }

 private:
  std::uint32_t savedClass_ = 0;
  int savedThreadPriority_ = 0;
  int raised_ = 0;
};

// The process-wide instance the fades use; restored when the engine unloads.
CPriority& ProcessPriority();

// Raises to (highest class, time critical) for a scope and restores what was there before.
class RaisedPriority {
 public:
  RaisedPriority();
  RaisedPriority(const RaisedPriority&) = delete;
  RaisedPriority& operator=(const RaisedPriority&) = delete;
  ~RaisedPriority();
  HRESULT Result() const { return result_; }

 private:
  CPriority priority_;
  HRESULT result_ = S_OK;
};

}  // namespace vireo
