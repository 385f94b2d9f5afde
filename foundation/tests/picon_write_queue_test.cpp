// The picons' write queue with a write step that records what it is handed: order, when a full
// queue is written, and which outcome a flush reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/picon_write_queue.h"

namespace norv::foundation {
namespace {

struct Entry {
  std::string name;
  int version = 0;
};

// The queue's i-th picon: "p0", "p1", ...
Entry Numbered(std::size_t i) {
  Entry entry{"p"};
  entry.name += std::to_string(i);
  return entry;
}

// For queues that never fill: being handed anything is a failure.
PiconStreamWrite NeverWritten(const Entry& entry) {
  ADD_FAILURE() << entry.name << " was written before its flush";
  return PiconStreamWrite::not_written;
}

TEST(PiconWriteQueue, AFullQueueIsWrittenOldestFirstBeforeTheNextPiconJoinsIt) {
  PiconWriteQueue<Entry> queue;
  std::vector<std::string> written;
  const auto write = [&written](const Entry& entry) {
    written.push_back(entry.name);
    return PiconStreamWrite::written;
  };
  for (std::size_t i = 0; i < kPiconWriteQueueLength; ++i) queue.Add(Numbered(i), write);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(queue.size(), kPiconWriteQueueLength);

  queue.Add({"last"}, write);
  ASSERT_EQ(written.size(), kPiconWriteQueueLength);
  EXPECT_EQ(written.front(), "p0");
  EXPECT_EQ(written.back(), "p15");
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.Flush(write), PiconStreamWrite::written);
  EXPECT_EQ(written.back(), "last");
  EXPECT_EQ(queue.size(), 0u);
}

TEST(PiconWriteQueue, AFlushReportsItsFirstFailureAndStillWritesTheRest) {
  struct Case {
    std::vector<PiconStreamWrite> outcomes;
    PiconStreamWrite reported;
  };
  using W = PiconStreamWrite;
  const Case cases[] = {
      {{}, W::written},
      {{W::written, W::written}, W::written},
      {{W::written, W::not_written, W::not_created}, W::not_written},
      {{W::not_created, W::not_written, W::written}, W::not_created},
  };
  for (const Case& c : cases) {
    PiconWriteQueue<Entry> queue;
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) queue.Add(Numbered(i), NeverWritten);
    std::size_t handed = 0;
    const W reported = queue.Flush([&](const Entry&) { return c.outcomes[handed++]; });
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(handed, c.outcomes.size());
  }
}

TEST(PiconWriteQueue, TheNewestQueuedPiconOfANameIsFoundAndTheQueueIsEmptyWhileWriting) {
  PiconWriteQueue<Entry> queue;
  queue.Add({"a", 1}, NeverWritten);
  queue.Add({"b", 1}, NeverWritten);
  queue.Add({"a", 2}, NeverWritten);
  const auto named_a = [](const Entry& entry) { return entry.name == "a"; };
  const Entry* found = queue.Newest(named_a);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->version, 2);
  EXPECT_EQ(queue.Newest([](const Entry& entry) { return entry.name == "c"; }), nullptr);

  // A write step that reads the cache back must not find the picon it is writing still queued.
  queue.Flush([&](const Entry&) {
    EXPECT_EQ(queue.Newest(named_a), nullptr);
    EXPECT_EQ(queue.size(), 0u);
    return PiconStreamWrite::written;
  });
}

}  // namespace
}  // namespace norv::foundation
