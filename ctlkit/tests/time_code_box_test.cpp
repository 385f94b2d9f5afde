// The time-code box: values shown at the three rates and with fields, the rate switches, typing
// scripts on the headless desktop (what is shown, the caret cell, beeps and the host's events),
// and its "NorvTimeBoxAttributes" stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/com_ref.h"
#include "norv/test_support.h"
#include "text_box_fixture.h"
#include "timecode/norv_time_code_box.h"
#include "win/storage.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using button_test::ControlPtr;
using button_test::MakeControl;
using ctlkit::NorvTimeCodeBox;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// Set by a namespace-scope initializer, so the variable is in the environment before main starts a
// test.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

NorvTimeCodeBox* Concrete(const ControlPtr& box) { return button_test::As<NorvTimeCodeBox>(box); }

// Adds to the shared text-box scene what is particular to this control: access to the concrete
// object and clicks aimed at character cells. Cells count every character shown, separators
// included, so in "00:00:00:00" cell 2 is a colon.
struct Scene : text_box_test::Scene {
  Scene() : text_box_test::Scene(CLSID_NorvTimeCodeBox) {}
  NorvTimeCodeBox* object() { return concrete<NorvTimeCodeBox>(); }
  const std::string& Shown() { return object()->text(); }
  // The screen point in the middle of a cell.
  POINT Cell(long cell) {
    const RECT strip = object()->Strip();
    const SIZE size = object()->cell();
    // The strip is relative to the control, whose corner is taken to be at (120, 120) on the
    // screen. Half a cell is added both ways so that the click is clear of the cell's borders.
    return POINT{LONG(120 + strip.left + cell * size.cx + size.cx / 2), LONG(120 + strip.top + size.cy / 2)};
  }
  void ClickCell(long cell) {
    desktop::click(Cell(cell).x, Cell(cell).y);
    // Clicks only queue messages; they must be handled before a test looks at the caret, the text
    // or the events.
    desktop::run_until_idle();
  }
  void ClickOutside() {
    desktop::click(380, 180);
    desktop::run_until_idle();
  }
};

TEST(TimeCodeBoxValues, ShownAtEachRate) {
  struct Case {
    long drop, fps25, value;
    const char* shown;
  };
  // Drop-frame skips labels ;00 and ;01 at every minute not divisible by ten, so frame 1800 is
  // labelled 00:01:00;02. Ten minutes hold 18000 - 9 * 2 = 17982 frames and an hour six times
  // that, 107892. At 25 frames per second an hour is 90000.
  const Case cases[] = {
      {0, 0, 1800, "00:01:00:00"},   {0, 0, 107999, "00:59:59:29"}, {0, 0, 108000, "01:00:00:00"},
      {1, 0, 1800, "00:01:00;02"},   {1, 0, 17982, "00:10:00;00"},  {1, 0, 107892, "01:00:00;00"},
      {0, 1, 90000, "01:00:00:00"},  {0, 1, 1499, "00:00:59:24"},
      {0, 0, 100 * 108000, "99:59:59:29"},  // past two hour digits: the last time code (mended)
  };
  for (const Case& c : cases) {
    ControlPtr box = MakeControl(CLSID_NorvTimeCodeBox);
    // The rate is chosen before the value because switching to drop-frame converts a count already
    // held: 1800 would become 1798.
    box->SetAttribute(ctlkit::kAttrDropFrame, c.drop);
    box->SetAttribute(ctlkit::kAttr25Fps, c.fps25);
    EXPECT_EQ(box->SetInt(c.value), S_OK);
    EXPECT_EQ(Concrete(box)->text(), c.shown) << c.value;
    // A count past the last time code is shown as that last one, so only smaller counts are
    // expected back unchanged.
    if (c.value < 100 * 108000) {
      EXPECT_EQ(box->GetInt(), c.value) << c.shown;
    }
  }
  ControlPtr box = MakeControl(CLSID_NorvTimeCodeBox);
  EXPECT_EQ(box->GetType(), ctlkit::kTypeTimeCodeBox);
  EXPECT_EQ(Concrete(box)->text(), "00:00:00:00");
  // -1 stands for no value: it shows as dashes and reads back as -1, not as zero.
  box->SetInt(-1);
  EXPECT_EQ(Concrete(box)->text(), "--:--:--:--");
  EXPECT_EQ(box->GetInt(), -1);
  char text[16];
  EXPECT_EQ(box->GetText(text, sizeof text), E_NOTIMPL);
  EXPECT_EQ(box->SetText("1"), E_NOTIMPL);
}

