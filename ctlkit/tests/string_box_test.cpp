// The string box: its text and values, the visible part with its dot marks, sizes, its stream
// (with a face the file never ended), and editing scripts on the headless desktop that check the
// text, the caret, the beeps and what the host's sink heard.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "norv/test_support.h"
#include "slider/norv_slider.h"
#include "stringbox/norv_string_box.h"
#include "text_box_fixture.h"
#include "win/storage.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using button_test::As;
using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using ctlkit::NorvStringBox;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;
using text_box_test::TextOf;

// The initialiser runs for its side effect: the variable is in the environment before the first
// test starts, so the clock is already virtual whenever a test first needs it. The 1 overwrites a
// value the caller's shell may have set.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// Size kind 2 is no size but a pair of text indices: cx is the first visible character and cy the
// end of the visible part, which reaches the text's length when the back is not cut.
SIZE VisibleRange(INorvControl* box) {
  SIZE range{};
  EXPECT_EQ(box->GetSize(2, &range), S_OK);
  return range;
}

// A box whose text area is `area` pixels wide.
ControlPtr Box(LONG area, bool frameless = false) {
  ControlPtr box = MakeControl(CLSID_NorvStringBox);
  if (frameless) box->SetAttribute(ctlkit::kAttrBoxFrameless, 1);
  // The handle is wider than the text area by 14 pixels with a frame and by 4 without, so the
  // caller can think in text pixels: Box(60) asks for a handle of 74. The frame style is set
  // first, the order in which the object test below checks the area.
  const SIZE size{area + (frameless ? 4 : 14), -1};
  box->SetSize(ctlkit::kSizeHandle, &size);
  return box;
}

TEST(StringBoxObject, StartsEmptyWithItsSizeAndAnUncomputedView) {
  ControlPtr box = MakeControl(CLSID_NorvStringBox);
  EXPECT_EQ(box->GetType(), ctlkit::kTypeStringBox);
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_OlderNorvStringBox), ctlkit::FindLibraryClass("NorvStringBox"));
  SIZE handle{};
  EXPECT_EQ(box->GetSize(ctlkit::kSizeHandle, &handle), S_OK);
  // 164 is the 150 pixel text area plus the 14 of the frame.
  EXPECT_EQ(handle.cx, 164);
  EXPECT_EQ(handle.cy, 14);
  EXPECT_EQ(As<NorvStringBox>(box)->text_area_width(), 150);
  // An end of -1 marks a view that has not been worked out, which differs from the 0 an empty
  // computed view would give. Code reading the range has to expect it.
  EXPECT_EQ(VisibleRange(box.get()).cy, -1) << "visible end before the first computation";
  EXPECT_EQ(box->SetSize(ctlkit::kSizeHandle, nullptr), E_FAIL);
  // With -1 for both sides the width of 164 still holds, so going frameless only widens the text
  // area: 164 - 4 = 160.
  const SIZE frameless{-1, -1};
  box->SetAttribute(ctlkit::kAttrBoxFrameless, 1);
  box->SetSize(ctlkit::kSizeHandle, &frameless);
  EXPECT_EQ(As<NorvStringBox>(box)->text_area_width(), 160);
}

