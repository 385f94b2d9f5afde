// The flow layout: positions, extents and scroll limits for both flows, with and without wrap,
// reserve, header and insertion mark; the caller-to-internal flags; cells' states, content and
// rectangles; through a display window on the headless desktop.
#include <gtest/gtest.h>

#include <vector>

#include "binsrv/flow_layout.h"
#include "flow/flow_placing.h"
#include "frame/class_table.h"
#include "win/user.h"
#include "wmx_harness.h"

namespace {

using binsrv::FlowMetrics;
using binsrv::FlowPass;
using binsrv::ReserveRule;

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::vector<POINT> place_all(FlowPass& pass, const std::vector<BinCellBox>& boxes, ReserveRule rule) {
  pass.restart();
  pass.reset_totals();
  std::vector<POINT> out;
  for (std::size_t i = 0; i < boxes.size(); ++i) out.push_back(pass.place(boxes[i], i == 0, rule));
  return out;
}

TEST(FlowPlacing, CallerFlagsBecomeInternalBits) {
  struct Case {
    DWORD caller, internal;
  };
  for (const Case c : {Case{0x04, 0x01}, Case{0x02, 0x02}, Case{0x08, 0x04}, Case{0x10, 0x08}, Case{0x20, 0x10},
                       Case{0x40, 0x20}, Case{0x01, 0x00}, Case{0x7E, 0x3F}}) {
    EXPECT_EQ(binsrv::internal_flow_flags(c.caller), c.internal) << c.caller;
  }
}

TEST(FlowPlacing, PositionsAndExtentsOfBothFlows) {
  FlowMetrics spacing;
  spacing.beforeX = spacing.beforeY = 2;
  spacing.afterX = spacing.afterY = 3;
  const std::vector<BinCellBox> cells(4, BinCellBox{0, 0, 30, 20});
  struct Case {
    const char* name;
    DWORD flags;
    RECT area;
    std::vector<POINT> positions;
    RECT extent;
  };
  const Case cases[] = {
      // 72 + 33 >= 100 starts a new row: y grows by 20 + 2 + 3.
      {"rows, wrap", binsrv::kFlowWrap, {0, 0, 100, 100}, {{2, 2}, {37, 2}, {2, 27}, {37, 27}}, {0, 0, 72, 52}},
      {"rows, no wrap", 0, {0, 0, 100, 100}, {{2, 2}, {37, 2}, {72, 2}, {107, 2}}, {0, 0, 142, 27}},
      // Columns: 2 + 23 = 25 per cell; 77 + 23 >= 100 starts a new column 30 + 5 further right.
      {"columns, wrap", binsrv::kFlowVertical | binsrv::kFlowWrap, {0, 0, 100, 100},
       {{2, 2}, {2, 27}, {2, 52}, {37, 2}}, {0, 0, 72, 77}},
      {"columns, no wrap", binsrv::kFlowVertical, {0, 0, 100, 60}, {{2, 2}, {2, 27}, {2, 52}, {2, 77}}, {0, 0, 37, 102}},
  };
  for (const Case& c : cases) {
    FlowPass pass(spacing, c.flags, c.area);
    const std::vector<POINT> at = place_all(pass, cells, ReserveRule::pass);
    for (std::size_t i = 0; i < at.size(); ++i) {
      EXPECT_EQ(at[i].x, c.positions[i].x) << c.name << " cell " << i;
      EXPECT_EQ(at[i].y, c.positions[i].y) << c.name << " cell " << i;
    }
    EXPECT_TRUE(pass.extent() == c.extent) << c.name << ": " << pass.extent().right << " x " << pass.extent().bottom;
  }
}

TEST(FlowPlacing, TheReserveMakesAFullRowsExtentOneRowTaller) {
  FlowMetrics m;
  m.marginBottom = 4;
  const std::vector<BinCellBox> cells(2, BinCellBox{0, 0, 30, 20});
  struct Case {
    DWORD flags;
    ReserveRule rule;
    LONG bottom;
  };
  // Two cells of 30 in an area 70 wide: after the first, 30 + 60 >= 70, so the extra row
  // (margin 4 + 20) counts from the first cell on when laying out, from the second when adding.
  for (const Case c : {Case{binsrv::kFlowReserveRow, ReserveRule::pass, 20 + 24 + 4 + 2},
                       Case{binsrv::kFlowReserveRow, ReserveRule::single, 20 + 24 + 4 + 2},
                       Case{0, ReserveRule::pass, 20 + 4 + 2}}) {
    FlowPass pass(m, c.flags, RECT{0, 0, 70, 100});
    place_all(pass, cells, c.rule);
    EXPECT_EQ(pass.extent().bottom, c.bottom) << c.flags;
  }
  // Offsets move the cell, not the flow; negative places leave the extent at 0.
  FlowPass pass(FlowMetrics{}, 0, RECT{0, 0, 100, 100});
  const std::vector<POINT> at = place_all(pass, {BinCellBox{-5, -3, 10, 10}, BinCellBox{0, 0, 10, 10}}, ReserveRule::pass);
  EXPECT_EQ(at[0].x, -5);
  EXPECT_EQ(at[1].x, 10);
  EXPECT_EQ(pass.extent().left, 0);
  EXPECT_EQ(pass.extent().top, 0);
}

// A flow layout in a display window of its own.
class Flow {
 public:
  Flow() {
    window_ = zxr::test::make_window(30, 30, 200, 150);
    EXPECT_EQ(binsrv::CreateObjectByClsid(CLSID_DisplayWindow, IID_IDisplayView, reinterpret_cast<void**>(&display_)),
              S_OK);
    IDisplayWindow* binding = nullptr;
    display_->QueryInterface(IID_IDisplayWindow, reinterpret_cast<void**>(&binding));
    EXPECT_EQ(binding->Initialize(window_, 0, nullptr, 0, 0, 0), S_OK);
    binding->Release();
    EXPECT_EQ(binsrv::CreateObjectByClsid(CLSID_FlowLayout, IID_IFlowLayout, reinterpret_cast<void**>(&layout_)), S_OK);
    const RECT area{0, 0, 100, 150};
    EXPECT_EQ(layout_->Init(display_, &area), S_OK);
    BinFlowMetrics m{BIN_METRICS_SPACING, 2, 2, 3, 3, 0, 0, 0, 0, {}};
    layout_->SetMetrics(&m);
    layout_->SetFlags(BIN_FLOW_WRAP, 0);
  }
  ~Flow() {
    layout_->Clear();
    layout_->SetHeader(nullptr, 0, 0);
    EXPECT_EQ(layout_->Release(), 0u);
    EXPECT_EQ(display_->Release(), 0u);
    DestroyWindow(window_);
  }
  Flow(const Flow&) = delete;
  Flow& operator=(const Flow&) = delete;
  IFlowLayout* operator->() const { return layout_; }
  IDisplayView* display() const { return display_; }
  IFlowCell* add(SHORT width = 30, SHORT height = 20) {
    IFlowCell* cell = nullptr;
    const BinCellBox box{0, 0, width, height};
    EXPECT_EQ(layout_->AddCell(&cell, width, height, &box, 0, 0, 0), S_OK);
    return cell;
  }
  static POINT at(IFlowCell* cell) {
    POINT p{};
    cell->GetPosition(&p.x, &p.y);
    return p;
  }

