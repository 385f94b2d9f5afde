// The control as an object, before and beside its window: interfaces, sizes, refused arguments,
// state bits, the host sink and linked controls.
#include <gtest/gtest.h>

#include <string>

#include "control_fixture.h"
#include "norv/test_support.h"
#include "win/storage.h"

namespace {

using control_test::RecordingSink;
using control_test::TestControl;

// Lets a test end a control early: reset() gives back the pointer's reference, as leaving the
// scope does.
struct Released {
  void operator()(TestControl* c) const { c->Release(); }
};
using ControlPtr = std::unique_ptr<TestControl, Released>;

ControlPtr MakeControl() { return ControlPtr(TestControl::Make()); }

// Each successful query hands out a reference of its own, which the loop gives back.
TEST(ControlObject, AnswersItsThreeInterfacesAndUnknownOnly) {
  auto control = MakeControl();
  struct Case {
    const char* name;
    IID iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {"unknown", IID_IUnknown, S_OK},
      {"control", IID_INorvControl, S_OK},
      {"pictures", IID_INorvControlPictures, S_OK},
      {"drop target", IID_IDropTarget, S_OK},
      {"panel", IID_INorvPanel, E_NOINTERFACE},
      {"notify", IID_INorvNotify, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // Starts as a non-null value, so a refusal that forgot to clear the pointer would show.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(control->QueryInterface(c.iid, &out), c.expected) << c.name;
    if (c.expected == S_OK) {
      // Any COM interface pointer may be released as IUnknown, whose three methods come first in
      // every interface.
      static_cast<IUnknown*>(out)->Release();
    } else {
      EXPECT_EQ(out, nullptr) << c.name;
    }
  }
}

// Without a window the control still answers for its sizes: GetRect places the preferred size at
// the origin and marks that with S_FALSE. Calls that need the window, such as those for the
// position, fail with E_FAIL.
TEST(ControlObject, SizesRectsAndRefusedArgumentsWithoutAWindow) {
  auto control = MakeControl();
  RECT rect{};
  control->preferred = SIZE{10, 10};
  EXPECT_EQ(control->GetRect(&rect), S_FALSE);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 10);
  EXPECT_EQ(rect.bottom, 10);

  struct Case {
    const char* name;
    long kind;
    HRESULT expected;
    SIZE size;
  };
  // The handle size reads -1, -1 until it is set. Kinds 0 and 3 can only be read; setting them is
  // refused below.
  const Case get_cases[] = {
      {"preferred", 0, S_OK, {10, 10}},
      {"handle, unset", 1, S_OK, {-1, -1}},
      {"kind 2", 2, E_NOTIMPL, {}},
      {"minimum is the content", 3, S_OK, {0, 0}},
      {"unknown kind", 4, E_INVALIDARG, {}},
      {"negative kind", -1, E_INVALIDARG, {}},
  };
  for (const Case& c : get_cases) {
    SIZE out{};
    EXPECT_EQ(control->GetSize(c.kind, &out), c.expected) << c.name;
    if (c.expected == S_OK) {
      EXPECT_EQ(out.cx, c.size.cx) << c.name;
      EXPECT_EQ(out.cy, c.size.cy) << c.name;
    }
  }
  const SIZE handle{24, 12};
  const Case set_cases[] = {
      {"handle", 1, S_OK, {}}, {"kind 2", 2, E_NOTIMPL, {}}, {"kind 0", 0, E_INVALIDARG, {}}, {"kind 3", 3, E_INVALIDARG, {}}};
  for (const Case& c : set_cases) EXPECT_EQ(control->SetSize(c.kind, &handle), c.expected) << c.name;
  SIZE out{};
  ASSERT_EQ(control->GetSize(1, &out), S_OK);
  EXPECT_EQ(out.cx, 24);
  EXPECT_EQ(out.cy, 12);

  POINT point{};
  // The code for a null argument differs by method: the size calls answer E_FAIL, GetRect answers
  // E_INVALIDARG.
  EXPECT_EQ(control->GetSize(0, nullptr), E_FAIL);
  EXPECT_EQ(control->SetSize(1, nullptr), E_FAIL);
  EXPECT_EQ(control->GetRect(nullptr), E_INVALIDARG);
  EXPECT_EQ(control->GetPosition(&point), E_FAIL);
  EXPECT_EQ(control->SetPosition(&point), E_FAIL);
  EXPECT_EQ(control->Invalidate(nullptr, FALSE), E_FAIL);
  // Destroying a window that was never created succeeds, so clean-up code need not check for one
  // first.
  EXPECT_EQ(control->DestroyWindow(), S_OK);
  EXPECT_EQ(control->GetInt(), 0);
  EXPECT_EQ(control->GetType(), 1);
  EXPECT_EQ(control->SetText("x"), E_NOTIMPL);
  EXPECT_EQ(control->ReloadPictures(2, "face"), E_FAIL);  // no panel
}

// Only bits under the mask change: the new state is the old one without the mask's bits, plus the
// given bits that the mask lets through.
TEST(ControlObject, StateBitsOutsideTheSettableMaskAreRefused) {
  auto control = MakeControl();
  struct Case {
    const char* name;
    DWORD bits, mask;
    HRESULT expected;
    DWORD state;
  };
  // One control runs through all rows, so each state builds on the last and the order matters:
  // 0x20 is set, 0x280 joins it to make 0x2A0 although 0xFFFF was passed, and clearing 0x20 leaves
  // 0x280.
  const Case cases[] = {
      {"pressed is the class's", 0x1, 0x1, E_NOTIMPL, 0},
      {"excited without a window stays clear", 0x8, 0x8, S_OK, 0},
      {"dimmed", 0x20, 0x20, S_OK, 0x20},
      {"selected and look, masked", 0xFFFF, 0x280, S_OK, 0x2A0},
      {"clear dimmed", 0, 0x20, S_OK, 0x280},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control->SetState(c.bits, c.mask), c.expected) << c.name;
    EXPECT_EQ(control->GetState(), c.state) << c.name;
  }
}

