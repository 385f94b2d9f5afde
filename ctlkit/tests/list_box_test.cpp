// The list box: its sizes read as width and rows, texts cut to the width with "...", the slider
// shown for the sixth item and reset by a removal, its text, count and index answers, its marks
// set by calls and by clicks on the rows, the check column's attribute, and the rows it paints.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/list_box.h"
#include "lists/norv_list_box.h"
#include "norv/test_support.h"
#include "slider/norv_slider.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using ctlkit::NorvListBox;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

NorvListBox* Box(const ControlPtr& control) { return button_test::As<NorvListBox>(control); }

// The pointer is borrowed from the control: callers do not release it, and it must not outlive the
// ControlPtr.
INorvListBox* List(const ControlPtr& control) { return Box(control); }

std::int32_t Get(INorvControl* control, long id) {
  // The odd starting value makes a call that answers S_OK without writing anything show up in the
  // comparison.
  std::int32_t value = -99;
  EXPECT_EQ(control->GetAttribute(id, &value), S_OK) << id;
  return value;
}

// A height of -1 asks for the default number of rows. The size is set before the texts are added,
// so they go into a box that already has its width. An index of -1 adds the text at the end.
ControlPtr ListOf(std::vector<const char*> texts, SIZE size = {200, -1}) {
  ControlPtr box = MakeControl(CLSID_NorvListBox);
  box->SetSize(ctlkit::kSizeHandle, &size);
  for (const char* text : texts) EXPECT_EQ(List(box)->AddItem(text, -1), S_OK);
  return box;
}

std::string Shown(const ctlkit::NorvListItem* item) {
  char buffer[256] = {};
  long length = 0;
  // The renderer holds the text as it is drawn, possibly cut and ending in dots, while GetItemText
  // gives the whole text. The zeroed buffer reads as an empty string if nothing is written.
  item->renderer->GetText(&length, buffer, sizeof buffer);
  return buffer;
}

std::vector<long> Indices(INorvListBox* list, long kind) {
  long buffer[16] = {};
  // The count goes in as the room in the buffer and comes back as the number of indices written.
  // The S_OK check holds for lists with items and matches that fit; no match at all is still S_OK
  // with a count of 0, but an empty list answers S_FALSE.
  long count = 16;
  EXPECT_EQ(list->GetItemIndices(kind, buffer, &count), S_OK);
  return std::vector<long>(buffer, buffer + count);
}

bool ScrollBarShown(const ControlPtr& box) {
  return !(Box(box)->scroll_bar()->GetState() & ctlkit::kStateHidden);
}

TEST(ListBox, StartsAsTheLibrarysListBox) {
  ControlPtr box = MakeControl(CLSID_NorvListBox);
  EXPECT_EQ(box->GetType(), ctlkit::kTypeListBox);
  EXPECT_EQ(box->GetInt(), 0);
  EXPECT_EQ(Get(box.get(), ctlkit::kAttrHideChecks), 0);
  EXPECT_EQ(Box(box)->visible_rows(), 5);
  // The library's mark is 20 pixels wide.
  EXPECT_EQ(Box(box)->check_width(), 20);
  EXPECT_FALSE(ScrollBarShown(box));
  void* out = nullptr;
  EXPECT_EQ(box->QueryInterface(IID_INorvListBox, &out), S_OK);
  // A successful QueryInterface hands over a reference, which is given back here. The two refused
  // calls below leave nothing to release.
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(box->QueryInterface(IID_INorvControlPictures, &out), E_NOINTERFACE);
  EXPECT_EQ(box->QueryInterface(IID_IDropTarget, &out), E_NOINTERFACE);
  // The older class id and the class name must lead to the same entry, so the pointers themselves
  // are compared.
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_OlderNorvListBox), ctlkit::FindLibraryClass("NorvListBox"));
  EXPECT_EQ(box->SetSize(ctlkit::kSizeHandle, nullptr), E_INVALIDARG);
}

