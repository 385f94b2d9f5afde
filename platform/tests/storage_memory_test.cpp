// Streams over global memory blocks: CreateStreamOnHGlobal and GetHGlobalFromStream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "norv/test_support.h"
#include "storage/com_ref.h"
#include "win/memory.h"
#include "win/storage.h"

using norv::platform::storage::ComRef;

namespace {

// Takes the length from the caller, because a global block may be larger than what was asked for
// and the contents may include zero bytes.
std::string block_text(HGLOBAL block, std::size_t size) {
  auto* data = static_cast<const char*>(GlobalLock(block));
  std::string text(data, size);
  GlobalUnlock(block);
  return text;
}

std::uint64_t stream_size(IStream* stream) {
  // STATFLAG_NONAME leaves the name out, so there is no string to free afterwards.
  STATSTG stat{};
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  return stat.cbSize.QuadPart;
}

TEST(MemoryStream, GrowsItsOwnBlockAndHandsItOut) {
  ComRef<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
  EXPECT_EQ(stream_size(stream.get()), 0u);
  ULONG n = 0;
  ASSERT_EQ(stream->Write("hello", 5, &n), S_OK);
  EXPECT_EQ(n, 5u);
  // Writing past the end leaves zeros in the gap.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = 3}, STREAM_SEEK_CUR, nullptr), S_OK);
  // The position was 5 after "hello" and moved on by 3, so this byte lands at offset 8 and the
  // size becomes 9.
  ASSERT_EQ(stream->Write("!", 1, &n), S_OK);
  EXPECT_EQ(stream_size(stream.get()), 9u);
  HGLOBAL block = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream.get(), &block), S_OK);
  ASSERT_NE(block, nullptr);
  // Only a lower bound, since the block may have spare room beyond the stream's size.
  EXPECT_GE(GlobalSize(block), 9u);
  // The explicit length is needed because the text contains zeros, at which a plain C string would
  // end.
  EXPECT_EQ(block_text(block, 9), std::string("hello\0\0\0!", 9));

  // Reads are short at the end; negative positions are refused.
  char buffer[16];
  // Two before the end of 9 bytes is position 7, so a request for 16 bytes returns 2. The next
  // read, at the end, still succeeds but returns 0 bytes.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = -2}, STREAM_SEEK_END, nullptr), S_OK);
  ASSERT_EQ(stream->Read(buffer, sizeof buffer, &n), S_OK);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(stream->Read(buffer, sizeof buffer, &n), S_OK);
  EXPECT_EQ(n, 0u);
  // Ten before the end of 9 bytes would be position -1.
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = -10}, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);

  // SetSize cuts and extends with zeros.
  ASSERT_EQ(stream->SetSize(ULARGE_INTEGER{.QuadPart = 2}), S_OK);
  // Growing again after the cut must give zeros, not the "ll" that stood there before.
  ASSERT_EQ(stream->SetSize(ULARGE_INTEGER{.QuadPart = 4}), S_OK);
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Read(buffer, sizeof buffer, &n), S_OK);
  EXPECT_EQ(std::string(buffer, n), std::string("he\0\0", 4));
}

TEST(MemoryStream, StartsWithTheContentsOfAGivenBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  ASSERT_NE(block, nullptr);
  // A movable block is a handle and not an address, so it has to be locked before its bytes can be
  // reached.
  std::memcpy(GlobalLock(block), "abcde", 5);
  GlobalUnlock(block);
  {
    ComRef<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, stream.put()), S_OK);
    EXPECT_EQ(stream_size(stream.get()), 5u);
    char buffer[8];
    ULONG n = 0;
    ASSERT_EQ(stream->Read(buffer, sizeof buffer, &n), S_OK);
    EXPECT_EQ(std::string(buffer, n), "abcde");
    // Growing may move the block: the stream hands out the current handle.
    std::string tail(100000, 'z');
    // The read above stopped at position 5, so the tail follows the original bytes and the total
    // is 100005.
    ASSERT_EQ(stream->Write(tail.data(), static_cast<ULONG>(tail.size()), &n), S_OK);
    // Replaces the caller's handle, as the one passed in may no longer be valid after the growth.
    // The checks and the GlobalFree below need the current one.
    ASSERT_EQ(GetHGlobalFromStream(stream.get(), &block), S_OK);
  }
  // Without fDeleteOnRelease the block outlives the stream and belongs to the caller.
  EXPECT_GE(GlobalSize(block), 100005u);
  EXPECT_EQ(block_text(block, 7), "abcdezz");
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(MemoryStream, ClonesShareTheBytesNotThePosition) {
  ComRef<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
  ULONG n = 0;
  ASSERT_EQ(stream->Write("0123456789", 10, &n), S_OK);
  ComRef<IStream> clone;
  ASSERT_EQ(stream->Clone(clone.put()), S_OK);
  ULARGE_INTEGER position{};
  // A seek by 0 from the current position only reports it. The clone starts where the original
  // stood, at 10.
  ASSERT_EQ(clone->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 10u);
  ASSERT_EQ(clone->Write("ab", 2, &n), S_OK);
  // The size is asked of the original although the clone did the writing, which shows that the
  // bytes are shared.
  EXPECT_EQ(stream_size(stream.get()), 12u);
  // CopyTo from one to the other, and the original stays usable after the clone is gone.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_SET, nullptr), S_OK);
  ComRef<IStream> copy;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, copy.put()), S_OK);
  ULARGE_INTEGER read{};
  ULARGE_INTEGER written{};
  // Asks for more than there is: the copy stops at the end, and both counts report the 12 bytes
  // moved.
  ASSERT_EQ(stream->CopyTo(copy.get(), ULARGE_INTEGER{.QuadPart = 100}, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 12u);
  EXPECT_EQ(written.QuadPart, 12u);
  clone = {};
  HGLOBAL block = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(copy.get(), &block), S_OK);
  EXPECT_EQ(block_text(block, 12), "0123456789ab");
}

TEST(MemoryStream, OnlyItsOwnStreamsGiveABlock) {
  // Starts as a value that is not null, so the check below proves that the failed call cleared it.
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(GetHGlobalFromStream(nullptr, &block), E_INVALIDARG);
  EXPECT_EQ(block, nullptr);
  // A stream of a compound file is no memory stream.
  std::string path = (norv::test::fresh_dir("memory") / "file.cfb").string();
  // Widens the path one char at a time, which gives the right name for an ASCII path.
  std::u16string name(path.begin(), path.end());
  ComRef<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()), S_OK);
  ComRef<IStream> stream;
  ASSERT_EQ(root->CreateStream(u"s", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put()), S_OK);
  EXPECT_EQ(GetHGlobalFromStream(stream.get(), &block), E_INVALIDARG);
  // A null place for the result is refused with an error code.
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

}  // namespace
