/*
 * Reads, sets and restores the pair of process class and thread priority, and finds the highest
 * class by trying. CPriority remembers one pair, and RaisedPriority ties that to a scope. The
 * thread half acts on the calling thread, so a pair must be restored on the thread that raised it.
 */
#include "display/priority.h"

#include <atomic>

#include "base/diagnostics.h"
#include "win/process.h"
#include "win/thread.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";

std::atomic<std::uint32_t> g_highestClass{0};

HRESULT LastError() {
  const DWORD error = GetLastError();
  // HRESULT_FROM_WIN32(0) is S_OK, so without E_FAIL a failed call that left no error code would
  // look like success.
  return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT SetPriority(std::uint32_t priorityClass, int threadPriority) {
  if (priorityClass != 0 && !SetPriorityClass(GetCurrentProcess(), priorityClass))
    return Report(LastError(), kModule, __LINE__);
  if (!SetThreadPriority(GetCurrentThread(), threadPriority)) return Report(LastError(), kModule, __LINE__);
  return S_OK;
}

HRESULT GetPriority(std::uint32_t& priorityClass, int& threadPriority) {
  priorityClass = GetPriorityClass(GetCurrentProcess());
  if (priorityClass == 0) return Report(LastError(), kModule, __LINE__);
  threadPriority = GetThreadPriority(GetCurrentThread());
  if (threadPriority == THREAD_PRIORITY_ERROR_RETURN) return Report(LastError(), kModule, __LINE__);
  return S_OK;
}

HRESULT HighestPriorityClass(std::uint32_t& priorityClass) {
  if (std::uint32_t known = g_highestClass.load(); known != 0) {
    priorityClass = known;
    return S_OK;
  }
  std::uint32_t savedClass = 0;
  int savedThread = 0;
  if (HRESULT hr = GetPriority(savedClass, savedThread); FAILED(hr)) return hr;
  if (HRESULT hr = SetPriority(savedClass, THREAD_PRIORITY_TIME_CRITICAL); FAILED(hr)) return hr;
  // A class counts as granted only when the process reads it back: the layer (like Windows
  // without the privilege) answers a real-time request with the high class.
  std::uint32_t granted = 0;
  for (std::uint32_t candidate : {REALTIME_PRIORITY_CLASS, HIGH_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS}) {
    if (SetPriorityClass(GetCurrentProcess(), candidate) && GetPriorityClass(GetCurrentProcess()) == candidate) {
      granted = candidate;
      break;
    }
  }
  // The error is read before the old pair is put back, since those calls may overwrite it.
  const HRESULT failure = granted == 0 ? LastError() : S_OK;
  SetPriority(savedClass, savedThread);
  if (granted == 0) return Report(failure, kModule, __LINE__);
  // Only a success is cached; after a failure the value stays 0 and the next call tries again.
  g_highestClass.store(granted);
  priorityClass = granted;
  return S_OK;
}

void ForgetHighestPriorityClassForTesting() { g_highestClass.store(0); }

HRESULT CPriority::Set(std::uint32_t priorityClass, int threadPriority) {
  // A second Set while raised keeps the pair saved first: after normal, Set(high) and Set(real
  // time), Restore goes back to normal.
  if (!raised_) {
    if (HRESULT hr = GetPriority(savedClass_, savedThreadPriority_); FAILED(hr)) return hr;
  }
  if (HRESULT hr = SetPriority(priorityClass, threadPriority); FAILED(hr)) return hr;
  raised_ = 1;
  return S_OK;
}

HRESULT CPriority::Restore() {
  if (!raised_) return S_OK;
  if (HRESULT hr = SetPriority(savedClass_, savedThreadPriority_); FAILED(hr)) return hr;
  raised_ = 0;
  return S_OK;
}

CPriority& ProcessPriority() {
  static CPriority priority;
  return priority;
}

RaisedPriority::RaisedPriority() {
  std::uint32_t highest = 0;
  // The probe puts the caller's pair back before it returns, so the Set that follows saves that
  // pair and not a probing one.
  result_ = HighestPriorityClass(highest);
  if (SUCCEEDED(result_)) result_ = priority_.Set(highest, THREAD_PRIORITY_TIME_CRITICAL);
}

// Does nothing when the constructor failed, because the raised mark was then never set.
RaisedPriority::~RaisedPriority() { priority_.Restore(); }

}  // namespace vireo
