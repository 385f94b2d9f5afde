/*
 * Checks an in-memory stream for how its buffer grows, who owns that buffer, when it can be opened
 * and how it treats positions outside the data. Each test makes its own stream, but all streams
 * share one static capacity hint, which sizes new buffers and moves when a stream closes. The
 * growth tests work out a buffer's capacity from that hint after Close. Data is written between
 * Open and Close, and GetBuffer hands it out only after Close.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixvert/core/streams/memory_stream.h"

namespace {

using pixvert::ComPtr;
using pixvert::MemoryStream;

ComPtr<IPixvertMemoryStream> new_memory_stream() {
  HRESULT hr = S_OK;
  auto* object = MemoryStream::CreateObject(nullptr, &hr);
  ComPtr<IPixvertMemoryStream> stream;
  EXPECT_EQ(object->NonDelegatingQueryInterface(IID_IPixvertMemoryStream, stream.put_void()), S_OK);
  return stream;
}

class MemoryStreamTest : public testing::Test {
 protected:
  // The hint is static and outlives each stream, so without this reset the expected capacities
  // would depend on which tests ran before.
  void SetUp() override { MemoryStream::set_capacity_hint(10240); }
};

TEST_F(MemoryStreamTest, CapacityHintFollowsClosedBuffers) {
  auto first = new_memory_stream();
  ASSERT_EQ(first->Open("label", pixvert::kAccessWrite), S_OK);
  std::vector<BYTE> data(30000, 7);
  DWORD count = static_cast<DWORD>(data.size());
  ASSERT_EQ(first->Write(data.data(), &count), S_OK);  // 10,240 -> 20,480 -> 60,000
  ASSERT_EQ(first->Close(), S_OK);
  // Close averages the old hint with the closing buffer's capacity: 5120 + 30000 = 35120.
  EXPECT_EQ(MemoryStream::capacity_hint(), 10240 / 2 + 60000 / 2);

  MemoryStream::set_capacity_hint(10240);
  auto second = new_memory_stream();
  ASSERT_EQ(second->SetGrowBy(40960), S_OK);
  ASSERT_EQ(second->Open("label", pixvert::kAccessWrite), S_OK);
  ASSERT_EQ(second->Close(), S_OK);
  // 5120 + 40960 / 2 = 25600, so the grow-by amount set before Open already sized the buffer, with
  // nothing written.
  EXPECT_EQ(MemoryStream::capacity_hint(), 25600);
}

TEST_F(MemoryStreamTest, GrowsWhenAWriteWouldFillTheBuffer) {
  struct Case {
    DWORD bytes;
    LONG hintAfterClose;  // reveals the capacity: hint/2 + capacity/2
  } cases[] = {{10239, 10240}, {10240, 5120 + 10240}, {25000, 5120 + 25000}};
  // 10239 bytes leave one byte free and the capacity stays 10240. 10240 bytes would fill it, so it
  // doubles to 20480. 25000 bytes do not fit in 20480 either, so it becomes twice the needed size,
  // 50000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The previous pass's Close moved the hint, so each case has to start again from 10240.
    MemoryStream::set_capacity_hint(10240);
    auto stream = new_memory_stream();
    ASSERT_EQ(stream->Open("label", pixvert::kAccessWrite), S_OK);
    std::vector<BYTE> data(c.bytes, 1);
    DWORD count = c.bytes;
    ASSERT_EQ(stream->Write(data.data(), &count), S_OK);
    EXPECT_EQ(count, c.bytes);
    stream->Close();
    EXPECT_EQ(MemoryStream::capacity_hint(), c.hintAfterClose);
  }
}

TEST_F(MemoryStreamTest, CallersBufferNeverGrowsAndIsNeverFreed) {
  auto stream = new_memory_stream();
  // A stack array, so any attempt by the stream to free or reallocate it would be an error.
  BYTE buffer[10] = {};
  // The third argument, the bytes already in use, may not exceed the capacity in the second.
  EXPECT_EQ(stream->SetBuffer(buffer, 10, 11), E_INVALIDARG);
  EXPECT_EQ(stream->SetBuffer(buffer, 0, 0), E_INVALIDARG);
  ASSERT_EQ(stream->SetBuffer(buffer, 10, 0), S_OK);
  ASSERT_EQ(stream->Open("label", pixvert::kAccessWrite), S_OK);
  EXPECT_EQ(stream->SetBuffer(buffer, 10, 0), E_FAIL);  // open
  for (BYTE i = 0; i < 9; ++i) ASSERT_EQ(stream->WriteByte(i), S_OK);
  EXPECT_EQ(stream->WriteByte(9), E_FAIL);  // would reach the capacity
  DWORD count = 2;
  EXPECT_EQ(stream->Write("ab", &count), E_FAIL);
  // A refused write reports zero bytes through the count and stores no part of the data.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(buffer[8], 8);
  stream->Close();

  // A private copy: the caller may change its buffer afterwards.
  ASSERT_EQ(stream->SetBuffer(nullptr, 0, 0), S_OK);
  buffer[0] = 99;
  void* data = nullptr;
  LONG size = 0;
  ASSERT_EQ(stream->GetBuffer(&data, &size), S_OK);
  EXPECT_NE(data, buffer);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(static_cast<BYTE*>(data)[0], 0);
  EXPECT_EQ(stream->SetBuffer(nullptr, 0, 0), E_INVALIDARG);  // already its own
}

TEST_F(MemoryStreamTest, BufferIsHandedOutOnlyWhileClosed) {
  auto stream = new_memory_stream();
  void* data = nullptr;
  LONG size = 0;
  EXPECT_EQ(stream->GetBuffer(&data, &size), E_FAIL);  // no buffer
  // The null pointer is reported even though there is no buffer yet, so arguments are checked
  // first.
  EXPECT_EQ(stream->GetBuffer(nullptr, &size), E_INVALIDARG);
  ASSERT_EQ(stream->Open("label", pixvert::kAccessWrite), S_OK);
  ASSERT_EQ(stream->WriteLong(0x11223344), S_OK);
  EXPECT_EQ(stream->GetBuffer(&data, &size), E_FAIL);
  stream->Close();
  ASSERT_EQ(stream->GetBuffer(&data, &size), S_OK);
  EXPECT_EQ(size, 4);
  // The long is stored low byte first.
  EXPECT_EQ(std::memcmp(data, "\x44\x33\x22\x11", 4), 0);
  // Reopened for reading, the data reads back from the start.
  ASSERT_EQ(stream->Open("label", pixvert::kAccessRead), S_OK);
  DWORD value = 0;
  ASSERT_EQ(stream->ReadLong(&value), S_OK);
  EXPECT_EQ(value, 0x11223344u);
}

TEST_F(MemoryStreamTest, OpenRefusals) {
  auto stream = new_memory_stream();
  EXPECT_EQ(stream->Open(nullptr, pixvert::kAccessWrite), E_INVALIDARG);
  EXPECT_EQ(stream->Open("label", pixvert::kAccessRead), E_FAIL);  // nothing to read
  // IsClosed answers S_OK while the stream is open and E_FAIL while it is not, so this shows that
  // the refused Open left it closed.
  EXPECT_EQ(stream->IsClosed(), E_FAIL);
  EXPECT_EQ(stream->Open("label", 0x20000000), E_FAIL);
  EXPECT_EQ(stream->IsClosed(), E_FAIL);
  ASSERT_EQ(stream->Open("label", pixvert::kAccessReadWrite), S_OK);
  EXPECT_EQ(stream->IsClosed(), S_OK);
}

TEST_F(MemoryStreamTest, ReadsAndWritesStayInsideTheBufferWhereverSeekPutsThePosition) {
  auto stream = new_memory_stream();
  ASSERT_EQ(stream->Open("label", pixvert::kAccessReadWrite), S_OK);
  ASSERT_EQ(stream->WriteLong(1), S_OK);
  // Seek accepts any offset; the bounds are enforced by the read or write that follows.
  ASSERT_EQ(stream->Seek(-8, pixvert::kSeekFromStart), S_OK);  // position 0xFFFFFFF8
  BYTE byte = 0;
  EXPECT_EQ(stream->ReadByte(&byte), E_FAIL);
  ASSERT_EQ(stream->Seek(-1, pixvert::kSeekFromStart), S_OK);
  // From 0xFFFFFFFF, two bytes would end at 1 in 32-bit arithmetic, which looks inside the buffer,
  // so the end must be checked without wrapping.
  EXPECT_EQ(stream->WriteWord(2), E_FAIL);  // passes the 32-bit range
  LONG size = 0;
  stream->GetSize(&size);
  EXPECT_EQ(size, 4);

  // Writing past the end leaves a zeroed gap.
  ASSERT_EQ(stream->Seek(8, pixvert::kSeekFromStart), S_OK);
  ASSERT_EQ(stream->WriteByte(0xAA), S_OK);
  ASSERT_EQ(stream->Seek(4, pixvert::kSeekFromStart), S_OK);
  // Starts nonzero so that the zero checked below can only come from the four gap bytes, 4 to 7.
  DWORD gap = 1;
  ASSERT_EQ(stream->ReadLong(&gap), S_OK);
  EXPECT_EQ(gap, 0u);
}

}  // namespace
