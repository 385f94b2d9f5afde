// Drag and drop: the data object and its format enumerator as a drop target sees them, the drop
// target's answers to files and to other data, files dragged onto the bin window, and an item
// dragged out of it onto another window's target, cancelled by Escape and by coming back.
#include <gtest/gtest.h>

#include <cstring>

#include "dragdrop/drag_data_object.h"
#include "dragdrop/drop_target.h"
#include "roamer_fixture.h"
#include "win/memory.h"
#include "win/shellapi.h"

namespace imageroamer::test {
namespace {

// Releases one reference at the end of a scope.
template <class T>
struct Held {
  T* p = nullptr;
  // Null is allowed, so a Held can be declared empty and filled through &p, as the enumerator
  // tests do.
  ~Held() {
    if (p != nullptr) p->Release();
  }
};

// Reads the files the way a drop target would. A failed GetData gives an empty list, so a target
// that records paths then records nothing.
std::vector<std::string> DroppedPaths(IDataObject* data) {
  FORMATETC format = DropListFormat();
  STGMEDIUM medium{};
  std::vector<std::string> paths;
  if (FAILED(data->GetData(&format, &medium))) return paths;
  auto drop = static_cast<HDROP>(medium.hGlobal);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH]{};
    DragQueryFileA(drop, i, path, sizeof path);
    paths.push_back(path);
  }
  // The paths are copied into strings by now; the drop handle is not valid after this.
  ReleaseStgMedium(&medium);
  return paths;
}

TEST(DragData, GetDataGivesOneFileAsADropListOfThePathLengthAnd23Bytes) {
  Held<DragDataObject> data{DragDataObject::Create()};
  // Create hands out the object without a counted reference. This one belongs to Held, which
  // releases it at the end of the test.
  data.p->AddRef();
  // The path is set by a drag; a drag with nobody to drop on ends at once.
  data.p->StartDrag("D:\\Photos\\sea.jpg", DROPEFFECT_COPY, data.p, nullptr);
  FORMATETC format = DropListFormat();
  STGMEDIUM medium{};
  ASSERT_EQ(data.p->GetData(&format, &medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  // Null means that the receiver frees the memory, which ReleaseStgMedium does below.
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  const std::string path = "D:\\Photos\\sea.jpg";
  // A header of 20 bytes, the path and three zero bytes: 17 + 23 = 40 for this path.
  ASSERT_EQ(GlobalSize(medium.hGlobal), path.size() + 23);
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
  DWORD files = 0;
  // The header's first field is the offset of the file list, right after the header itself. The 16
  // bytes that follow must be zero, and among them is the flag for wide characters, so the path is
  // read as single bytes.
  std::memcpy(&files, bytes, 4);
  EXPECT_EQ(files, 20u);
  for (int i = 4; i < 20; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 20)), path);
  // The string comparison has already passed the path's own end at byte 37; these are bytes 38 and
  // 39.
  EXPECT_EQ(bytes[20 + path.size() + 1], 0);
  EXPECT_EQ(bytes[20 + path.size() + 2], 0);
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  // Asks again after the first memory was released, so the object has to produce the list anew.
  EXPECT_EQ(DroppedPaths(data.p), std::vector<std::string>{path});

  FORMATETC text{CLIPFORMAT(CF_TEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data.p->GetData(&text, &medium), DV_E_FORMATETC);
}

TEST(DragData, QueryGetDataLooksAtFormatAspectAndMedium) {
  Held<DragDataObject> data{DragDataObject::Create()};
  data.p->AddRef();
  struct Case {
    CLIPFORMAT format;
    DWORD aspect;
    DWORD tymed;
    HRESULT want;
  };
  // The first row is the accepted format and the later ones vary one field of it. The medium is a
  // set of bits, so a request that also allows a stream passes. Text gives E_FAIL here, while
  // GetData answers it with DV_E_FORMATETC.
  const Case cases[] = {
      {CLIPFORMAT(CF_HDROP), DVASPECT_CONTENT, TYMED_HGLOBAL, S_OK},
      {CLIPFORMAT(CF_HDROP), DVASPECT_CONTENT, TYMED_HGLOBAL | TYMED_ISTREAM, S_OK},
      {CLIPFORMAT(CF_HDROP), DVASPECT_CONTENT, TYMED_ISTREAM, DV_E_TYMED},
      {CLIPFORMAT(CF_HDROP), DVASPECT_ICON, TYMED_HGLOBAL, DV_E_DVASPECT},
      {CLIPFORMAT(CF_TEXT), DVASPECT_CONTENT, TYMED_HGLOBAL, E_FAIL},
  };
  for (const Case& c : cases) {
    FORMATETC format{c.format, nullptr, c.aspect, -1, c.tymed};
    EXPECT_EQ(data.p->QueryGetData(&format), c.want) << c.format << " " << c.aspect << " " << c.tymed;
  }
  FORMATETC any{};
  EXPECT_EQ(data.p->GetCanonicalFormatEtc(&any, &any), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(data.p->GetDataHere(&any, nullptr), E_NOTIMPL);
  EXPECT_EQ(data.p->SetData(&any, nullptr, FALSE), E_NOTIMPL);
  EXPECT_EQ(data.p->DAdvise(&any, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data.p->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data.p->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);
  IEnumFORMATETC* formats = nullptr;
  EXPECT_EQ(data.p->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
  EXPECT_EQ(formats, nullptr);
}

TEST(DragData, BothTablesShareOneObject) {
  Held<DragDataObject> data{DragDataObject::Create()};
  data.p->AddRef();
  IDropSource* source = nullptr;
  // Goes from one interface to the other and then to IUnknown, which must be the same pointer
  // whichever interface is asked. That identity is how COM tells that two interfaces belong to one
  // object.
  ASSERT_EQ(static_cast<IDataObject*>(data.p)->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&source)), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(static_cast<IDataObject*>(data.p)));
  IDropTarget* target = nullptr;
  EXPECT_EQ(source->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&target)), E_NOINTERFACE);
  unknown->Release();
  // The count was 1 after AddRef, 2 with source and 3 with unknown; the two releases bring it back
  // to the reference that Held owns.
  EXPECT_EQ(source->Release(), 1u);
}