TEST(ListBox, SizesAreReadAsWidthAndRows) {
  struct Case {
    SIZE requested;
    long rows;
    long text_width;
  };
  // The width has a floor of 75, so 40 becomes 75. The height is a number of rows and not of
  // pixels: 3 and 8 are taken as they are, while 0, -1 and -7 fall back to 5.
  const Case cases[] = {
      {{200, -1}, 5, 200}, {{40, 3}, 3, 75}, {{120, 8}, 8, 120}, {{120, 0}, 5, 120}, {{120, -7}, 5, 120},
  };
  for (const Case& c : cases) {
    ControlPtr box = ListOf({"one"}, c.requested);
    EXPECT_EQ(Box(box)->visible_rows(), c.rows) << c.requested.cx << "x" << c.requested.cy;
    EXPECT_EQ(Box(box)->text_width(), c.text_width) << c.requested.cx << "x" << c.requested.cy;
    SIZE preferred{};
    EXPECT_EQ(box->GetSize(ctlkit::kSizePreferred, &preferred), S_OK);
    EXPECT_EQ(preferred.cx, std::max<LONG>(75, c.requested.cx));
    // Rows are the measured text height plus 6 apart, with 6 spare.
    const ctlkit::NorvListItem* row = Box(box)->item(0);
    // Neighbouring rows have a gap of 2 between them, so the pitch is the row's height plus 2. A
    // row 18 high gives a pitch of 20, and five rows give a box of 20 x 5 + 6 = 106.
    const LONG pitch = row->row.bottom - row->row.top + 2;
    EXPECT_EQ(preferred.cy, pitch * c.rows + 6) << c.requested.cx << "x" << c.requested.cy;
    EXPECT_EQ(row->row.top, 2);
    EXPECT_EQ(row->row.right, preferred.cx);
  }
}

TEST(ListBox, TextsWiderThanTheBoxEndInDotsAndKeepTheirWholeText) {
  const char* long_text = "A rather long text that cannot fit in seventy-five pixels";
  ControlPtr box = ListOf({long_text, "Short"}, {40, -1});
  const std::string shown = Shown(Box(box)->item(0));
  // The substr calls below subtract 3 from the size, which would wrap round for a shorter string,
  // so the test has to stop here in that case.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LT(shown.size(), std::string(long_text).size());
  // What stands before the dots must be an unchanged beginning of the whole text.
  EXPECT_EQ(std::string(long_text).substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));
  EXPECT_EQ(Shown(Box(box)->item(1)), "Short");

  char whole[128] = {};
  EXPECT_EQ(List(box)->GetItemText(0, whole, sizeof whole), S_OK);
  EXPECT_STREQ(whole, long_text);

  struct Case {
    long index;
    long size;
    HRESULT result;
    const char* text;
  };
  // The size counts the terminator: \"Short\" needs 6, a size of 4 leaves room for \"Sho\", and a
  // size of 1 for the terminator alone, both with S_FALSE. Refused calls must not touch the
  // buffer, so its \"-\" stays. Index 2 is the first one past the end.
  const Case cases[] = {
      {1, 4, S_FALSE, "Sho"}, {1, 6, S_OK, "Short"}, {1, 1, S_FALSE, ""}, {2, 16, E_INVALIDARG, "-"},
      {-1, 16, E_INVALIDARG, "-"}, {1, 0, E_INVALIDARG, "-"},
  };
  for (const Case& c : cases) {
    char buffer[16] = "-";
    EXPECT_EQ(List(box)->GetItemText(c.index, buffer, c.size), c.result) << c.index << "/" << c.size;
    EXPECT_STREQ(buffer, c.text) << c.index << "/" << c.size;
  }
}