// The sinks are declared after the control and so are destroyed before it. The control therefore
// has to let go of them within the test, or it would release a sink that no longer exists.
TEST(ControlObject, SinkIsKeptWithOneReferenceAndGivenBack) {
  auto control = MakeControl();
  RecordingSink first, second;
  EXPECT_EQ(control->SetNotify(&first), S_OK);
  EXPECT_EQ(first.references, 1u);
  EXPECT_EQ(control->SetNotify(&second), S_OK);
  EXPECT_EQ(first.references, 0u);
  EXPECT_EQ(second.references, 1u);
  EXPECT_EQ(control->SetNotify(nullptr), S_OK);
  EXPECT_EQ(second.references, 0u);
  control->SetNotify(&first);
  control.reset();  // the control ends with the sink still set
  EXPECT_EQ(first.references, 0u);
}

// The cookie given to SetLink is what the linked control receives with the change. The recorded
// cookies pile up over the whole test.
TEST(ControlObject, ChangesTravelAlongLinksOnceAndNotBack) {
  auto a = MakeControl(), b = MakeControl(), c = MakeControl();
  // a -> b -> a: a change of a reaches b once and stops before a.
  a->SetLink(b.get(), 7);
  b->SetLink(a.get(), 9);
  a->Change();
  EXPECT_EQ(b->linked_cookies, std::vector<long>{7});
  EXPECT_TRUE(a->linked_cookies.empty());
  // a -> b -> c: a chain of three passes through.
  b->SetLink(c.get(), 11);
  a->Change();
  EXPECT_EQ(c->linked_cookies, std::vector<long>{11});
  // A cleared link tells nobody.
  a->SetLink(nullptr, 5);
  a->Change();
  // One entry came from the loop and one from the chain; the change after the link was cleared
  // added none.
  EXPECT_EQ(b->linked_cookies.size(), 2u);
}