TEST(TimeCodeBoxValues, FieldsCountHalfFrames) {
  ControlPtr box = MakeControl(CLSID_NorvTimeCodeBox);
  box->SetAttribute(ctlkit::kAttrFields, 1);
  EXPECT_EQ(Concrete(box)->text(), "00:00:00:00.0");
  // With fields on, values count half frames: 3601 is 1800 frames and one field, shown as one
  // minute with field digit 1.
  box->SetInt(3601);
  EXPECT_EQ(Concrete(box)->text(), "00:01:00:00.1");
  EXPECT_EQ(box->GetInt(), 3601);
  box->SetInt(-1);
  EXPECT_EQ(Concrete(box)->text(), "--:--:--:--.-");
  box->SetAttribute(ctlkit::kAttrFields, 0);
  EXPECT_EQ(Concrete(box)->text(), "--:--:--:--");
}

TEST(TimeCodeBoxValues, RateSwitchesKeepOrConvertTheShownLabel) {
  struct Case {
    long before;
    const char* shown;
    long after;
  };
  // Switching to drop-frame keeps the label, not the count. 3610 reads 00:02:00:10, and the two
  // minutes skip four labels, giving 3606. 1800 reads 00:01:00:00, a label drop-frame does not
  // have; taking off two lands on 1798, the ;28 of the second before.
  for (const Case& c : {Case{3610, "00:02:00;10", 3606}, Case{1800, "00:00:59;28", 1798}}) {
    ControlPtr box = MakeControl(CLSID_NorvTimeCodeBox);
    box->SetInt(c.before);
    box->SetAttribute(ctlkit::kAttrDropFrame, 1);
    EXPECT_EQ(Concrete(box)->text(), c.shown) << c.before;
    EXPECT_EQ(box->GetInt(), c.after) << c.before;
  }
  // 25 frames per second keeps the count and shows it at the new rate.
  ControlPtr box = MakeControl(CLSID_NorvTimeCodeBox);
  box->SetInt(1500);
  box->SetAttribute(ctlkit::kAttr25Fps, 1);
  EXPECT_EQ(Concrete(box)->text(), "00:01:00:00");
  EXPECT_EQ(box->GetInt(), 1500);
}

TEST(TimeCodeBoxEditing, TypingScripts) {
  struct Case {
    const char* name;
    long initial;  // -1: dashes
    bool fields;
    const char* typed;
    int ending;  // VK_RETURN, VK_ESCAPE, or 0: a click outside
    const char* shown;
    Events events;
  };
  // Typed digits overwrite cell by cell from the first one. "00007500" puts 75 in the seconds,
  // committed as 1:15. An edit that changed the value ends with "click"; one that left or restored
  // it ends with "unchanged".
  const Case cases[] = {
      {"seconds past 59 are carried", 0, false, "00007500", 0, "00:01:15:00", {"press", "down", "click"}},
      {"leaving without a change", 1800, false, "", 0, "00:01:00:00", {"press", "down", "unchanged"}},
      {"Return turns the dashes left into zeros", -1, false, "12", VK_RETURN, "12:00:00:00",
       {"press", "down", "click"}},
      {"Escape brings back the start", 1800, false, "99", VK_ESCAPE, "00:01:00:00", {"press", "down", "unchanged"}},
      {"a field digit above 1 is committed as 1", 0, true, "000000007", VK_RETURN, "00:00:00:00.1",
       {"press", "down", "click"}},
  };
  for (const Case& c : cases) {
    Scene scene;
    if (c.fields) scene.box->SetAttribute(ctlkit::kAttrFields, 1);
    scene.box->SetInt(c.initial);
    // This click gives the box the focus, puts the caret on the first digit and accounts for the
    // "press" and "down" that open each event list.
    scene.ClickCell(0);
    EXPECT_TRUE(scene.box->GetState() & ctlkit::kStateFocused) << c.name;
    EXPECT_EQ(GetFocus(), scene.object()->window()) << c.name;
    scene.Type(c.typed);
    if (c.ending != 0)
      scene.Key(c.ending);
    else
      scene.ClickOutside();
    EXPECT_EQ(scene.Shown(), c.shown) << c.name;
    EXPECT_EQ(scene.sink.events, c.events) << c.name;
    EXPECT_FALSE(scene.box->GetState() & ctlkit::kStateFocused) << c.name;
    // However the edit ends, by key or by a click elsewhere, the focus must be back with the
    // host's window.
    EXPECT_EQ(GetFocus(), scene.backdrop.hwnd) << c.name;
  }
}