TEST(ListBox, TheSixthItemShowsTheScrollBarAndARemovalResetsIt) {
  ControlPtr box = ListOf({"1", "2", "3", "4", "5"});
  EXPECT_FALSE(ScrollBarShown(box));
  INorvControl* bar = Box(box)->scroll_bar();
  ASSERT_EQ(List(box)->AddItem("6", -1), S_OK);
  EXPECT_TRUE(ScrollBarShown(box));
  EXPECT_EQ(Get(bar, ctlkit::kAttrMinimum), 0);
  // The maximum is the number of items less the visible rows: 6 - 5 = 1, the last index that can
  // stand at the top with a full box.
  EXPECT_EQ(Get(bar, ctlkit::kAttrMaximum), 1);
  EXPECT_EQ(Get(bar, ctlkit::kAttrHorizontal), 0);
  // The text narrows by the bar's width while it shows.
  SIZE bar_size{};
  bar->GetSize(ctlkit::kSizePreferred, &bar_size);
  EXPECT_EQ(Box(box)->text_width(), 200 - bar_size.cx);

  // The list follows the bar; only a slider is followed.
  bar->SetInt(1);
  Box(box)->FollowScrollBar(bar, FALSE);
  EXPECT_EQ(Box(box)->top_index(), 1);

  // The box is scrolled down by one here, so the removal has something to reset: the top index and
  // the bar go back to 0, and the maximum becomes 5 - 5 = 0.
  ASSERT_EQ(List(box)->RemoveItem(3), S_OK);
  EXPECT_EQ(Box(box)->top_index(), 0);
  EXPECT_EQ(bar->GetInt(), 0);
  EXPECT_EQ(Get(bar, ctlkit::kAttrMaximum), 0);
  EXPECT_EQ(box->GetInt(), 5);
  // Five items fit again: the next layout hides the bar.
  SIZE preferred{};
  // The call is made for the layout it brings about; the size it returns is not looked at. Until
  // then the bar may still be showing although the items fit.
  box->GetSize(ctlkit::kSizePreferred, &preferred);
  EXPECT_FALSE(ScrollBarShown(box));
  EXPECT_EQ(Box(box)->text_width(), 200);

  // A removal past the end still resets; an empty list answers S_FALSE.
  EXPECT_EQ(List(box)->RemoveItem(17), S_OK);
  EXPECT_EQ(box->GetInt(), 5);
  ControlPtr empty = MakeControl(CLSID_NorvListBox);
  EXPECT_EQ(List(empty)->RemoveItem(0), S_FALSE);
}

TEST(ListBox, CountsAndIndicesByKind) {
  ControlPtr box = ListOf({"a", "b", "c", "d"});
  INorvListBox* list = List(box);
  for (long index : {0, 2, 3}) EXPECT_EQ(list->SelectItem(index), S_OK);
  struct Case {
    long kind;
    long count;
    std::vector<long> indices;
  };
  // Kind 0 stands for the whole list, 1 for the marked items and 2 for the unmarked ones. With 0,
  // 2 and 3 marked out of four, item 1 alone is left for kind 2.
  const Case cases[] = {{0, 4, {0, 1, 2, 3}}, {1, 3, {0, 2, 3}}, {2, 1, {1}}};
  for (const Case& c : cases) {
    long count = -5;
    EXPECT_EQ(list->GetItemCount(c.kind, &count), S_OK);
    EXPECT_EQ(count, c.count) << c.kind;
    EXPECT_EQ(Indices(list, c.kind), c.indices) << c.kind;
  }
  long count = 0;
  // A kind that is not known is refused here and sets the count to -1, whereas GetItemIndices
  // takes such a kind as the whole list.
  EXPECT_EQ(list->GetItemCount(7, &count), E_INVALIDARG);
  EXPECT_EQ(count, -1);

  // A full buffer stops the walk.
  long buffer[2] = {-1, -1};
  long capacity = 2;
  // Three items are marked but there is room for two, so 0 and 2 are written, 3 is left out, and
  // S_FALSE tells the caller that the list was cut.
  EXPECT_EQ(list->GetItemIndices(1, buffer, &capacity), S_FALSE);
  EXPECT_EQ(capacity, 2);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 2);
  // Any other kind lists every item; a null buffer is refused.
  EXPECT_EQ(Indices(list, 9), (std::vector<long>{0, 1, 2, 3}));
  EXPECT_EQ(list->GetItemIndices(1, nullptr, &capacity), E_INVALIDARG);

  ControlPtr empty = MakeControl(CLSID_NorvListBox);
  // The empty list is noticed before the kind is looked at: 7 gives S_FALSE and 0 here, not
  // E_INVALIDARG and -1.
  EXPECT_EQ(List(empty)->GetItemCount(7, &count), S_FALSE);
  EXPECT_EQ(count, 0);
  capacity = 3;
  EXPECT_EQ(List(empty)->GetItemIndices(0, buffer, &capacity), S_FALSE);
  // On an empty list the capacity comes back unchanged, so a caller must look at the result before
  // taking it as a number of indices.
  EXPECT_EQ(capacity, 3);
}

