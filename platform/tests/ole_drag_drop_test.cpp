// OLE drag and drop: registration, files dragged in from outside moving from target to target,
// the dropped files read back from CF_HDROP, and drags started in the process.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "display/window_host.h"
#include "kernel/files/path_map.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "ole/drag_drop.h"
#include "user_test_support.h"
#include "win/ole.h"
#include "win/memory.h"
#include "win/shellapi.h"

namespace {

// Drags files over real windows and records what each drop target hears. Target objects append a
// Call to the log behind calls(), with the names that files_of reads from the data object, and
// tests compare entries in order. The fixture makes the windows and registers one target that
// answers copy and one that answers move. Drags come in three ways: helpers playing an outside
// source, positions queued as the display reports them, and DoDragDrop run in this process. The
// log is static and outlives a test, so SetUp empties it.
struct Call {
  std::string target, kind;
  LONG x = 0, y = 0;
  DWORD keys = 0;
  std::vector<std::string> files;
  bool operator==(const Call&) const = default;
};

// Both targets share one log, so a leave on one window and the enter on the next keep their order.
std::vector<Call>& calls() {
  static std::vector<Call> log;
  return log;
}

// Gives an empty list when the data object has no CF_HDROP to offer, as in a drag that has not
// named its files yet.
std::vector<std::string> files_of(IDataObject* data) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  std::vector<std::string> files;
  if (data->GetData(&format, &medium) != S_OK) return files;
  // Read through the locked pointer, as programs commonly pass it; the handle names the same block.
  auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  EXPECT_EQ(count, DragQueryFileA(reinterpret_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < count; ++i) {
    char name[MAX_PATH];
    DragQueryFileA(drop, i, name, MAX_PATH);
    files.emplace_back(name);
  }
  // The lock is given back before the medium, since releasing the medium ends the use of its
  // block. ReleaseStgMedium also resets the type to TYMED_NULL, which is checked next.
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  EXPECT_EQ(medium.tymed, TYMED_NULL);
  return files;
}

// A drop target that logs each call and then narrows the effects offered to those in `answer_`.
// With copy and move offered and an answer of copy, copy is left. If nothing is left, the drag is
// refused at that point.
class Target final : public IDropTarget {
 public:
  Target(std::string name, DWORD answer) : name_(std::move(name)), answer_(answer) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IDropTarget) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  // Nothing is freed by this count. It is kept so that tests can see whether registrations and
  // drags give back the references they take.
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return --references_; }  // lives on the test's stack
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL p, DWORD* effect) override {
    calls().push_back({name_, "enter", p.x, p.y, keys, files_of(data)});
    *effect &= answer_;
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINTL p, DWORD* effect) override {
    // DragOver is not handed the data object, so its entries have no files even when the drag has
    // named some.
    calls().push_back({name_, "over", p.x, p.y, keys, {}});
    *effect &= answer_;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls().push_back({name_, "leave", 0, 0, 0, {}});
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL p, DWORD* effect) override {
    calls().push_back({name_, "drop", p.x, p.y, keys, files_of(data)});
    *effect &= answer_;
    return S_OK;
  }
  ULONG references() const { return references_; }

 private:
  std::string name_;
  DWORD answer_;
  std::atomic<ULONG> references_{0};
};

// The left window covers 0 to 99 both ways, with its child from 10 to 39. The right one starts at
// 200,0 and the one for dropped files at 200 down, each 100 wide and high. A point such as 150,50
// lies over none of them, which the tests use for a drag between targets.
class DragDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    // RegisterDragDrop needs OLE initialised on this thread, so this comes first and
    // OleUninitialize last.
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    user_test::register_recorder();
    left_ = CreateWindowExA(0, "Recorder", "left", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    child_ = CreateWindowExA(0, "Recorder", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, left_, nullptr, nullptr, nullptr);
    right_ = CreateWindowExA(0, "Recorder", "right", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // A window that takes dropped files the old way, without a drop target.
    files_ = CreateWindowExA(0, "Recorder", "files", WS_POPUP | WS_VISIBLE, 0, 200, 100, 100, nullptr, nullptr, nullptr, nullptr);
    DragAcceptFiles(files_, TRUE);
    ASSERT_EQ(RegisterDragDrop(left_, &copy_), S_OK);
    ASSERT_EQ(RegisterDragDrop(right_, &move_), S_OK);
    // Messages left from creating the windows are handled now, so that they do not mix with those
    // of the drag under test.
    norv::desktop::run_until_idle();
    calls().clear();
  }
  void TearDown() override {
    // The registrations go while their windows still exist. A test may have revoked one already,
    // and the error this then returns is ignored.
    RevokeDragDrop(left_);
    RevokeDragDrop(right_);
    DestroyWindow(left_);
    DestroyWindow(right_);
    DestroyWindow(files_);
    OleUninitialize();
  }
  // Members of the fixture, so they outlive the registrations that TearDown ends.
  Target copy_{"left", DROPEFFECT_COPY}, move_{"right", DROPEFFECT_MOVE};
  HWND left_ = nullptr, child_ = nullptr, right_ = nullptr, files_ = nullptr;
};

