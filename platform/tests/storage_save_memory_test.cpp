// What saving a compound file sets aside: in proportion to the file, so that a program saving
// small files (a panel, a set-up) does not take and release a megabyte on each save.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "storage_support.h"

using namespace storage_test;

namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

}  // namespace

// Every allocation of this test program passes here, so that the largest one made while a save
// is watched can be told.
void* operator new(std::size_t size) {
  if (watching.load()) {
    std::size_t seen = largest.load();
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

std::u16string stream_name(std::size_t index) {
  const std::string number = "s" + std::to_string(index);
  return std::u16string(number.begin(), number.end());
}

TEST(CompoundFileSave, SetsAsideMemoryInProportionToTheFile) {
  struct Case {
    std::size_t streams;
    std::size_t streamBytes;
    std::size_t mostAllocated;
  };
  // A file of a few KiB, and one of many small streams whose tables and mini stream go through
  // the writer's buffer in several pieces.
  const Case cases[] = {{3, 100, 64 * 1024}, {3000, 700, 4 * 1024 * 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.streams);
    TestFile file = test_file("save.cfb");
    std::vector<std::vector<std::uint8_t>> written;
    {
      ComRef<IStorage> root;
      ASSERT_EQ(create_file(file, &root), S_OK);
      for (std::size_t i = 0; i < c.streams; ++i) {
        written.push_back(pattern(c.streamBytes, std::uint32_t(i)));
        ASSERT_EQ(write_stream(root.get(), stream_name(i), written.back()), S_OK);
      }
      largest = 0;
      watching = true;
      const HRESULT saved = root->Commit(STGC_DEFAULT);
      watching = false;
      ASSERT_EQ(saved, S_OK);
      EXPECT_LE(largest.load(), c.mostAllocated);
    }
    ComRef<IStorage> root;
    ASSERT_EQ(open_file(file, &root), S_OK);
    for (std::size_t i = 0; i < c.streams; i += 997) {
      std::vector<std::uint8_t> back;
      ASSERT_EQ(read_stream(root.get(), stream_name(i), &back), S_OK);
      EXPECT_EQ(back, written[i]);
    }
  }
}

}  // namespace
