// Global, local, heap and virtual memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "win/memory.h"

namespace {

// Takes blocks through allocating, locking, resizing and freeing with the Win32 memory calls, and
// checks both their contents and the error codes left behind. The global test runs one script over
// four sets of flags, split by whether the handle is itself the block's address. The virtual tests
// check alignment, zeroing and that a commit inside a live region returns the address asked for.
// Last errors are read directly after the call that sets them, since a later call may overwrite
// them.
TEST(GlobalMemory, FixedAndMoveableBlocks) {
  struct Case {
    UINT flags;
    bool handle_is_address;
  };
  for (auto c : {Case{GMEM_FIXED, true}, Case{GPTR, true}, Case{GHND, false}, Case{GMEM_MOVEABLE, false}}) {
    HGLOBAL block = GlobalAlloc(c.flags, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 100u);
    auto* data = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data == block, c.handle_is_address) << c.flags;
    if (c.flags & GMEM_ZEROINIT) {
      for (int i = 0; i < 100; ++i) ASSERT_EQ(data[i], 0) << i;
    }
    EXPECT_EQ(GlobalHandle(data), block);
    std::memset(data, 7, 100);
    // Moveable blocks count their locks. The GlobalLock above makes the count 1, so the first
    // unlock brings it to 0 and the second finds nothing locked. Both return FALSE, and the last
    // error alone tells them apart.
    if (!c.handle_is_address) {
      EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
      EXPECT_FALSE(GlobalUnlock(block));
      EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
      EXPECT_FALSE(GlobalUnlock(block));
      EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    }
    // Byte 99, the last of the old 100, must keep its 7, and byte 3999 in the added part must be
    // zero. The block may move, so from here on `grown` replaces both `block` and `data`.
    HGLOBAL grown = GlobalReAlloc(block, 4000, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 4000u);
    auto* moved = static_cast<unsigned char*>(GlobalLock(grown));
    EXPECT_EQ(moved[99], 7);
    EXPECT_EQ(moved[3999], 0);
    GlobalUnlock(grown);
    EXPECT_EQ(GlobalFree(grown), nullptr);
    EXPECT_EQ(GlobalSize(grown), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  int not_a_block = 0;
  // GlobalFree returns null on success and the handle itself on failure, so an address that is no
  // block must come back unchanged.
  EXPECT_EQ(GlobalFree(&not_a_block), static_cast<HGLOBAL>(&not_a_block));
  EXPECT_EQ(GlobalLock(&not_a_block), nullptr);
  HLOCAL local = LocalAlloc(LPTR, 8);
  EXPECT_EQ(LocalSize(local), 8u);
  EXPECT_EQ(LocalFree(local), nullptr);
}

TEST(HeapMemory, AllocateZeroAndFree) {
  HANDLE heap = GetProcessHeap();
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[63], 0);
  EXPECT_GE(HeapSize(heap, 0, block), 64u);
  block = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[4095], 0);
  EXPECT_TRUE(HeapFree(heap, 0, block));
}

TEST(VirtualMemory, PageAlignedAndZeroed) {
  auto* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 10000, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % 4096, 0u);
  EXPECT_EQ(pages[9999], 0);
  pages[0] = 1;
  EXPECT_EQ(VirtualAlloc(pages + 4096, 4096, MEM_COMMIT, PAGE_READWRITE), pages + 4096);
  // MEM_RELEASE gives back a whole region and demands a size of 0. The 10000 is refused and the
  // pages stay, so the next call still has something to release.
  EXPECT_FALSE(VirtualFree(pages, 10000, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(VirtualFree(pages, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(pages, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

// A large block (a decoded picture's) is laid on large-page boundaries: zeroed, writable to its
// last byte, committed again inside, released whole, and its neighbours' address space given back.
TEST(VirtualMemory, LargeBlocksLieOnLargePagesAndBehaveAlike) {
  constexpr std::size_t kLarge = 18u << 20, kLargePage = 2u << 20;
  for (const DWORD type : {DWORD(MEM_COMMIT), DWORD(MEM_COMMIT | MEM_RESERVE)}) {
    auto* block = static_cast<unsigned char*>(VirtualAlloc(nullptr, kLarge + 100, type, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePage, 0u);
    // A step of 4093 is just under a 4096-byte page, so each full page is read at least once
    // without visiting all 18 MB.
    for (std::size_t i = 0; i < kLarge + 100; i += 4093) ASSERT_EQ(block[i], 0) << i;
    std::memset(block, 0x5A, kLarge + 100);
    EXPECT_EQ(block[kLarge + 99], 0x5A);
    EXPECT_EQ(VirtualAlloc(block + kLargePage, 4096, MEM_COMMIT, PAGE_READWRITE), block + kLargePage);
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(block, 0, MEM_RELEASE));
  }
  // A reservation alone is not offered large pages, but behaves the same.
  auto* reserved = static_cast<unsigned char*>(VirtualAlloc(nullptr, kLarge, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(reserved, nullptr);
  EXPECT_EQ(VirtualAlloc(reserved + kLargePage, 4096, MEM_COMMIT, PAGE_READWRITE), reserved + kLargePage);
  EXPECT_TRUE(VirtualFree(reserved, 0, MEM_RELEASE));
}

}  // namespace
