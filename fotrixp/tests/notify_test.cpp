// The queued sink: notifications raised on device threads reach the client's sink on the thread
// of the process's hidden window, complete and in order, through a pool of 1200 records; aborts
// drop and drain them. Threaded: also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "device_fixture.h"
#include "norv/clock.h"

namespace fotrixp::test {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// A device thread raising `count` LineProcessed notifications numbered 0.. with its own tag as
// the row pointer. A notification that found no free record within its wait is raised again:
// on the virtual clock time may move on while the client is still busy (a thread waiting for a
// critical section is polled), and what these tests look at is order and completeness.
struct Producer {
  IFotrixNotify* sink;
  BYTE* tag;
  int count;
  std::atomic<int> failures{0};  // anything but a wait for a record that ran out
  HANDLE thread = nullptr;

  void start() { thread = CreateThread(nullptr, 0, &Producer::run, this, 0, nullptr); }
  void join() {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  static DWORD run(LPVOID self) {
    auto* p = static_cast<Producer*>(self);
    for (int i = 0; i < p->count; ++i) {
      HRESULT hr;
      while ((hr = p->sink->LineProcessed(short(i), p->tag)) == E_OUTOFMEMORY) {
      }
      if (hr != S_OK) ++p->failures;
    }
    return 0;
  }
};

class FotrixNotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    script().reset();
    install_stub_services();
    ASSERT_TRUE(device_);
    ASSERT_EQ(device_->Advise(&sink_), S_OK);
    queued_ = device_->QueuedSinkReference();
    ASSERT_NE(queued_, nullptr);
  }
  void TearDown() override {
    if (queued_) queued_->Release();
    device_->Advise(nullptr);
    set_device_services_for_testing(nullptr);
  }

  // The line numbers heard per row tag, in arrival order.
  std::map<LONG_PTR, std::vector<int>> lines_by_tag() {
    std::map<LONG_PTR, std::vector<int>> out;
    for (const Heard& h : sink_.heard())
      if (h.name == "LineProcessed") out[h.second].push_back(int(h.first));
    return out;
  }

  DeviceHolder device_;
  RecordingSink sink_;
  IFotrixNotify* queued_ = nullptr;
};

TEST_F(FotrixNotifyTest, TwoProducersArriveCompleteAndInOrder) {
  BYTE tags[2];
  Producer a{queued_, &tags[0], 1000};
  Producer b{queued_, &tags[1], 1000};
  a.start();
  b.start();
  // More than the pool holds: the producers wait for records the client gives back.
  pump_until([&] { return sink_.count() == 2000; });
  a.join();
  b.join();
  EXPECT_EQ(a.failures.load(), 0);
  EXPECT_EQ(b.failures.load(), 0);
  std::vector<int> expected(1000);
  for (int i = 0; i < 1000; ++i) expected[std::size_t(i)] = i;
  auto lines = lines_by_tag();
  EXPECT_EQ(lines[LONG_PTR(&tags[0])], expected);
  EXPECT_EQ(lines[LONG_PTR(&tags[1])], expected);
  for (const Heard& h : sink_.heard()) ASSERT_EQ(h.thread, GetCurrentThreadId());
}

TEST_F(FotrixNotifyTest, WithTheClientBlockedTheRecordAfter1200WaitsFiveSecondsAndFails) {
  for (int i = 0; i < kNotifyRecordCount; ++i) ASSERT_EQ(queued_->ProgressChanged(1, short(i), 1200), S_OK) << i;
  const std::int64_t start = norv::clock::now_ns();
  EXPECT_EQ(queued_->ProgressChanged(1, 1200, 1200), E_OUTOFMEMORY);
  const std::int64_t waited_ms = (norv::clock::now_ns() - start) / 1000000;
  EXPECT_GE(waited_ms, 5000);
  EXPECT_LT(waited_ms, 5500);
  pump_waiting();
  const auto heard = sink_.heard();
  ASSERT_EQ(heard.size(), std::size_t(kNotifyRecordCount));
  for (int i = 0; i < kNotifyRecordCount; ++i) EXPECT_EQ(heard[std::size_t(i)].second, i * 0x10000 + 1200);
}

TEST_F(FotrixNotifyTest, AbortDrainsWhileProducersRun) {
  BYTE tags[2];
  Producer a{queued_, &tags[0], 3000};
  Producer b{queued_, &tags[1], 3000};
  a.start();
  b.start();
  pump_until([&] { return sink_.count() >= 500; });
  EXPECT_EQ(device_->Abort(), S_OK);
  // The client keeps taking what comes until the producers are done.
  pump_until([&] {
    return WaitForSingleObject(a.thread, 0) == WAIT_OBJECT_0 && WaitForSingleObject(b.thread, 0) == WAIT_OBJECT_0;
  });
  a.join();
  b.join();
  pump_waiting();
  EXPECT_EQ(a.failures.load() + b.failures.load(), 0);
  // Whatever was dropped, what arrived kept its order.
  for (const auto& [tag, lines] : lines_by_tag()) EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
  EXPECT_LE(sink_.count(), 6000u);

  // Every record is back in the pool: a blocked client can take 1200 again without a wait.
  sink_.clear();
  const std::int64_t start = norv::clock::now_ns();
  for (int i = 0; i < kNotifyRecordCount; ++i) ASSERT_EQ(queued_->FieldSnapped(), S_OK) << i;
  EXPECT_LT(norv::clock::now_ns() - start, std::int64_t(1000) * 1000000);
  pump_waiting();
  EXPECT_EQ(sink_.count(), std::size_t(kNotifyRecordCount));
}