TEST_F(DragDrop, RegistrationRules) {
  EXPECT_EQ(RegisterDragDrop(left_, &copy_), DRAGDROP_E_ALREADYREGISTERED);
  // The child has no registration of its own, even though a drag over it reaches its parent's
  // target.
  EXPECT_EQ(RevokeDragDrop(child_), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(0x7777), &copy_), DRAGDROP_E_INVALIDHWND);
  // The refused second registration kept no reference: the 1 is from SetUp, and the revoke below
  // brings it to 0.
  EXPECT_EQ(copy_.references(), 1u);
  EXPECT_EQ(RevokeDragDrop(left_), S_OK);
  EXPECT_EQ(copy_.references(), 0u);
  EXPECT_EQ(RevokeDragDrop(left_), DRAGDROP_E_NOTREGISTERED);
}

TEST_F(DragDrop, FilesFromOutsideMoveFromTargetToTarget) {
  auto dir = norv::test::fresh_dir("drag");
  const std::vector<std::string> files = {(dir / "a.shw").string(), (dir / "b c.lnk").string()};
  const std::vector<std::string> names = {norv::platform::to_windows_path(files[0]),
                                          norv::platform::to_windows_path(files[1])};
  using norv::desktop::drag_enter, norv::desktop::drag_over, norv::desktop::drag_drop;
  EXPECT_EQ(drag_enter(20, 20, files), DROPEFFECT_COPY);  // over the child: its parent's target
  EXPECT_EQ(drag_over(30, 25, MK_LBUTTON | MK_SHIFT), DROPEFFECT_COPY);
  // Between the windows the left target hears a leave. The drag itself goes on with no effect and
  // can enter another target.
  EXPECT_EQ(drag_over(150, 50), DROPEFFECT_NONE);
  // The first position over a new target is told as an enter alone. An over follows with the next
  // position.
  EXPECT_EQ(drag_over(210, 10), DROPEFFECT_MOVE);
  EXPECT_EQ(drag_over(220, 30), DROPEFFECT_MOVE);
  // A drop first sends an over with its own position and keys, then the drop itself, so 250,40
  // stands twice in the list below.
  EXPECT_EQ(drag_drop(250, 40, MK_CONTROL), DROPEFFECT_MOVE);
  const std::vector<Call> expected = {
      {"left", "enter", 20, 20, MK_LBUTTON, names},
      {"left", "over", 30, 25, MK_LBUTTON | MK_SHIFT, {}},
      {"left", "leave", 0, 0, 0, {}},
      {"right", "enter", 210, 10, MK_LBUTTON, names},
      {"right", "over", 220, 30, MK_LBUTTON, {}},
      {"right", "over", 250, 40, MK_CONTROL, {}},
      {"right", "drop", 250, 40, MK_CONTROL, names},
  };
  EXPECT_EQ(calls(), expected);

  calls().clear();
  EXPECT_EQ(drag_enter(210, 10, files), DROPEFFECT_MOVE);
  norv::desktop::drag_leave();
  EXPECT_EQ(calls().back().kind, "leave");
  // A name that a drop's block cannot hold is refused before any target sees it.
  calls().clear();
  // The name is 301 characters long, more than MAX_PATH allows.
  EXPECT_EQ(drag_enter(20, 20, {"/" + std::string(300, 'x')}), DROPEFFECT_NONE);
  EXPECT_TRUE(calls().empty());
  // Whatever references the drags took have been given back, leaving the one held by each
  // registration.
  EXPECT_EQ(copy_.references(), 1u);
  EXPECT_EQ(move_.references(), 1u);
}