 private:
  HWND window_ = nullptr;
  IDisplayView* display_ = nullptr;
  IFlowLayout* layout_ = nullptr;
};

TEST(FlowLayout, CellsFlowAndWrapAsTheyAreAdded) {
  Flow flow;
  IFlowCell* a = flow.add();
  IFlowCell* b = flow.add();
  IFlowCell* c = flow.add();
  EXPECT_EQ(Flow::at(a).x, 2);
  EXPECT_EQ(Flow::at(b).x, 37);
  EXPECT_EQ(Flow::at(c).x, 2);
  EXPECT_EQ(Flow::at(c).y, 27);
  IFlowCell* next = nullptr;
  ASSERT_EQ(a->GetNext(&next), S_OK);
  EXPECT_EQ(next, b);
  next->Release();
  EXPECT_EQ(c->GetNext(&next), E_FAIL);
  EXPECT_EQ(a->GetPrevious(&next), E_FAIL);
}

TEST(FlowLayout, TheInsertionMarkOpensAGapBeforeOrAfterACell) {
  Flow flow;
  IFlowCell* a = flow.add();
  IFlowCell* b = flow.add();
  IFlowCell* marked = nullptr;
  BYTE after = 9;
  // Exactly on b's middle (37 + 52) / 2 = 52: the gap opens before b, which moves one slot on.
  ASSERT_EQ(flow->TrackInsertMark(52, 10, &marked, &after), S_OK);
  EXPECT_EQ(marked, b);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(Flow::at(b).x, 2);  // the slot of b wrapped to the next row
  EXPECT_EQ(Flow::at(b).y, 27);
  // Right of a's middle: after a.
  ASSERT_EQ(flow->TrackInsertMark(20, 10, &marked, &after), S_OK);
  EXPECT_EQ(marked, a);
  EXPECT_EQ(after, 1);
  // A cell that is no drop neighbour leaves the mark where it was.
  a->ModifyState(BIN_CELL_NOT_DROP_NEIGHBOUR, 0);
  ASSERT_EQ(flow->TrackInsertMark(5, 10, &marked, &after), S_OK);
  EXPECT_EQ(marked, nullptr);
  a->ModifyState(0, BIN_CELL_NOT_DROP_NEIGHBOUR);
  ASSERT_EQ(flow->ClearInsertMark(), S_OK);
  EXPECT_EQ(Flow::at(b).x, 37);
  EXPECT_EQ(Flow::at(b).y, 2);
}

TEST(FlowLayout, ScrollLimitsKeepSmallContentAtTheTopLeft) {
  Flow flow;
  flow.add();
  ASSERT_EQ(flow->ScrollToClamped(-40, -30), S_OK);
  BinFlowInfo info{};
  flow->GetInfo(&info);
  EXPECT_EQ(info.scrollX, 0);
  EXPECT_EQ(info.scrollY, 0);
  // Content taller than the area scrolls up to its bottom and no further.
  for (int i = 0; i < 20; ++i) flow.add();
  ASSERT_EQ(flow->ScrollToClamped(0, -10000), S_OK);
  flow->GetInfo(&info);
  EXPECT_EQ(info.scrollY, info.area.bottom - info.extent.bottom);
  ASSERT_EQ(flow->ScrollToClamped(0, 50), S_OK);
  flow->GetInfo(&info);
  EXPECT_EQ(info.scrollY, 0);
}

TEST(FlowLayout, HeadersMoveTheAreaAndCellRectangles) {
  Flow flow;
  IFlowCell* cell = flow.add();
  const BinGroupRecord strip{0, 0, {}, 0, nullptr};
  ASSERT_EQ(flow->SetHeader(&strip, 100, 20), S_OK);
  BinCellRect r{};
  cell->GetRect(&r);
  LONG x = 0, y = 0;
  cell->GetPosition(&x, &y);
  EXPECT_EQ(r.top, y + 20);
  EXPECT_EQ(r.height, 20 + 20);
  BinFlowInfo info{};
  flow->GetInfo(&info);
  EXPECT_EQ(info.area.top, 20);
  EXPECT_EQ(info.window.top, 20);
  ASSERT_EQ(flow->SetHeader(nullptr, 0, 0), S_OK);
  flow->GetInfo(&info);
  EXPECT_EQ(info.area.top, 0);
}

TEST(FlowLayout, StatesContentAndClearing) {
  Flow flow;
  EXPECT_EQ(flow->Clear(), S_OK);  // nothing to clear
  IFlowCell* a = flow.add();
  IFlowCell* b = flow.add();
  // Hidden for a change, then for good.
  EXPECT_EQ(a->ModifyState(BIN_CELL_HIDDEN_WHILE_CHANGED, 0), BIN_CELL_HIDDEN_WHILE_CHANGED);
  EXPECT_EQ(a->ModifyState(BIN_CELL_HIDDEN, BIN_CELL_HIDDEN_WHILE_CHANGED), BIN_CELL_HIDDEN);
  EXPECT_EQ(a->ModifyState(0, 0) & BIN_CELL_SHOWN, 0u);
  EXPECT_EQ(a->ModifyState(0, BIN_CELL_HIDDEN) & BIN_CELL_HIDDEN, 0u);
  EXPECT_NE(a->ModifyState(0, 0) & BIN_CELL_SHOWN, 0u);
  // Content without a record draws nothing but keeps the place.
  const BinCellBox box{0, 0, 30, 20};
  ASSERT_EQ(b->SetContent(nullptr, 30, 20, &box), S_OK);
  EXPECT_EQ(Flow::at(b).x, 37);
  IFlowCell* hit = nullptr;
  ASSERT_EQ(flow->CellFromPoint(&hit, 40, 10), S_OK);
  EXPECT_EQ(hit, b);
  hit->Release();
  ASSERT_EQ(flow->RemoveCell(a), S_OK);
  IFlowCell* first = nullptr;
  ASSERT_EQ(flow->GetFirstCell(&first), S_OK);
  EXPECT_EQ(first, b);
  first->Release();
  ASSERT_EQ(flow->Clear(), S_OK);
  EXPECT_EQ(flow->GetFirstCell(&first), E_FAIL);
}

}  // namespace
