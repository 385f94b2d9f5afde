// A progress sink for the tests: counts what it is told and answers `answer` from the update
// numbered `stopAt` on (S_OK before), so that a test can stop a load, a save or a conversion.
#pragma once

#include "pixvert/image.h"

namespace pixvert::test {

class StoppingProgress final : public IFotrixProgress {
 public:
  explicit StoppingProgress(int stopAt = 1, HRESULT answer = S_FALSE) : stopAt_(stopAt), answer_(answer) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT BeginProgress() override {
    ++begun;
    return S_OK;
  }
  HRESULT EndProgress() override {
    ++ended;
    return S_OK;
  }
  HRESULT SetProgressState(LONG) override { return S_OK; }
  HRESULT UpdateProgress(ProgressInfo* info) override {
    last = *info;
    return ++updates >= stopAt_ ? answer_ : S_OK;
  }
  // The sink as a save's third argument carries it.
  DWORD_PTR as_argument() { return reinterpret_cast<DWORD_PTR>(static_cast<IFotrixProgress*>(this)); }

  ProgressInfo last{};
  int updates = 0, begun = 0, ended = 0;

 private:
  int stopAt_;
  HRESULT answer_;
};

}  // namespace pixvert::test