TEST_F(FotrixNotifyTest, PendingRecordsGoBackAtAbortAndTheirMessagesFindNothing) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(queued_->FieldSnapped(), S_OK);
  ASSERT_EQ(device_->Abort(), S_OK);
  pump_waiting();
  EXPECT_EQ(sink_.count(), 0u);
  ASSERT_EQ(queued_->DataAvailable(), S_OK);
  pump_waiting();
  EXPECT_EQ(sink_.names(), std::vector<std::string>{"DataAvailable"});
}

TEST_F(FotrixNotifyTest, WhileAnAbortIsRequestedNothingReachesTheClient) {
  sink_.query_answer = 1;
  device_->RequestAbort();
  EXPECT_EQ(queued_->ReadyToSnap(), S_OK);
  EXPECT_EQ(queued_->Error(FTX_E_NOTREADY, -1), S_OK);
  EXPECT_EQ(queued_->QueryNotify(TRUE), 0);
  pump_waiting();
  EXPECT_EQ(sink_.count(), 0u);
  ASSERT_EQ(device_->Abort(), S_OK);
  EXPECT_EQ(queued_->QueryNotify(TRUE), 1) << "asked of the client at once";
  EXPECT_EQ(sink_.names(), std::vector<std::string>{"QueryNotify"});
}

TEST_F(FotrixNotifyTest, EveryNotificationArrivesWithItsArguments) {
  BYTE row[3];
  HGLOBAL dib = reinterpret_cast<HGLOBAL>(LONG_PTR(0x12345678abcdLL));
  IFotrixPreview* source = static_cast<IFotrixPreview*>(&*device_);
  const struct {
    std::function<HRESULT()> raise;
    Heard expected;
  } cases[] = {
      {[&] { return queued_->PictureAvailable(dib); }, {"PictureAvailable", LONG_PTR(dib), 0}},
      {[&] { return queued_->DataAvailable(); }, {"DataAvailable", 0, 0}},
      {[&] { return queued_->FieldSnapped(); }, {"FieldSnapped", 0, 0}},
      {[&] { return queued_->LineProcessed(300, row); }, {"LineProcessed", 300, LONG_PTR(row)}},
      {[&] { return queued_->ReadyToSnap(); }, {"ReadyToSnap", 0, 0}},
      {[&] { return queued_->PowerChanged(TRUE); }, {"PowerChanged", 1, 0}},
      {[&] { return queued_->VideoThruChanged(TRUE); }, {"VideoThruChanged", 1, 0}},
      {[&] { return queued_->PreviewAvailable(dib, source); },
       {"PreviewAvailable", LONG_PTR(dib), reinterpret_cast<LONG_PTR>(source)}},
      {[&] { return queued_->BatteryLowChanged(TRUE); }, {"BatteryLowChanged", 1, 0}},
      {[&] { return queued_->VideoHotChanged(FALSE); }, {"VideoHotChanged", 0, 0}},
      {[&] { return queued_->VideoAvailChanged(TRUE); }, {"VideoAvailChanged", 1, 0}},
      {[&] { return queued_->Error(FTX_E_PREVIEWFAILED, 200); }, {"Error", LONG_PTR(FTX_E_PREVIEWFAILED), 200}},
      {[&] { return queued_->ProgressChanged(2, 7, 9); }, {"ProgressChanged", 2, 7 * 0x10000 + 9}},
  };
  for (const auto& c : cases) ASSERT_EQ(c.raise(), S_OK) << c.expected.name;
  pump_waiting();
  const auto heard = sink_.heard();
  ASSERT_EQ(heard.size(), std::size(cases));
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].name, cases[i].expected.name);
    EXPECT_EQ(heard[i].first, cases[i].expected.first) << heard[i].name;
    EXPECT_EQ(heard[i].second, cases[i].expected.second) << heard[i].name;
  }
}

TEST_F(FotrixNotifyTest, OneWindowServesEveryDeviceOfTheProcess) {
  DeviceHolder second;
  ASSERT_TRUE(second);
  RecordingSink other;
  ASSERT_EQ(second->Advise(&other), S_OK);
  IFotrixNotify* other_queued = second->QueuedSinkReference();
  EXPECT_EQ(FindWindowA("ftxNfyWnd", "nfy"), NotifyWindow());
  ASSERT_EQ(queued_->PowerChanged(TRUE), S_OK);
  ASSERT_EQ(other_queued->BatteryLowChanged(TRUE), S_OK);
  pump_waiting();
  EXPECT_EQ(sink_.names(), std::vector<std::string>{"PowerChanged"});
  EXPECT_EQ(other.names(), std::vector<std::string>{"BatteryLowChanged"});
  other_queued->Release();
  second->Advise(nullptr);
  EXPECT_EQ(other.references(), 0);
}

}  // namespace
}  // namespace fotrixp::test