TEST(StringBoxObject, TextAndValues) {
  ControlPtr box = MakeControl(CLSID_NorvStringBox);
  EXPECT_EQ(box->SetText(nullptr), E_INVALIDARG);
  // S_FALSE is a success code, so a caller must test the result with SUCCEEDED and not compare it
  // with S_OK.
  EXPECT_EQ(box->SetText("12.5"), S_FALSE);
  // The text is the only value set here, and both numbers are read from it: the integer loses the
  // fraction, the double keeps it.
  EXPECT_EQ(box->GetInt(), 12);
  double value = 0;
  EXPECT_EQ(box->GetDouble(&value), S_OK);
  EXPECT_EQ(value, 12.5);
  EXPECT_EQ(box->GetDouble(nullptr), E_INVALIDARG);
  struct Buffer {
    const char* name;
    long size;
    HRESULT result;
  };
  // The box still holds "12.5", four characters, so 5 bytes is the smallest buffer that takes it
  // with its terminator. A smaller one is refused with E_FAIL rather than given a cut text.
  for (const Buffer& b : {Buffer{"text plus NUL", 5, S_OK}, Buffer{"one byte less", 4, E_FAIL}}) {
    char text[8] = {};
    EXPECT_EQ(box->GetText(text, b.size), b.result) << b.name;
  }
  EXPECT_EQ(box->GetText(nullptr, 10), E_INVALIDARG);
  EXPECT_EQ(box->SetDouble(1.5), S_OK);
  // A double is written with six decimals, so setting a number and reading the text back does not
  // give its shortest form.
  EXPECT_EQ(TextOf(box.get()), "1.500000");
  EXPECT_EQ(box->SetInt(-42), S_OK);
  EXPECT_EQ(TextOf(box.get()), "-42");
  box->SetText(std::string(150, 'x').c_str());
  EXPECT_EQ(TextOf(box.get()), std::string(99, 'x')) << "cut to 99 characters";
}

TEST(StringBoxObject, VisiblePartsAndTheirDots) {
  struct Case {
    const char* name;
    LONG area;
    long keep_start;
    long dots;
    const char* text;
    bool cut_front, cut_back;
    const char* starts;  // what the visible text starts with
  };
  // The 26 letters are far too wide for 60 pixels, while "short" has room to spare in 400, so the
  // outcomes do not hang on exact glyph widths. Keep start decides which end is cut, and the dots
  // attribute whether the cut is marked.
  const Case cases[] = {
      {"fits whole", 400, 1, 1, "short", false, false, "short"},
      {"keep start cuts the back with dots", 60, 1, 1, "abcdefghijklmnopqrstuvwxyz", false, true, "ab"},
      {"without keep start the front goes", 60, 0, 1, "abcdefghijklmnopqrstuvwxyz", true, false, "..."},
      {"no dots when turned off", 60, 1, 0, "abcdefghijklmnopqrstuvwxyz", false, true, "abc"},
  };
  for (const Case& c : cases) {
    ControlPtr box = Box(c.area);
    box->SetAttribute(ctlkit::kAttrBoxKeepStart, c.keep_start);
    box->SetAttribute(ctlkit::kAttrBoxEllipsis, c.dots);
    box->SetText(c.text);
    auto* concrete = As<NorvStringBox>(box);
    // The visible text is asked for before the range. An uncomputed range ends at -1, which is
    // below every text length and would pass for a cut back in the check on cy.
    const std::string visible = concrete->visible_text();
    const SIZE range = VisibleRange(box.get());
    EXPECT_EQ(range.cx > 0, c.cut_front) << c.name;
    EXPECT_EQ(range.cy < LONG(std::strlen(c.text)), c.cut_back) << c.name;
    // rfind from position 0 can match only at the front, so this is a prefix test.
    EXPECT_EQ(visible.rfind(c.starts, 0), 0u) << c.name << ": " << visible;
    const bool ends_in_dots = visible.size() >= 3 && visible.substr(visible.size() - 3) == "...";
    // Dots at the back stand for a cut back only. A cut front has its dots at the start and ends
    // in the text's own last letters.
    EXPECT_EQ(ends_in_dots, c.cut_back && c.dots == 1) << c.name << ": " << visible;
  }
}

TEST(StringBoxObject, ShortVisiblePartsKeepTheirCharactersOrShowOneDotEach) {
  // An area for about two characters: no trailing dots under 4 characters, and a cut front shows
  // as many dots as the part has characters.
  ControlPtr box = Box(14);
  box->SetText("WWWWWWWW");
  auto* concrete = As<NorvStringBox>(box);
  const std::string kept = concrete->visible_text();
  ASSERT_GT(kept.size(), 0u);
  ASSERT_LT(kept.size(), 4u);
  EXPECT_EQ(kept, std::string(kept.size(), 'W'));
  box->SetAttribute(ctlkit::kAttrBoxKeepStart, 0);
  // The text is set again after the attribute, so that the visible part is chosen under the new
  // setting. A part of two characters is then expected as "..", since three dots would be longer
  // than the part they replace.
  box->SetText("WWWWWWWW");
  const std::string front_cut = concrete->visible_text();
  EXPECT_EQ(front_cut, std::string(front_cut.size(), '.'));
}

