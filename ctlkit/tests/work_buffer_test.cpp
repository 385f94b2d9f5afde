// Work buffers: ids from 500, reuse of the first record only, validity, and a panel face kept
// in a buffer and copied back. One test: the list is process-wide.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "look_pictures.h"

using look_test::Canvas24;
using look_test::Engine;

namespace {

TEST(WorkBuffers, IdsReuseAndCopies) {
  Engine engine;
  DWORD id = 0;
  EXPECT_EQ(engine->GetBuffer(&id, 40, 30), 0);
  EXPECT_EQ(id, 500u);
  id = 0;
  EXPECT_EQ(engine->GetBuffer(&id, 40, 30), 0);
  EXPECT_EQ(id, 500u);
  id = 0;
  EXPECT_EQ(engine->GetBuffer(&id, 20, 10), 0);
  EXPECT_EQ(id, 501u);
  id = 0;
  EXPECT_EQ(engine->GetBuffer(&id, 20, 10), 0);  // only the first record is compared
  EXPECT_EQ(id, 502u);
  id = 501;
  EXPECT_EQ(engine->GetBuffer(&id, 1, 1), 0);
  id = 777;
  EXPECT_EQ(engine->GetBuffer(&id, 1, 1), 1);
  EXPECT_EQ(engine->SetBufferValid(777, TRUE), 1);

  // An invalid buffer is filled by the renderer; once valid, the renderer copies from it.
  Canvas24 first(40, 30, 0), second(40, 30, 0), copy(40, 30, 0), part(60, 50, 0);
  EXPECT_EQ(engine->CopyBuffer(copy.header(), copy.bits(), 500, nullptr), 1);  // not valid yet
  engine->DrawPanelFace(first.header(), first.bits(), 0, 0, 40, 30, 4, 8, 1, RGB(200, 150, 100), RGB(50, 40, 30), 1, 2, nullptr, FALSE, 500);
  EXPECT_EQ(engine->SetBufferValid(500, TRUE), 0);
  engine->DrawPanelFace(second.header(), second.bits(), 0, 0, 40, 30, 4, 8, 1, RGB(0, 0, 255), RGB(0, 255, 0), 0, 0, nullptr, FALSE, 500);
  EXPECT_EQ(second.bytes(), first.bytes());
  EXPECT_EQ(engine->CopyBuffer(copy.header(), copy.bits(), 500, nullptr), 0);
  EXPECT_EQ(copy.bytes(), first.bytes());
  const RECT rect{5, 5, 200, 20};
  EXPECT_EQ(engine->CopyBuffer(part.header(), part.bits(), 500, &rect), 0);
  EXPECT_EQ(part.at(10, 10), first.at(10, 10));
  EXPECT_EQ(part.at(4, 10), 0u);
  EXPECT_EQ(part.at(45, 10), 0u);
  EXPECT_EQ(engine->SetBufferValid(500, FALSE), 0);
  EXPECT_EQ(engine->CopyBuffer(copy.header(), copy.bits(), 500, nullptr), 1);
}

}  // namespace