// Attributes carry numbers and pointers alike in a LONG_PTR, which is why the text is cast on its
// way in.
TEST(ControlObject, AttributesAndStreamsWorkOnTheControl) {
  auto control = MakeControl();
  std::int32_t command = 0;  // attributes are written as 32 bits
  EXPECT_EQ(control->GetAttribute(56, &command), S_OK);
  EXPECT_EQ(command, -1);
  EXPECT_EQ(control->SetAttribute(21, reinterpret_cast<LONG_PTR>("Play")), S_OK);
  EXPECT_STREQ(control->look().text, "Play");
  EXPECT_EQ(control->SetAttribute(82, TRUE), S_OK);
  DWORD effect = DROPEFFECT_MOVE;
  // The null data object is never reached, because attribute 82 has the control refuse drops
  // first.
  EXPECT_EQ(control->DragEnter(nullptr, 0, POINTL{0, 0}, &effect), E_NOTIMPL);

  const std::u16string file = (norv::test::fresh_dir("control_streams") / "control.stg").u16string();
  IStorage* storage = nullptr;
  // An assertion that stops the test, since the calls below would otherwise work on a null
  // storage.
  ASSERT_EQ(StgCreateDocfile(file.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
  EXPECT_EQ(control->Save(storage), S_OK);
  auto loaded = MakeControl();
  EXPECT_EQ(loaded->Load(storage), S_OK);
  // Released before the text is read back, so the loaded control must hold its own copy.
  storage->Release();
  EXPECT_STREQ(loaded->look().text, "Play");
  char text[80] = {};
  // The call passes no length, so the caller's buffer has to be large enough for the text.
  EXPECT_EQ(loaded->GetAttribute(21, text), S_OK);
  EXPECT_STREQ(text, "Play");
  EXPECT_EQ(loaded->Save(nullptr), E_INVALIDARG);
}

// Loading goes through the panel's site, which logs each call; without a panel the control has
// nobody to ask and fails.
TEST(ControlObject, ReloadingAPictureBindsItsKindAndHasThePanelLoadItAfresh) {
  control_test::FakePanel panel(0, 0, 60, 40);
  panel.site.known = {"face", "back"};
  auto control = MakeControl();
  EXPECT_EQ(control->ReloadPictures(2, "face"), E_FAIL);  // not in a panel yet
  panel.AddControl(control.get(), 0);
  struct Case {
    const char* name;
    const char* picture;
    std::vector<std::string> calls;
  };
  // Each row releases the name bound by the row before, so the order counts. A name the site does
  // not know is still bound and the call still returns S_OK, but with no picture found the closing
  // addref is left out.
  const Case cases[] = {
      {"first binding", "face", {"addref:face", "reload:face", "get:face", "addref:face"}},
      {"the kind bound anew", "back", {"release:face", "addref:back", "reload:back", "get:back", "addref:back"}},
      {"a name the store does not know", "none", {"release:back", "addref:none", "reload:none", "get:none"}},
  };
  for (const Case& c : cases) {
    panel.site.calls.clear();
    EXPECT_EQ(control->ReloadPictures(2, c.picture), S_OK) << c.name;
    EXPECT_EQ(panel.site.calls, c.calls) << c.name;
    // Binding the same kind again replaces its entry instead of adding another.
    ASSERT_EQ(control->pictures().entries().size(), 1u) << c.name;
    EXPECT_EQ(control->pictures().entries()[0].name, c.picture) << c.name;
  }
  EXPECT_EQ(control->ReloadPictures(2, nullptr), E_INVALIDARG);
  // The control is still in the panel here, yet holds no counted reference to it. The panel has to
  // outlive the control, which the order of declaration ensures.
  EXPECT_EQ(panel.references, 0u);
}

// A global because the lambda handed to DebugDescribe captures nothing and so cannot reach a local
// string.
std::string g_described;

TEST(ControlObject, DescribesItselfByTextAndType) {
  auto control = MakeControl();
  std::snprintf(control->look().text, sizeof control->look().text, "%s", "Play");
  control->DebugDescribe([](LPCSTR text) { g_described = text; });
  EXPECT_EQ(g_described, "text: 'Play', type: 1");
}

}  // namespace