TEST(StringBoxObject, AttributesAndTheirDefaults) {
  ControlPtr box = MakeControl(CLSID_NorvStringBox);
  struct Case {
    long id;
    std::int32_t initial, set;
  };
  for (const Case& c : {Case{ctlkit::kAttrBoxKeepStart, 1, 0}, Case{ctlkit::kAttrBoxFrameless, 0, 1},
                        Case{ctlkit::kAttrBoxFramelessBevel, 0, 1}, Case{ctlkit::kAttrBoxEllipsis, 1, 0},
                        Case{ctlkit::kAttrBoxTextColor, 0x00FF00, 0x123456}}) {
    // -1 is none of the initial or set values, so a getter that reported success without writing
    // would be caught.
    std::int32_t value = -1;
    EXPECT_EQ(box->GetAttribute(c.id, &value), S_OK);
    EXPECT_EQ(value, c.initial) << c.id;
    EXPECT_EQ(box->SetAttribute(c.id, c.set), S_OK);
    EXPECT_EQ(box->GetAttribute(c.id, &value), S_OK);
    EXPECT_EQ(value, c.set) << c.id;
  }
  char face[32] = {};
  EXPECT_EQ(box->GetAttribute(ctlkit::kAttrBoxFontName, face), S_OK);
  EXPECT_STREQ(face, "Arial");
  // The face travels as a pointer inside the integer argument. The temporary string dies at the
  // end of this statement, so the box has to copy the characters during the call, and it keeps 29
  // of the 40.
  EXPECT_EQ(box->SetAttribute(ctlkit::kAttrBoxFontName, LONG_PTR(std::string(40, 'f').c_str())), S_OK);
  EXPECT_EQ(box->GetAttribute(ctlkit::kAttrBoxFontName, face), S_OK);
  EXPECT_EQ(std::string(face), std::string(29, 'f'));
  std::int16_t size = 0;
  // Only 0x20 comes back from 0x8020: the top bit of the 16 bit size is dropped, which would
  // otherwise make it negative. The size is read into a 16 bit variable, unlike the 32 bit
  // attributes above.
  EXPECT_EQ(box->SetAttribute(ctlkit::kAttrBoxFontSize, 0x8020), S_OK);
  EXPECT_EQ(box->GetAttribute(ctlkit::kAttrBoxFontSize, &size), S_OK);
  EXPECT_EQ(size, 0x20);
}

// ---- Stream --------------------------------------------------------------------------------------

