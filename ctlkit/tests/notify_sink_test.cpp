// The base event sink: the interfaces it answers (and the null result for the rest), every event
// answering "not handled" until a derived sink takes it over, the end through the derived
// destructor at the last release, and references counted from two threads at once.
#include <gtest/gtest.h>

#include <thread>

#include "ctlkit/notify_sink.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using ctlkit::NorvNotifySink;

// Takes over one event and says when it ends.
class ClickSink final : public NorvNotifySink {
 public:
  explicit ClickSink(int* ended) : ended_(ended) {}
  HRESULT OnClick(INorvControl*) override {
    ++clicks;
    return S_OK;
  }
  int clicks = 0;

 private:
  ~ClickSink() override { ++*ended_; }
  int* ended_;
};

struct Answer {
  const char* name;
  IID iid;
  HRESULT result;
};

TEST(NotifySink, AnswersItsOwnInterfacesAndNothingElse) {
  int ended = 0;
  auto* sink = new ClickSink(&ended);
  const Answer answers[] = {
      {"IUnknown", IID_IUnknown, S_OK},
      {"INorvNotify", IID_INorvNotify, S_OK},
      {"INorvNotify2", IID_INorvNotify2, S_OK},
      {"INorvControl", IID_INorvControl, E_NOINTERFACE},
      {"INorvPanel", IID_INorvPanel, E_NOINTERFACE},
      {"IDataObject", IID_IDataObject, E_NOINTERFACE},
  };
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.name);
    void* found = reinterpret_cast<void*>(sink);  // anything but null, to see it cleared
    ASSERT_EQ(sink->QueryInterface(answer.iid, &found), answer.result);
    if (answer.result == S_OK) {
      EXPECT_EQ(found, static_cast<INorvNotify2*>(sink));
      EXPECT_EQ(sink->Release(), 1u) << "the answer carried one reference";
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
  EXPECT_EQ(sink->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(sink->Release(), 0u);
  EXPECT_EQ(ended, 1) << "the last release ends the sink through the derived destructor";
}

TEST(NotifySink, EveryEventIsNotHandledUntilTakenOver) {
  int ended = 0;
  auto* sink = new ClickSink(&ended);
  INorvNotify2* events = sink;
  INorvControl* const control = nullptr;
  EXPECT_EQ(events->OnDown(control), E_NOTIMPL);
  EXPECT_EQ(events->OnTrack(control), E_NOTIMPL);
  EXPECT_EQ(events->OnRelease(control), E_NOTIMPL);
  EXPECT_EQ(events->OnPress(control), E_NOTIMPL);
  EXPECT_EQ(events->OnRightClick(control), E_NOTIMPL);
  EXPECT_EQ(events->OnRightPress(control), E_NOTIMPL);
  EXPECT_EQ(events->OnHover(control, MK_LBUTTON, MAKELPARAM(3, 4)), E_NOTIMPL);
  EXPECT_EQ(events->OnDropFiles(control, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(events->OnReleaseUnchanged(control), E_NOTIMPL);
  EXPECT_EQ(events->OnClick(control), S_OK);
  EXPECT_EQ(sink->clicks, 1);
  events->Release();
  EXPECT_EQ(ended, 1);
}

TEST(NotifySinkThreads, ReferencesFromTwoThreadsEndItOnce) {
  int ended = 0;
  auto* sink = new ClickSink(&ended);
  constexpr int kRounds = 20000;
  auto churn = [sink] {
    for (int round = 0; round < kRounds; ++round) {
      sink->AddRef();
      sink->Release();
    }
  };
  std::thread other(churn);
  churn();
  other.join();
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(sink->Release(), 0u);
  EXPECT_EQ(ended, 1);
}

}  // namespace