// A drag from another program on the desktop: positions as the display reports them, the files
// named only at the drop; the targets are called once the thread looks at its queue.
// A window above a target hides it from a drag, unless it is transparent (as one that shows what
// is dragged under the pointer is): the drag then reaches the target beneath.
TEST_F(DragDrop, ATransparentWindowAboveATargetLetsTheDragThrough) {
  using norv::desktop::drag_enter;
  const std::vector<std::string> files = {(norv::test::fresh_dir("drag_through") / "a.shw").string()};
  struct Case {
    const char* what;
    DWORD ex_style;
    DWORD effect;
  };
  // The extra window covers 50 to 89 both ways, so 60,60 lies over it and over the left window. It
  // has no target itself: opaque it ends the search there, transparent it lets the left target
  // answer copy.
  for (const Case& c : {Case{"opaque", WS_EX_TOOLWINDOW, DROPEFFECT_NONE},
                        Case{"transparent", WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, DROPEFFECT_COPY}}) {
    HWND above = CreateWindowExA(c.ex_style, "Recorder", "", WS_POPUP | WS_VISIBLE, 50, 50, 40, 40, nullptr, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(drag_enter(60, 60, files), c.effect) << c.what;
    norv::desktop::drag_leave();
    // Taken away before the next case, where it would still cover the point.
    DestroyWindow(above);
  }
}

TEST_F(DragDrop, DesktopDragsReachTheTargetsUnderTheirPositions) {
  auto dir = norv::test::fresh_dir("desktop-drag");
  const std::vector<std::string> files = {(dir / "a.shw").string()};
  const std::vector<std::string> names = {norv::platform::to_windows_path(files[0])};
  // One event of the drag as the display reports it. A leave has no use for x and y.
  struct Step {
    enum { position, leave, drop } kind;
    LONG x, y;
    bool named = false;  // a position that names the files
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool dropped;  // what the last drop step answers
    std::vector<Call> expected;
    // Position steps add one answer each. Leaves and drops add none.
    std::vector<DWORD> answers;  // what the drag heard at each position
  };
  // At a drop the keys are 0, as the button is up by then, and the target hears an over with them
  // first. When names arrive only at a later position, the target needs a new enter to get them,
  // since an over carries no data. So it hears a leave and an enter at 30,30, while the next named
  // position is a plain over.
  const Case cases[] = {
      {"positions, then the drop with the files",
       {{Step::position, 20, 20}, {Step::position, 210, 10}, {Step::position, 230, 30}, {Step::drop, 230, 30}},
       true,
       {{"left", "enter", 20, 20, MK_LBUTTON, {}},
        {"left", "leave", 0, 0, 0, {}},
        {"right", "enter", 210, 10, MK_LBUTTON, {}},
        {"right", "over", 230, 30, MK_LBUTTON, {}},
        {"right", "over", 230, 30, 0, {}},
        {"right", "drop", 230, 30, 0, names}},
       {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_MOVE}},
      {"a drop reported without positions enters and drops there",
       {{Step::drop, 50, 50}},
       true,
       {{"left", "enter", 50, 50, 0, names}, {"left", "drop", 50, 50, 0, names}},
       {}},
      {"files named only at a later position: the drag comes in again with them",
       {{Step::position, 20, 20}, {Step::position, 30, 30, true}, {Step::position, 40, 40, true}, {Step::drop, 40, 40}},
       true,
       {{"left", "enter", 20, 20, MK_LBUTTON, {}},
        {"left", "leave", 0, 0, 0, {}},
        {"left", "enter", 30, 30, MK_LBUTTON, names},
        {"left", "over", 40, 40, MK_LBUTTON, {}},
        {"left", "over", 40, 40, 0, {}},
        {"left", "drop", 40, 40, 0, names}},
       {DROPEFFECT_COPY, DROPEFFECT_COPY, DROPEFFECT_COPY}},
      {"the drag leaves", {{Step::position, 20, 20}, {Step::leave, 0, 0}}, false,
       {{"left", "enter", 20, 20, MK_LBUTTON, {}}, {"left", "leave", 0, 0, 0, {}}},
       {DROPEFFECT_COPY}},
      {"a drop where no target is goes elsewhere",
       {{Step::position, 20, 20}, {Step::position, 150, 50}, {Step::drop, 150, 50}},
       false,
       {{"left", "enter", 20, 20, MK_LBUTTON, {}}, {"left", "leave", 0, 0, 0, {}}},
       {DROPEFFECT_COPY, DROPEFFECT_NONE}},
      // The drop itself goes to the window as WM_DROPFILES (deliver_dropped_files).
      {"a window that takes dropped files takes a copy of the files a drag names",
       {{Step::position, 20, 220, true}, {Step::position, 50, 250, true}, {Step::drop, 50, 250}},
       false,
       {},
       {DROPEFFECT_COPY, DROPEFFECT_COPY}},
      {"it refuses a drag that names no files",
       {{Step::position, 20, 220}, {Step::leave, 0, 0}},
       false,
       {},
       {DROPEFFECT_NONE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls().clear();
    bool dropped = false;
    std::vector<DWORD> answers;
    for (const Step& step : c.steps) {
      // The effect comes back through the callback when the queue is run, so `answers` must live
      // until run_until_idle returns.
      if (step.kind == Step::position)
        norv::platform::user::desktop_drag_position(POINT{step.x, step.y}, step.named ? files : std::vector<std::string>{},
                                                    [&](DWORD effect) { answers.push_back(effect); });
      if (step.kind == Step::leave) norv::platform::user::desktop_drag_leave();
      // The result is given before any target has been called. It is false over the empty desktop,
      // and also over the window that takes files without a drop target.
      if (step.kind == Step::drop) dropped = norv::platform::user::desktop_drag_drop(POINT{step.x, step.y}, files);
    }
    EXPECT_TRUE(calls().empty()) << "a target was called before the thread looked at its queue";
    // The queued events are handled here, in the order they were reported, so the log and the
    // answers can be compared only after it.
    norv::desktop::run_until_idle();
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(calls(), c.expected);
    EXPECT_EQ(answers, c.answers);
  }
  EXPECT_EQ(copy_.references(), 1u);
  EXPECT_EQ(move_.references(), 1u);
}

// The source's side of a drag: Escape cancels, the left button coming up drops, and otherwise the
// drag goes on. It lives on the test's stack, so its reference count is a constant and deletes
// nothing.
class Source final : public IDropSource {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Escape is looked at first, so it cancels even if the button is up at the same moment.
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    // Leaves the choice of cursor to OLE.
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<DWORD> feedback;
};

TEST_F(DragDrop, DragsStartedHereDropOrCancel) {
  IDataObject* data = norv::platform::ole::make_file_data({"C:\\shows\\a.shw"});
  ASSERT_NE(data, nullptr);
  Source source;
  // The button goes down before the drag starts, as it does when a user drags.
  norv::desktop::mouse_move(20, 20);
  norv::desktop::mouse_down(20, 20);
  norv::desktop::run_until_idle();
  // DoDragDrop does not return until the drag ends, so the move and the release have to be waiting
  // in the queue before it starts.
  norv::desktop::mouse_move(230, 20);
  norv::desktop::mouse_up(230, 20);
  DWORD effect = 0;
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  // Copy and move are offered, and the right target allows just move, so that is what the source
  // is told.
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  ASSERT_GE(calls().size(), 2u);
  EXPECT_EQ(calls().back().kind, "drop");
  EXPECT_EQ(calls().back().target, "right");
  EXPECT_EQ(calls().back().files, std::vector<std::string>{"C:\\shows\\a.shw"});
  EXPECT_FALSE(source.feedback.empty());

  calls().clear();
  // Key presses go to the window with the focus, so one is given it before Escape is pressed.
  SetFocus(right_);
  norv::desktop::mouse_down(230, 20);
  norv::desktop::run_until_idle();
  norv::desktop::key_press(VK_ESCAPE);
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // A cancelled drag still tells the target it was over, by a leave in place of the drop.
  EXPECT_EQ(calls().back().kind, "leave");
  data->Release();
}

TEST_F(DragDrop, TheIdleHookMovesADragStartedHere) {
  // The drag's own loop asks the hook whenever it has nothing; the hook drags the pointer over
  // the left window, then the right one, and lets go there.
  IDataObject* data = norv::platform::ole::make_file_data({"C:\\shows\\a.shw"});
  ASSERT_NE(data, nullptr);
  Source source;
  norv::desktop::mouse_move(250, 50);
  norv::desktop::mouse_down(250, 50);
  norv::desktop::run_until_idle();
  int step = 0;
  // One step is made each time the loop runs dry, so the drag has dealt with a move before the
  // next one comes. Calls after the third do nothing.
  norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop&) {
    switch (step++) {
      case 0: norv::desktop::mouse_move(60, 60); break;
      case 1: norv::desktop::mouse_move(240, 40); break;
      case 2: norv::desktop::mouse_up(240, 40); break;
      default: break;
    }
  });
  DWORD effect = 0;
  HRESULT result = DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  // Taken out before the test ends, because the hook refers to `step` on this stack.
  norv::desktop::set_idle_hook({});
  EXPECT_EQ(result, DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  std::vector<std::string> seen;
  for (const Call& c : calls()) seen.push_back(c.target + " " + c.kind);
  // The drag starts at 250,50, which is why the right target is entered first. The move to 60,60
  // swaps it for the left and the move to 240,40 swaps back. Letting go adds an over and the drop
  // at that same point.
  EXPECT_EQ(seen, (std::vector<std::string>{"right enter", "right leave", "left enter", "left leave", "right enter",
                                             "right over", "right drop"}));
  EXPECT_EQ(calls().back().x, 240);
  data->Release();
}

}  // namespace