TEST(ListBox, MarksSetByCalls) {
  ControlPtr box = ListOf({"a", "b", "c"});
  INorvListBox* list = List(box);
  EXPECT_EQ(list->SelectItem(0), S_OK);
  EXPECT_EQ(list->SelectItem(2), S_OK);
  EXPECT_EQ(list->DeselectItem(0), S_OK);
  EXPECT_EQ(Indices(list, 1), (std::vector<long>{2}));
  EXPECT_EQ(list->SelectItem(3), E_FAIL);
  EXPECT_EQ(list->DeselectItem(-1), E_FAIL);

  // SelectOnly takes away the mark item 2 had. An index past the end still changes the marks
  // although it answers E_FAIL, so a failed call does not mean that the list is as it was.
  EXPECT_EQ(list->SelectOnly(1), S_OK);
  EXPECT_EQ(Indices(list, 1), (std::vector<long>{1}));
  // An index with no item marks the first instead.
  EXPECT_EQ(list->SelectOnly(5), E_FAIL);
  EXPECT_EQ(Indices(list, 1), (std::vector<long>{0}));

  ControlPtr empty = MakeControl(CLSID_NorvListBox);
  // There is no first item to fall back on here.
  EXPECT_EQ(List(empty)->SelectOnly(0), E_FAIL);
  EXPECT_EQ(List(empty)->SelectItem(0), E_FAIL);
}