IStorage* FreshStorage(const char* name) {
  // The caller owns the one reference returned and releases it. On failure the result is null,
  // which is why the tests assert on it before going on.
  const std::u16string file = (norv::test::fresh_dir("string_box") / name).u16string();
  IStorage* storage = nullptr;
  EXPECT_EQ(StgCreateDocfile(file.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
  return storage;
}

// The stream is opened for exclusive use, so this works only once Save has let go of its own
// stream. A stream that cannot be opened gives an empty vector.
std::vector<BYTE> StreamOf(IStorage* storage) {
  IStream* stream = nullptr;
  EXPECT_EQ(storage->OpenStream(u"NorvStringBoxAttributes", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream),
            S_OK);
  // The buffer is larger than the 56 bytes expected, so a record that grew would show in the size
  // instead of being cut to fit.
  std::vector<BYTE> bytes(80);
  ULONG read = 0;
  if (stream != nullptr) {
    stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    stream->Release();
  }
  bytes.resize(read);
  return bytes;
}

TEST(StringBoxStream, SavesFiftySixBytesAndLoadsThemBack) {
  ControlPtr box = MakeControl(CLSID_NorvStringBox);
  // All three values differ from a new box's, so when the second box reports the high colour and
  // the size they can only have come from the stream.
  box->SetAttribute(ctlkit::kAttrBoxTextColor, 0x010203);
  box->SetAttribute(ctlkit::kAttrBoxTextColorHigh, 0x040506);
  box->SetAttribute(ctlkit::kAttrBoxFontSize, 18);
  IStorage* storage = FreshStorage("box.stg");
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(box->Save(storage), S_OK);
  const std::vector<BYTE> bytes = StreamOf(storage);
  ASSERT_EQ(bytes.size(), 56u);
  EXPECT_EQ(bytes[0], 5);
  // Numbers are stored low byte first: 0x010203 begins with 03 at offset 4. The face field takes
  // the 30 bytes from 16 to 45, and the font size follows at 46.
  EXPECT_EQ(bytes[4], 0x03);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[16])), "Arial");
  EXPECT_EQ(bytes[46], 18);
  ControlPtr loaded = MakeControl(CLSID_NorvStringBox);
  EXPECT_EQ(loaded->Load(storage), S_OK);
  std::int32_t colour = 0;
  loaded->GetAttribute(ctlkit::kAttrBoxTextColorHigh, &colour);
  EXPECT_EQ(colour, 0x040506);
  std::int16_t size = 0;
  loaded->GetAttribute(ctlkit::kAttrBoxFontSize, &size);
  EXPECT_EQ(size, 18);
  storage->Release();
  EXPECT_EQ(box->Save(nullptr), E_INVALIDARG);
  EXPECT_EQ(box->Load(nullptr), E_INVALIDARG);
}

TEST(StringBoxStream, AMissingStreamFailsAndAnUnendedFaceIsEndedInItsField) {
  IStorage* empty = FreshStorage("empty.stg");
  ASSERT_NE(empty, nullptr);
  ControlPtr box = MakeControl(CLSID_NorvStringBox);
  EXPECT_TRUE(FAILED(box->Load(empty)));
  empty->Release();

  IStorage* storage = FreshStorage("unended.stg");
  ASSERT_NE(storage, nullptr);
  IStream* stream = nullptr;
  ASSERT_EQ(storage->CreateStream(u"NorvStringBoxAttributes", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                  0, &stream),
            S_OK);
  // The record is built by hand, since Save would write an ended face. It has the length and first
  // byte of a saved one.
  std::vector<BYTE> record(56, 0);
  record[0] = 5;
  std::memset(&record[16], 'F', 30);  // the whole field, no terminator
  record[46] = 12;
  ULONG written = 0;
  stream->Write(record.data(), ULONG(record.size()), &written);
  stream->Release();
  EXPECT_EQ(box->Load(storage), S_OK);
  char face[64] = {};
  EXPECT_EQ(box->GetAttribute(ctlkit::kAttrBoxFontName, face), S_OK);
  // The last of the field's 30 bytes is given up for the terminator, leaving 29. Without that,
  // reading the face would run on into the size byte 12 at offset 46.
  EXPECT_EQ(std::string(face), std::string(29, 'F'));
  storage->Release();
}

// ---- Editing on the desktop ----------------------------------------------------------------------

struct Scene : text_box_test::Scene {
  explicit Scene(LONG area = 150) : text_box_test::Scene(CLSID_NorvStringBox, area) {}
};

// Press and release are sent separately, with the messages drained after each, because the state
// changes in two steps: the box's own focus bit at the press, the window focus only at the
// release. Code that needs keyboard input must not rely on the bit alone.
TEST(StringBoxEditing, AClickSetsTheFocusBitAtThePressAndTakesTheFocusAtTheRelease) {
  Scene scene;
  desktop::mouse_down(130, 130);
  desktop::run_until_idle();
  EXPECT_TRUE(scene.box->GetState() & ctlkit::kStateFocused);
  EXPECT_NE(GetFocus(), scene.concrete()->window());
  desktop::mouse_up(130, 130);
  desktop::run_until_idle();
  EXPECT_EQ(GetFocus(), scene.concrete()->window());
  EXPECT_EQ(scene.sink.events, (Events{"press", "down", "release"}));
}