TEST(DragData, TheDropSourceEndsOnReleaseEscapeOrTheOwnTargetsCancel) {
  Held<DragDataObject> data{DragDataObject::Create()};
  data.p->AddRef();
  // The arguments are whether Escape was pressed and which buttons are down: a held button goes
  // on, a released one drops, and Escape cancels even with the button held.
  EXPECT_EQ(data.p->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  EXPECT_EQ(data.p->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(data.p->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  data.p->Cancel();
  // The button is down and Escape is not pressed, so the cancel can come only from the Cancel call
  // above. The next identical call goes on again, because the request is used up.
  EXPECT_EQ(data.p->QueryContinueDrag(FALSE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(data.p->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK) << "the cancel answers once";
  EXPECT_EQ(data.p->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
}

TEST(FormatList, NextResetSkipAndClone) {
  Held<DragDataObject> data{DragDataObject::Create()};
  data.p->AddRef();
  Held<IEnumFORMATETC> formats;
  ASSERT_EQ(data.p->EnumFormatEtc(DATADIR_GET, &formats.p), S_OK);
  FORMATETC got[3]{};
  // Starts at a value the list can't give, so a Next that leaves the count unwritten is noticed.
  ULONG fetched = 9;
  // Three are asked for and the list has one entry, hence S_FALSE with a count of 1.
  EXPECT_EQ(formats.p->Next(3, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].cfFormat, CF_HDROP);
  EXPECT_EQ(got[0].dwAspect, DVASPECT_CONTENT);
  // The list says 0, though QueryGetData also accepts a request with -1.
  EXPECT_EQ(got[0].lindex, 0);
  EXPECT_EQ(got[0].tymed, TYMED_HGLOBAL);
  EXPECT_EQ(got[0].ptd, nullptr);
  EXPECT_EQ(formats.p->Next(3, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  Held<IEnumFORMATETC> clone;
  // The original stands at its end here, so an entry from the clone shows that the position was
  // not taken over.
  ASSERT_EQ(formats.p->Clone(&clone.p), S_OK);
  EXPECT_EQ(clone.p->Next(1, got, &fetched), S_OK) << "a clone starts at the beginning";
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(formats.p->Reset(), S_OK);
  // The count pointer may be null when one entry is asked for.
  EXPECT_EQ(formats.p->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(formats.p->Reset(), S_OK);
  // Skipping the one entry succeeds and leaves nothing for the Next that follows.
  EXPECT_EQ(formats.p->Skip(1), S_OK);
  EXPECT_EQ(formats.p->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(formats.p->Reset(), S_OK);
  EXPECT_EQ(formats.p->Next(0, got, &fetched), S_FALSE);
  EXPECT_EQ(formats.p->Next(1, nullptr, &fetched), E_INVALIDARG);
  EXPECT_EQ(formats.p->Clone(nullptr), E_INVALIDARG);
}

// A data object offering only text.
class TextData final : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the test's stack, so the counts are fixed and nothing deletes it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetData(FORMATETC* format, STGMEDIUM*) override {
    // Text is recognised but not delivered; a request for a file list gets DV_E_FORMATETC, which
    // is what the drop target has to cope with.
    return format->cfFormat == CF_TEXT ? E_NOTIMPL : DV_E_FORMATETC;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// A drop target of another window: records the files offered and dropped.
class RecordingTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // Hands out the pointer without counting, since the target is a member of the fixture and
    // lives as long as the test does.
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // Reading the paths on entry shows that the files can be had during the drag, before the drop.
    for (const std::string& path : DroppedPaths(data)) events.push_back("enter " + path);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  // Not recorded: how often it is called depends on the mouse steps, and the tests compare the
  // list of events exactly.
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    events.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    for (const std::string& path : DroppedPaths(data)) events.push_back("drop " + path);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  std::vector<std::string> events;
};

class RoamerDragDrop : public RoamerFixture {
 protected:
  void SetUp() override {
    RoamerFixture::SetUp();
    // The two pictures are the folder's whole content in these tests; the text test counts on
    // finding 2 entries.
    MakePicture(drive_ / "P" / "a.jpg");
    MakePicture(drive_ / "P" / "b.jpg", "blue");
  }
  void TearDown() override {
    // The hook refers to locals of DragOut and of the test, so it must not outlive them.
    norv::desktop::set_idle_hook({});
    if (other_ != nullptr) {
      // The registration is taken back while the window still exists, and before target_ goes away
      // with the fixture.
      RevokeDragDrop(other_);
      DestroyWindow(other_);
    }
    RoamerFixture::TearDown();
  }

  // Another program's window at (600, 100) with a drop target.
  void MakeOtherWindow() {
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &DefWindowProcA;
    window_class.lpszClassName = "RoamerDropTestWindow";
    // The result is not tested: in a later test of the same process the class is already
    // registered, and the window can still be made from it.
    RegisterClassExA(&window_class);
    // Covers x 600 to 799 and y 100 to 299, so the points (650, 150) and (660, 160) used by the
    // tests lie inside.
    other_ = CreateWindowExA(0, "RoamerDropTestWindow", "", WS_POPUP | WS_VISIBLE, 600, 100, 200, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(other_, nullptr);
    ASSERT_EQ(RegisterDragDrop(other_, &target_), S_OK);
  }

  // Presses on an item of the bin window and drags it out to the left; `during` acts inside the
  // OLE drag's loop, once per idle step, until it returns false.
  void DragOut(const std::string& name, std::function<bool(int step)> during) {
    BinItem* item = nullptr;
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(app_.browser->FindItem(&item, name.c_str()), S_OK);
    BinItemPosition position{};
    app_.browser->GetItemPosition(item, &position);
    BinLayout layout{};
    app_.browser->GetLayout(&layout);
    // Item position plus scroll offset gives the place in the view, and the constants lead to a
    // point on the tile. An item at (0, 0) without scrolling is pressed at Screen(116, 104).
    const POINT at = Screen(84 + position.x + layout.scrollX + 32, 80 + position.y + layout.scrollY + 24);
    int step = 0;
    bool acting = true;
    norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop& loop) {
      // Idle steps outside a nested loop are passed over. Once `during` returns false it is not
      // called again, so its steps count 0, 1, 2 without a gap.
      if (loop.depth > 0 && acting) acting = during(step++);
    });
    norv::desktop::mouse_move(at.x, at.y);
    norv::desktop::mouse_down(at.x, at.y);
    norv::desktop::run_until_idle();
    // A first short move, handled before the next one, lets the browser begin its own drag before
    // the mouse leaves the view.
    norv::desktop::mouse_move(at.x - 20, at.y);
    norv::desktop::run_until_idle();
    const POINT outside = Screen(40, at.y);
    norv::desktop::mouse_move(outside.x, outside.y);
    norv::desktop::run_until_idle();
    // Has to happen before returning, since the hook holds references to step, acting and during.
    norv::desktop::set_idle_hook({});
    dragged_ = item;
  }

  HWND other_ = nullptr;
  RecordingTarget target_;
  BinItem* dragged_ = nullptr;
};

TEST_F(RoamerDragDrop, AnItemDraggedOutDropsOneFileOnAnotherWindow) {
  Start("D:\\P");
  MakeOtherWindow();
  // Step 0 enters the other window, step 1 moves within it and step 2 releases the button there,
  // after which 2 < 2 ends the acting.
  DragOut("a.jpg", [&](int step) {
    if (step == 0) norv::desktop::mouse_move(650, 150);
    if (step == 1) norv::desktop::mouse_move(660, 160);
    if (step == 2) norv::desktop::mouse_up(660, 160);
    return step < 2;
  });
  // The exact list also shows that no leave comes between entering and dropping.
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter D:\\P\\a.jpg", "drop D:\\P\\a.jpg"}));
  EXPECT_TRUE(fs::exists(drive_ / "P" / "a.jpg")) << "the source stays";
  EXPECT_EQ(app_.drop_target->own_drag(), nullptr);
  EXPECT_NE(GetCapture(), app_.bin_window) << "the browser's drag ended with the drop";
}

TEST_F(RoamerDragDrop, EscapeCancelsTheDragAndTheBrowsersDragGoesOn) {
  Start("D:\\P");
  MakeOtherWindow();
  // Waits for the tile's picture before the drag, so that the same check at the end can tell that
  // it came back.
  ASSERT_TRUE(WaitForPicon("a.jpg", 0xFF0000));
  DragOut("a.jpg", [&](int step) {
    if (step == 0) norv::desktop::mouse_move(650, 150);
    // The key goes to the main window although the mouse is over the other one.
    if (step == 1) PostMessageA(app_.main_window, WM_KEYDOWN, VK_ESCAPE, 0);
    // Held until the loop has answered the key.
    return step < 4;
  });
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter D:\\P\\a.jpg", "leave"}));
  EXPECT_EQ(GetCapture(), app_.bin_window) << "the browser's drag goes on";
  const POINT back = Screen(200, 200);
  // The browser still has its own drag at this point; moving back into the view and releasing the
  // button ends it, and with it the capture.
  norv::desktop::mouse_move(back.x, back.y);
  norv::desktop::mouse_up(back.x, back.y);
  norv::desktop::run_until_idle();
  EXPECT_TRUE(fs::exists(drive_ / "P" / "a.jpg"));
  EXPECT_NE(GetCapture(), app_.bin_window);
  EXPECT_TRUE(WaitForPicon("a.jpg", 0xFF0000)) << "the tile is shown again at its place";
}

TEST_F(RoamerDragDrop, TheDragComingBackOverTheBinWindowIsCancelled) {
  Start("D:\\P");
  MakeOtherWindow();
  // No step releases the button or presses Escape, so the OLE drag can end only because the mouse
  // came back over the bin window.
  DragOut("a.jpg", [&](int step) {
    const POINT over_bin = Screen(200, 200);
    if (step == 0) norv::desktop::mouse_move(650, 150);
    if (step == 1) norv::desktop::mouse_move(over_bin.x, over_bin.y);
    return step < 1;
  });
  EXPECT_EQ(target_.events, (std::vector<std::string>{"enter D:\\P\\a.jpg", "leave"}));
  EXPECT_EQ(GetCapture(), app_.bin_window) << "the browser's own drag goes on in the view";
  const POINT at = Screen(200, 200);
  // The button is still down from DragOut, and releasing it in the view finishes the browser's own
  // drag.
  norv::desktop::mouse_up(at.x, at.y);
  norv::desktop::run_until_idle();
  EXPECT_TRUE(fs::exists(drive_ / "P" / "a.jpg"));
}

TEST_F(RoamerDragDrop, OfSeveralFilesDraggedInOnlyTheLastIsCopied) {
  const fs::path outside = norv::test::fresh_dir("imageroamer-outside");
  MakePicture(outside / "first.jpg");
  MakePicture(outside / "last.jpg", "green");
  Start("D:\\P");
  const POINT at = Screen(300, 300);
  // The order matters: the file expected in the folder is the last in this list.
  const std::vector<std::string> files{(outside / "first.jpg").string(), (outside / "last.jpg").string()};
  EXPECT_EQ(norv::desktop::drag_enter(at.x, at.y, files), DROPEFFECT_COPY);
  EXPECT_EQ(norv::desktop::drag_over(at.x + 3, at.y + 3), DROPEFFECT_COPY);
  EXPECT_EQ(norv::desktop::drag_drop(at.x + 3, at.y + 3), DROPEFFECT_COPY);
  norv::desktop::run_until_idle();
  EXPECT_TRUE(fs::exists(drive_ / "P" / "last.jpg"));
  EXPECT_FALSE(fs::exists(drive_ / "P" / "first.jpg"));
}

TEST_F(RoamerDragDrop, TextOnlyDataIsRefusedAndNothingElseHappens) {
  Start("D:\\P");
  TextData text;
  DWORD effect = DROPEFFECT_NONE;
  // Calls the target directly instead of moving the mouse, so the return values can be checked.
  // Refused data gives -1 and leaves the effect at none.
  EXPECT_EQ(app_.drop_target->DragEnter(&text, MK_LBUTTON, POINTL{300, 300}, &effect), -1);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // Drop and DragLeave still answer S_OK after the refused entry.
  EXPECT_EQ(app_.drop_target->Drop(&text, 0, POINTL{300, 300}, &effect), S_OK);
  EXPECT_EQ(app_.drop_target->DragLeave(), S_OK);
  EXPECT_EQ(fs::directory_iterator(drive_ / "P") == fs::directory_iterator(), false);
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(drive_ / "P")) ++count;
  // Just the two pictures from SetUp, so the refused drop added no file.
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace imageroamer::test