// A host sink that notes, at each click, whether the parent has the list box's release waiting.
class ClickSink final : public INorvNotify {
 public:
  // The sink does not own the window; the backdrop must outlive the clicks it looks at.
  explicit ClickSink(HWND parent) : parent_(parent) {}
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (iid != IID_IUnknown && iid != IID_INorvNotify) return E_NOINTERFACE;
    *ppv = static_cast<INorvNotify*>(this);
    return S_OK;
  }
  // The counts are fixed because the sink lives on the test's stack. No reference keeps it alive,
  // so the box has to be told to forget it before it goes.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT OnDown(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnTrack(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnClick(INorvControl*) override {
    MSG message{};
    // Taking the message out of the queue keeps it from being counted again at a later click. The
    // filter also lets through releases meant for the parent's children, so the zero wParam and
    // lParam are what tell the posted one from a real release, which carries its position.
    const bool waiting = PeekMessageA(&message, parent_, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE) &&
                         message.wParam == 0 && message.lParam == 0;
    events.push_back(waiting ? "release posted, click" : "click");
    return S_OK;
  }
  HRESULT OnRelease(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnPress(INorvControl*) override {
    events.push_back("press");
    // E_NOTIMPL lets the box go on with the press; S_OK takes it, and then neither a click nor a
    // change of marks follows.
    return press_answer;
  }
  HRESULT OnRightClick(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRightPress(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnHover(INorvControl*, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT OnDropFiles(INorvControl*, HDROP, IDataObject*) override { return E_NOTIMPL; }

  Events events;
  HRESULT press_answer = E_NOTIMPL;

 private:
  HWND parent_;
};

TEST(ListBox, PressAndReleaseOnTheRows) {
  struct Case {
    const char* name;
    bool select_only;
    HRESULT press_answer;
    int press_row;    // -1: below every row
    int release_row;  // -1: below every row
    std::vector<long> selected;
    Events events;
  };
  // Row 0 starts selected.
  const Case cases[] = {
      {"a click toggles its row", false, E_NOTIMPL, 3, 3, {0, 3}, {"press", "release posted, click"}},
      {"a click on a marked row clears it", false, E_NOTIMPL, 0, 0, {}, {"press", "release posted, click"}},
      {"after SelectOnly a click marks only its row", true, E_NOTIMPL, 3, 3, {3}, {"press", "release posted, click"}},
      {"pressed on row 2, released on row 3", false, E_NOTIMPL, 2, 3, {0}, {"press"}},
      {"released outside every row", false, E_NOTIMPL, 2, -1, {0}, {"press", "release posted, click"}},
      {"the host takes the press", false, S_OK, 3, 3, {0}, {"press"}},
  };
  // The mark and the click event go different ways. Released on another row, the press gives
  // neither; released below the rows, it still gives the click but changes no mark.
  for (const Case& c : cases) {
    control_test::Backdrop backdrop(100, 100, 400, 300);
    ClickSink sink(backdrop.hwnd);
    sink.press_answer = c.press_answer;
    // Eight rows for five items leave blank space below the last row and keep the scroll bar away.
    ControlPtr box = ListOf({"zero", "one", "two", "three", "four"}, {200, 8});
    List(box)->SelectItem(0);
    // SelectOnly also changes what later clicks do: row 0 would keep its mark in the toggling
    // case, giving {0, 3}, but here the click on row 3 leaves {3}. The SelectItem after it does
    // not bring toggling back.
    if (c.select_only) {
      List(box)->SelectOnly(0);
      List(box)->SelectItem(0);
    }
    box->SetNotify(&sink);
    ASSERT_EQ(box->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    desktop::run_until_idle();
    // Row rectangles count from the box, and the mouse calls take screen positions, so 120 is the
    // backdrop's 100 plus the box's 20. A row from 2 to 20 is hit at 120 + 11 = 131.
    auto at = [&](int row) {
      if (row < 0) return POINT{120 + 30, 120 + 2 + Box(box)->item(4)->row.bottom + 40};
      const RECT& r = Box(box)->item(row)->row;
      return POINT{120 + 30, 120 + (r.top + r.bottom) / 2};
    };
    const POINT press = at(c.press_row), release = at(c.release_row);
    desktop::mouse_move(press.x, press.y);
    desktop::mouse_down(press.x, press.y);
    // The press is worked off before the pointer moves on, so the box has settled which row was
    // pressed by the time the release comes.
    desktop::run_until_idle();
    desktop::mouse_move(release.x, release.y);
    desktop::mouse_up(release.x, release.y);
    desktop::run_until_idle();
    EXPECT_EQ(Indices(List(box), 1), c.selected) << c.name;
    EXPECT_EQ(sink.events, c.events) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    // The box must drop its pointer to the sink before its window is destroyed, so that nothing in
    // the destruction calls back into it.
    box->SetNotify(nullptr);
    box->DestroyWindow();
    desktop::run_until_idle();
  }
}

TEST(ListBox, TheCheckColumnShowsMarksUntilItsAttributeHidesIt) {
  ControlPtr box = ListOf({"marked", "plain"});
  List(box)->SelectItem(0);
  // GetPixel answers 0xRRGGBB; colours are 0xBBGGRR.
  const COLORREF colour = Box(box)->look().text_colour;
  // Red and blue change places and green stays: 0x112233 becomes 0x332211.
  const DWORD text = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  auto check_pixels = [&] {
    Dib canvas(300, 200);
    canvas.Clear(0);
    const RECT area{0, 0, 300, 200};
    const POINT origin{0, 0};
    box->Paint(canvas.GetInfo(), canvas.GetBits(), &area, &origin);
    // The check mark's corner of the first row: lit in the text colour only by the mark.
    const ctlkit::NorvListItem* row = Box(box)->item(0);
    // Row rectangles do not include the offset of the list's area within the painted face, so it
    // is added to reach the canvas pixel.
    const POINT face = Box(box)->area_offset();
    int lit = 0;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 5; ++x)
        lit += canvas.GetPixel(face.x + row->row.left + x, face.y + row->row.top + y) == text;
    return lit;
  };
  EXPECT_GT(check_pixels(), 0);
  EXPECT_EQ(box->SetAttribute(ctlkit::kAttrHideChecks, 1), S_OK);
  EXPECT_EQ(Get(box.get(), ctlkit::kAttrHideChecks), 1);
  EXPECT_FALSE(Box(box)->checks_shown());
  // The canvas is new and cleared for each count, so no pixel of the earlier painting can be left
  // in it.
  EXPECT_EQ(check_pixels(), 0);
  EXPECT_EQ(box->SetAttribute(ctlkit::kAttrHideChecks, 0), S_OK);
  EXPECT_EQ(Get(box.get(), ctlkit::kAttrHideChecks), 0);
}

TEST(ListBox, TheLibrarysCheckMarkIsA20By15CoverageMask) {
  const ctlkit::CheckMark mark = ctlkit::LoadCheckMark();
  ASSERT_TRUE(mark.mask);
  EXPECT_EQ(mark.width, 20);
  EXPECT_EQ(mark.mask->GetWidth(), 20);
  EXPECT_EQ(mark.mask->Rows(), 15);
  EXPECT_EQ(mark.mask->GetBitCount(), 8);
  // Full coverage on the strokes, none in the corners, soft edges between.
  EXPECT_EQ(mark.mask->Row(12)[7], 255);
  EXPECT_EQ(mark.mask->Row(0)[0], 0);
  EXPECT_EQ(mark.mask->Row(14)[19], 0);
  bool soft = false;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) soft |= mark.mask->Row(y)[x] > 0 && mark.mask->Row(y)[x] < 255;
  EXPECT_TRUE(soft);
}

TEST(ListBox, TheDrawnCheckMarkIsTwoStrokes) {
  const ctlkit::CheckMark mark = ctlkit::DrawnCheckMark();
  ASSERT_TRUE(mark.mask);
  EXPECT_EQ(mark.width, 12);
  EXPECT_EQ(mark.mask->GetWidth(), 12);
  EXPECT_EQ(mark.mask->Rows(), 9);
  EXPECT_EQ(mark.mask->GetBitCount(), 8);
  // Strokes from (3, 8) down to (6, 11) and from (7, 11) up to (16, 2), clipped to 12 x 9.
  auto at = [&](int x, int y) { return mark.mask->Row(y)[x]; };
  int lit = 0;
  // A pixel that is neither 0 nor 255 adds 1000, so the sum can be 3 only if this mark, unlike the
  // library's, has no soft edges.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) lit += at(x, y) == 255 ? 1 : at(x, y) == 0 ? 0 : 1000;
  // Inside 12 x 9 only (3, 8) of the first stroke and (10, 8), (11, 7) of the second remain.
  EXPECT_EQ(lit, 3);
  // The first stroke runs through (3, 8), (4, 9), (5, 10) and (6, 11), and rows 9 and up are cut
  // off. The second passes (9, 9), (10, 8), (11, 7) and (12, 6), where the row limit drops the
  // first of these and the column limit the last.
  EXPECT_EQ(at(3, 8), 255);
  EXPECT_EQ(at(11, 7), 255);
  EXPECT_EQ(at(10, 8), 255);
}

}  // namespace