TEST(StringBoxEditing, TypingScripts) {
  struct Case {
    const char* name;
    const char* initial;
    std::vector<int> keys_before;  // keys after the click, before typing
    const char* typed;
    int ending_key;  // VK_RETURN or VK_ESCAPE; 0: none
    const char* text;
    Events events;  // after the click's press, down and release
    std::size_t beeps;
  };
  // In the Backspace case Home and two Rights put the caret at 2 in "abcd"; Backspace takes "b",
  // Delete takes "c", and "ad" is left. In the last case the click has already put the caret at
  // the end, so End beeps as Right does; Home moves, then Left and Backspace beep at the front:
  // four in all. Enter reports "click" only if the text changed, and Escape restores the text from
  // before the edit.
  const Case cases[] = {
      {"typed then Enter", "", {}, "hello", VK_RETURN, "hello", {"click"}, 0},
      {"typed then Escape", "keep", {}, "xyz", VK_ESCAPE, "keep", {"unchanged"}, 0},
      {"Enter without a change", "same", {}, "", VK_RETURN, "same", {"unchanged"}, 0},
      {"Home inserts at the front", "bc", {VK_HOME}, "a", VK_RETURN, "abc", {"click"}, 0},
      {"Backspace and Delete", "abcd", {VK_HOME, VK_RIGHT, VK_RIGHT, VK_BACK, VK_DELETE}, "", VK_RETURN, "ad",
       {"click"}, 0},
      {"cursor keys at the ends beep", "ab", {VK_END, VK_RIGHT, VK_HOME, VK_LEFT, VK_BACK}, "", VK_RETURN, "ab",
       {"unchanged"}, 4},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.box->SetText(c.initial);
    scene.ClickAt(140);  // past the end of every initial text: the caret goes after it
    // The click's own three events are dropped here, so each case lists only what the edit caused.
    scene.sink.events.clear();
    for (int key : c.keys_before) scene.Key(key);
    scene.Type(c.typed);
    if (c.ending_key != 0) scene.Key(c.ending_key);
    EXPECT_EQ(TextOf(scene.box.get()), c.text) << c.name;
    EXPECT_EQ(scene.sink.events, c.events) << c.name;
    EXPECT_EQ(desktop::beep_log().size(), c.beeps) << c.name;
    // Enter and Escape both end the edit, and with it the focus bit, whether or not the text
    // changed.
    EXPECT_FALSE(scene.box->GetState() & ctlkit::kStateFocused) << c.name;
  }
}

// Typing meets the same limit of 99 as SetText, but differently: SetText cuts a longer text
// without complaint, while a typed character is refused with one beep and the text stays whole.
TEST(StringBoxEditing, NinetyNineCharactersTakeNoMoreAndBeep) {
  Scene scene;
  scene.box->SetText(std::string(99, 'a').c_str());
  scene.ClickAt(10);
  scene.Type("b");
  EXPECT_EQ(TextOf(scene.box.get()), std::string(99, 'a'));
  EXPECT_EQ(desktop::beep_log(), (std::vector<UINT>{0x30}));
}

TEST(StringBoxEditing, TypingPastTheAreaCutsTheFrontAndTheStartShowsAgainAfterwards) {
  Scene scene(60);
  scene.ClickAt(5);
  scene.Type("abcdefghijklmnopqrst");
  auto* box = scene.concrete();
  // While editing, the view follows the caret, so the front is cut although keep start is on by
  // default.
  EXPECT_GT(VisibleRange(scene.box.get()).cx, 0);
  EXPECT_EQ(std::string(box->visible_text()).substr(0, 3), "...");
  // The caret stands after the last visible character.
  POINT caret{};
  ASSERT_TRUE(GetCaretPos(&caret));
  // The caret index counts within the visible text, dots included, and not within the whole text.
  EXPECT_EQ(box->caret_index(), std::strlen(box->visible_text()));
  EXPECT_GT(caret.x, 7);
  // Ending the edit brings keep start back into force: the view returns to index 0 and the dots
  // move from the front to the back.
  scene.Key(VK_RETURN);
  EXPECT_EQ(VisibleRange(scene.box.get()).cx, 0);
  const std::string after = box->visible_text();
  EXPECT_EQ(after.substr(0, 2), "ab");
  EXPECT_EQ(after.substr(after.size() - 3), "...");
}