TEST(TimeCodeBoxEditing, TheCaretSkipsSeparatorsAndTheEndsBeep) {
  Scene scene;
  scene.ClickCell(0);
  EXPECT_EQ(scene.object()->caret_cell(), 0);
  // Left on the first digit has nowhere to go: it beeps and the caret stays, as the next key shows
  // by reaching cell 1.
  scene.Key(VK_LEFT);
  EXPECT_EQ(desktop::beep_log().size(), 1u);
  scene.Key(VK_RIGHT);
  EXPECT_EQ(scene.object()->caret_cell(), 1);
  scene.Key(VK_RIGHT);
  EXPECT_EQ(scene.object()->caret_cell(), 3);
  scene.Key(VK_BACK);
  EXPECT_EQ(scene.object()->caret_cell(), 1);
  // A character that is no digit beeps and leaves the text alone. The total of two also proves
  // that the moves in between were silent.
  scene.Type("x");
  EXPECT_EQ(desktop::beep_log().size(), 2u);
  EXPECT_EQ(scene.Shown(), "00:00:00:00");
  // The keypad's decimal key types two zeros.
  scene.Type("45");
  // Typing began at cell 1, so the 4 became the second hour digit and the 5 went over the colon to
  // the first minute digit.
  EXPECT_EQ(scene.Shown(), "04:50:00:00");
  scene.ClickCell(0);
  // Bits 16 to 23 of the message's LPARAM are the scan code, and 0x53 is the keypad's decimal key;
  // the low word is a repeat count of 1. The two zeros replace "04" and leave the caret past the
  // colon, at cell 3.
  SendMessageA(scene.object()->window(), WM_CHAR, '.', LPARAM(0x53 << 16 | 1));
  EXPECT_EQ(scene.Shown(), "00:50:00:00");
  EXPECT_EQ(scene.object()->caret_cell(), 3);
  // A click on a separator puts the caret on the next digit.
  scene.ClickCell(5);
  EXPECT_EQ(scene.object()->caret_cell(), 6);
  scene.Key(VK_RETURN);
}

TEST(TimeCodeBoxStream, OneHundredAndFourBytesWithTheFaceEndedInItsField) {
  const std::u16string file = (norv::test::fresh_dir("time_code_box") / "box.stg").u16string();
  IStorage* storage = nullptr;
  ASSERT_EQ(StgCreateDocfile(file.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
  ControlPtr box = MakeControl(CLSID_NorvTimeCodeBox);
  box->SetAttribute(ctlkit::kAttrBoxTextColorHigh, 0x0A0B0C);
  box->SetAttribute(ctlkit::kAttrBoxFontSize, 20);
  box->SetAttribute(ctlkit::kAttrDropFrame, 1);
  EXPECT_EQ(box->Save(storage), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(storage->OpenStream(u"NorvTimeBoxAttributes", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stream),
            S_OK);
  // Larger than the expected 104 bytes, so that a stream that had grown would show in the count
  // read.
  std::vector<BYTE> bytes(200);
  ULONG read = 0;
  stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  ASSERT_EQ(read, 104u);
  EXPECT_EQ(bytes[0], 6);
  // The colour is stored low byte first, so 0x0A0B0C starts with 0x0C. The face occupies bytes 16
  // to 95 and the font size follows at 96; these offsets are the saved format, and moving a field
  // would make existing files unreadable.
  EXPECT_EQ(bytes[8], 0x0C);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[16])), "Arial");
  EXPECT_EQ(bytes[96], 20);
  // A face that fills its field unended is ended inside it.
  std::memset(&bytes[16], 'F', 80);
  LARGE_INTEGER start{};
  // Reading moved the stream's position, so it goes back to the start to overwrite the record
  // instead of appending to it.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  stream->Write(bytes.data(), 104, nullptr);
  // The stream was opened for exclusive use and has to be released before Load can open it again.
  stream->Release();
  ControlPtr loaded = MakeControl(CLSID_NorvTimeCodeBox);
  EXPECT_EQ(loaded->Load(storage), S_OK);
  // Drop starts at -1 so that the 0 expected below shows the attribute was really read.
  std::int32_t colour = 0, size = 0, drop = -1;
  loaded->GetAttribute(ctlkit::kAttrBoxTextColorHigh, &colour);
  loaded->GetAttribute(ctlkit::kAttrBoxFontSize, &size);
  loaded->GetAttribute(ctlkit::kAttrDropFrame, &drop);
  EXPECT_EQ(colour, 0x0A0B0C);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(drop, 0) << "the rate is not saved";
  char face[128] = {};
  loaded->GetAttribute(ctlkit::kAttrBoxFontName, face);
  EXPECT_EQ(std::string(face), std::string(79, 'F'));
  storage->Release();
  EXPECT_EQ(box->Save(nullptr), E_INVALIDARG);
  EXPECT_EQ(box->Load(nullptr), E_INVALIDARG);
}

}  // namespace
