// The picon loading queue: newest first, 1024 entries at most, out-of-view entries making room
// for a new request when it is full, and a request dropped while every entry is in view.
#include <gtest/gtest.h>

#include <vector>

#include "browser/picon_queue.h"

namespace binsrv {
namespace {

struct Entry {
  int id = 0;
  bool inView = true;
  bool queued = false;
};

PiconQueue<Entry> make_queue() {
  return PiconQueue<Entry>({[](const Entry* e) { return e->inView; }, [](const Entry* e) { return e->queued; },
                            [](Entry* e, bool queued) { e->queued = queued; }});
}

TEST(PiconQueue, NewestFirstWithoutDuplicates) {
  auto queue = make_queue();
  std::vector<Entry> entries(3);
  for (int i = 0; i < 3; ++i) {
    entries[std::size_t(i)].id = i;
    ASSERT_TRUE(queue.Push(&entries[std::size_t(i)]));
  }
  EXPECT_TRUE(queue.Push(&entries[0]));
  EXPECT_EQ(queue.Size(), 3u);
  EXPECT_EQ(queue.TakeNewest()->id, 2);
  EXPECT_FALSE(entries[2].queued);
  queue.Clear();
  EXPECT_EQ(queue.TakeNewest(), nullptr);
  EXPECT_FALSE(entries[0].queued);
}

TEST(PiconQueue, TwoThousandVisibleItems) {
  auto queue = make_queue();
  std::vector<Entry> entries(2000);
  int accepted = 0;
  for (Entry& entry : entries) accepted += queue.Push(&entry);
  // All in view: the queue holds 1024 and drops the rest.
  EXPECT_EQ(accepted, 1024);
  EXPECT_EQ(queue.Size(), 1024u);
  EXPECT_FALSE(entries[1500].queued);
  // Scrolled away: the next request makes room by dropping every out-of-view entry.
  for (int i = 0; i < 1000; ++i) entries[std::size_t(i)].inView = false;
  EXPECT_TRUE(queue.Push(&entries[1500]));
  EXPECT_EQ(queue.Size(), 25u);
  EXPECT_FALSE(entries[0].queued);
  EXPECT_TRUE(entries[1010].queued);
}

}  // namespace
}  // namespace binsrv