// Both setters report S_OK and yet leave the text alone, so that a program updating the box cannot
// overwrite what the user is typing. The result does not tell a caller that the value is shown.
TEST(StringBoxEditing, SetIntAndSetDoubleWaitWhileTheBoxIsFocused) {
  Scene scene;
  scene.ClickAt(10);
  scene.Type("typed");
  EXPECT_EQ(scene.box->SetInt(7), S_OK);
  EXPECT_EQ(scene.box->SetDouble(1.5), S_OK);
  EXPECT_EQ(TextOf(scene.box.get()), "typed");
}

// ---- Links ---------------------------------------------------------------------------------------

TEST(StringBoxLinks, FollowsSlidersAndOtherBoxes) {
  struct Case {
    const char* name;
    bool from_slider;  // else from another string box
    long cookie;
    const char* before;
    const char* after;
    Events events;
  };
  // The slider stands at 7 of 10. Cookie 5 passes the value as it is, and cookie 6 passes it
  // mirrored, 10 - 7 = 3. From another box only cookie 5 has an effect.
  const Case cases[] = {
      {"slider value, cookie 5", true, 5, "", "7", {"click"}},
      {"slider value mirrored, cookie 6", true, 6, "", "3", {"click"}},
      {"the same text again: no click", true, 5, "7", "7", {}},
      {"a box's text, cookie 5", false, 5, "old", "linked", {"click"}},
      {"a box with cookie 6 changes nothing", false, 6, "old", "old", {}},
      {"an unknown cookie changes nothing", true, 9, "old", "old", {}},
  };
  for (const Case& c : cases) {
    ControlPtr box = MakeControl(CLSID_NorvStringBox);
    EventSink sink;
    box->SetText(c.before);
    // The sink is attached after the initial text, so only events caused by the link are recorded.
    box->SetNotify(&sink);
    ControlPtr next = MakeControl(CLSID_NorvStringBox);
    // The three controls form a chain, source to box to next. The second link has cookie 5, so a
    // mirrored 3 reaches the end as 3 and is not mirrored again.
    box->SetLink(next.get(), 5);
    ControlPtr source = MakeControl(c.from_slider ? CLSID_NorvSlider : CLSID_NorvStringBox);
    source->SetLink(box.get(), c.cookie);
    if (c.from_slider) {
      // The maximum comes before the value, because the mirrored result is worked out from both.
      source->SetAttribute(ctlkit::kAttrMaximum, 10);
      source->SetInt(7);
    } else {
      source->SetText("linked");
      // A string box tells its link when an edit ends.
      As<NorvStringBox>(source)->NotifyLinked(nullptr);
    }
    EXPECT_EQ(TextOf(box.get()), c.after) << c.name;
    EXPECT_EQ(sink.events, c.events) << c.name;
    // A change that reached the box goes on down the chain.
    const bool passed_on = c.cookie == 5 || (c.cookie == 6 && c.from_slider);
    // The text goes on even where the box itself saw no change: with "7" already in place there is
    // no click, yet the empty next box still receives "7". A cookie the box ignores leaves next
    // empty.
    EXPECT_EQ(TextOf(next.get()), passed_on ? c.after : "") << c.name;
    // The sink was declared after the box and so is destroyed before it. Detaching it keeps the
    // box from holding a pointer to a dead sink.
    box->SetNotify(nullptr);
  }
}

}  // namespace
