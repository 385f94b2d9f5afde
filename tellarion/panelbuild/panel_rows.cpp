/*
 * Holds the tables from which the main panel and the property panels are built. A row gives a
 * control's class, id, caption, an ordered list of setup calls and the slot under which it is
 * kept; some rows also carry links to other rows or a release_after row number. Small helpers make
 * the usual kinds of row, and WithCommon puts the shared buttons in front and shifts the row
 * numbers to match. The public functions hand out tables built once, and turn classes, slots and
 * panel kinds into ids, fields and names. Since links and release_after refer to rows by position,
 * the order of the rows is part of the data.
 */
#include "panelbuild/panel_rows.h"

#include "ctlkit/control.h"

namespace tellarion::app {

namespace {

using ctlkit::kAttrBorderX;
using ctlkit::kAttrBorderY;
using ctlkit::kAttrGlowSpill;

constexpr long kAttrToggle = 13;
constexpr long kAttrRangeMax = 15;
constexpr long kAttrRangeMin = 16;
constexpr long kAttrRadio = 22;

// The second field is the attribute's number and the third its value, so Attr(kAttrToggle, 1)
// becomes {kAttribute, 13, 1}.
RowCall Attr(long id, long value) { return {RowCall::kAttribute, id, value}; }
RowCall Size(long width, long height) { return {RowCall::kSize, 0, width, height}; }

// Borders and glow of 2, in that order.
std::vector<RowCall> B2() { return {Attr(kAttrBorderX, 2), Attr(kAttrBorderY, 2), Attr(kAttrGlowSpill, 2)}; }

// Appends the lists one after another, keeping their order and any repeats. Join({{kToggle},
// B2()}) gives four calls: toggle, border X, border Y, glow spill.
std::vector<RowCall> Join(std::initializer_list<std::vector<RowCall>> parts) {
  std::vector<RowCall> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const RowCall kG2 = Attr(kAttrGlowSpill, 2);
const RowCall kToggle = Attr(kAttrToggle, 1);
const RowCall kRadio = Attr(kAttrRadio, 1);
const RowCall kFilePath{RowCall::kFilePath};
const RowCall kSoundName{RowCall::kSoundName};
constexpr long kKeepText = ctlkit::kAttrKeepText;

// Without a slot argument the row gets kNoSlot.
PanelRow Label(long id, const char* caption, std::vector<RowCall> calls, int slot = kNoSlot) {
  return {UiClass::kLabel, id, caption, std::move(calls), true, slot};
}
PanelRow Button(long id, const char* caption, std::vector<RowCall> calls, int slot = kNoSlot) {
  return {UiClass::kButton, id, caption, std::move(calls), true, slot};
}
// Fixed text: id 0 and no slot, so a label that has to be reached later through its slot needs
// Label with one instead.
PanelRow Plain(const char* caption) { return Label(0, caption, B2()); }
// The range always starts at 0 and only its upper end varies: 100 for the volumes, 1000 for the
// balances.
PanelRow Knob(long id, const char* caption, long max, int slot) {
  return {UiClass::kSequenceScrollBar, id, caption, {Attr(kAttrRangeMin, 0), Attr(kAttrRangeMax, max), kG2, Size(40, 40)},
          true, slot};
}
// A digit box; the speed box has no lower end.
PanelRow DigitBox(long id, const char* caption, bool range_min, int slot) {
  // The lower end, when wanted, comes first in the list. Duration and Delay therefore get five
  // calls, and Speed gets four.
  std::vector<RowCall> calls;
  if (range_min) calls.push_back(Attr(kAttrRangeMin, 0));
  calls.insert(calls.end(), {Attr(65, 1), Attr(60, 1), kG2, Size(80, 14)});
  return {UiClass::kDigitBox, id, caption, std::move(calls), true, slot};
}
// The keep-text attribute is set before the file path call. The id and slot are the same on every
// panel that has this label; only the caption differs.
PanelRow FileNameLabel(const char* caption) {
  return Label(1304, caption, Join({B2(), {Attr(kKeepText, 1), kFilePath}}), kSlotFileNameLabel);
}
// Built like the file name label, with the sound name call in place of the path; "<No Sound>" is
// the caption it starts from.
PanelRow SoundNameLabel() {
  return Label(1319, "<No Sound>", Join({B2(), {Attr(kKeepText, 1), kSoundName}}), kSlotSoundNameLabel);
}

// The position in this list is the row number, counted from 0. The main panel has no common
// buttons in front, so its numbers are used as written and do not go through WithCommon.
std::vector<PanelRow> MakeMainRows() {
  const std::vector<RowCall> face = {Attr(70, 1), Attr(68, 1)};
  const std::vector<RowCall> folder = {kToggle, Attr(70, 1), Attr(68, 1)};
  // A state call names the state bit first and its wanted value second: On, On is down and On, 0
  // is up. Slide starts down, while Move and Options start up.
  const RowCall down{RowCall::kState, ctlkit::kStateOn, ctlkit::kStateOn};
  const RowCall up{RowCall::kState, ctlkit::kStateOn, 0};
  // The slider rows below are written without their last fields, so this sets the slot afterwards.
  auto kept = [](PanelRow row, int slot) {
    row.slot = slot;
    return row;
  };
  // Slide is row 25 and Move is row 26, and the links below name them by those numbers. A row
  // added or removed above them means changing the links as well.
  std::vector<PanelRow> rows = {
      {UiClass::kLabel, 0, nullptr, {}, false},
      {UiClass::kLabel, 0, nullptr, {}, false},
      {UiClass::kLabel, 0, nullptr, {}, false},
      Button(1168, "_", B2(), kMinimizeButton),
      Button(1156, "X", B2(), kCloseButton),
      Button(1173, "Play", face, kPlayButton),
      Button(1153, "Back", {}, kBackButton),
      Button(1154, "Forward", {}, kForwardButton),
      Button(1155, "Up", {}),
      Button(1181, "Shows", folder, kShowsButton),
      Button(1172, "Pictures", folder, kPicturesButton),
      Button(1159, "Effects", folder, kEffectsButton),
      Button(1184, "Sounds", folder, kSoundsButton),
      Button(1179, "Save", face, kSaveButton),
      Button(1169, "Music", folder, kMusicButton),
      {UiClass::kEditStringBox, 1157, nullptr, {Attr(60, 1), Attr(62, 1)}, true, kKeptByProgram},
      Button(1170, "New", face),
      Button(1161, "First", face, kFirstButton),
      Button(1176, "Previous", face),
      Button(1175, "Next", face),
      Button(1162, "Last", face, kLastButton),
      Button(1152, "Mode 640x480", B2()),
      Button(1160, "Help", B2(), kHelpButton),
      Button(1167, "Max", B2(), kMaxButton),
      Button(1174, "Play From Here", B2(), kPlayFromHereButton),
      Button(1166, "Slide", Join({{kToggle}, B2(), {down}}), kSlideButton),
      Button(1165, "Move", Join({{kToggle}, B2(), {up}}), kMoveButton),
      Button(1158, "Delete", B2(), kDeleteButton),
      Button(1171, "Options", Join({{kToggle}, B2(), {up}}), kOptionsButton),
      kept({UiClass::kSlider, 1183, "Storyboard Slider", Join({B2(), {Attr(70, 1), {RowCall::kDouble, 0, 0, 0, 0.0}}})},
           kStoryboardSlider),
      kept({UiClass::kDataScrollBar, 1182, "Bin Slider",
            Join({{Attr(45, 1)}, B2(),
                  {Attr(kAttrRangeMin, 0), Attr(kAttrRangeMax, 100), Attr(46, 1), {RowCall::kInt, 0, 0},
                   {RowCall::kDouble, 0, 0, 0, 1.0}, {RowCall::kSink}, Attr(ctlkit::kAttrPaintByParent, 1)}})},
           kBinSlider),
  };
  // "Move" and "Slide" tell each other of every change: a pair of which one is down.
  rows[26].links = {{26, 25, 1}, {25, 26, 1}};
  return rows;
}

// The first four rows of every property panel, numbers 0 to 3. WithCommon adds that count as a
// literal 4, so a change in the number of rows here must be made there too.
std::vector<PanelRow> CommonRows() {
  return {
      Button(1312, "Previous", B2(), kSlotPreviousButton),
      Button(1308, "Next", B2(), kSlotNextButton),
      Button(1309, "OK", B2()),
      Button(1296, "Cancel", B2()),
  };
}

// Callers number their rows from 0 without the common buttons; this turns those numbers into
// positions in the whole panel. The picture panel's link from 6 to 23 becomes 10 to 27. Rows
// passed in must not have been shifted already, or they would be moved twice.
std::vector<PanelRow> WithCommon(std::vector<PanelRow> rows) {
  std::vector<PanelRow> all = CommonRows();
  for (PanelRow& row : rows) {
    // Row numbers in links count from the panel's first row.
    for (RowLink& link : row.links) {
      link.from += 4;
      link.to += 4;
    }
    // A negative number means no row is named and must stay negative: adding 4 to -1 would give 3,
    // the Cancel button.
    if (row.release_after >= 0) row.release_after += 4;
    all.push_back(std::move(row));
  }
  return all;
}

// Rows are numbered from 0 at the first row after the common buttons.
std::vector<PanelRow> ShowRows() {
  // File name and Loop are rows 0 and 1, the colour buttons 2 to 10, the two knobs 11 and 12, and
  // the colour depth pair 13 and 14. The numbers written below depend on this order.
  std::vector<PanelRow> rows = {FileNameLabel("Show Filename"), Button(1306, "Loop", Join({{kToggle}, B2()}), kSlotLoopButton)};
  for (int i = 0; i < 9; ++i) {
    // All nine buttons share one id and caption, so only the slot tells them apart. Adding i needs
    // the nine colour slots to have consecutive values, which SlotOf relies on as well.
    rows.push_back(Button(1295, "C", {Attr(ctlkit::kAttrCommandId, 0), kG2}, kSlotColourButton1 + i));
  }
  rows.push_back(Knob(1334, "Master Volume", 100, kSlotMasterVolumeKnob));
  rows.push_back(Knob(1294, "Master Balance", 1000, kSlotMasterBalanceKnob));
  PanelRow eight = Button(1281, "8-bit color", Join({{kToggle, kRadio}, B2()}), kSlot8BitButton);
  // Names the 16-bit button, the last row of the pair.
  eight.release_after = 14;
  rows.push_back(std::move(eight));
  PanelRow sixteen = Button(1282, "16-bit color", Join({{kToggle, kRadio}, B2()}), kSlot16BitButton);
  // The pair tell each other of changes in both directions. The links sit on the later row, so
  // both ends come no later than the row that carries them. In the finished panel they join rows
  // 17 and 18.
  sixteen.links = {{13, 14, 1}, {14, 13, 1}};
  rows.push_back(std::move(sixteen));
  // These start at row 15, after the linked pair, so adding or reordering rows here leaves the
  // numbers above valid.
  const std::vector<PanelRow> rest = {
      Button(1318, "CD Track", B2(), kSlotCdTrackButton),
      Button(1331, "Video Mode", Join({{kToggle}, B2()}), kSlotVideoModeButton),
      Button(1325, "Package", B2(), kSlotPackageButton),
      SoundNameLabel(),
      Button(1301, "Delete Sound", B2(), kSlotDeleteSoundButton),
      Button(1285, "Sound Properties", B2(), kSlotSoundPropertiesButton),
      Label(0, "Background Color", Join({B2(), {Attr(kKeepText, 1)}})),
      Button(1307, "Loop Background Audio", Join({{kToggle}, B2()}), kSlotLoopBackgroundSoundButton),
      Plain("Show Options"),
      Button(1330, "Undo", B2()),
      Plain("Filename:"),
      Plain("Repeat show until Escape"),
      Plain("Display Pictures"),
      Label(0, "Limit show to 256 colors", B2(), kSlot256ColoursLabel),
      Label(0, "Use 65,000 colors", B2(), kSlot65000ColoursLabel),
      Plain("L"),
      Plain("R"),
      Button(1286, "Advanced Controls", B2()),
      Button(1287, "Play Test Sound", B2()),
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return WithCommon(std::move(rows));
}

// The picture and colour panels end with the duration switch, which pairs with the wait switch.
PanelRow DurationEnable(int wait_row, int own_row) {
  // `own_row` must be the position this row really gets in its panel's list, and `wait_row` that
  // of the Wait For Input row. Nothing checks them, so both are kept right by hand.
  PanelRow row = Button(1303, "Duration Enable", Join({{kToggle}, B2()}), kSlotDurationEnableButton);
  row.links = {{wait_row, own_row, 1}, {own_row, wait_row, 1}};
  return row;
}
// `release_after` is the row number of the panel's Duration Enable button, which comes later in
// the list: 23 for pictures and 13 for colours.
PanelRow WaitForInput(int release_after) {
  PanelRow row = Button(1335, "Wait For Input", Join({{kToggle}, B2()}), kSlotWaitForInputButton);
  row.release_after = release_after;
  return row;
}

// Wait For Input is row 6 and Duration Enable row 23, the last one. A row added between them
// changes the 23 in both calls, and one added before row 6 changes the 6 as well. With the common
// buttons the panel has 28 rows.
std::vector<PanelRow> PictureRows() {
  return WithCommon({
      FileNameLabel("Picture Filename"),
      Button(1300, "Delete Picture", B2(), kSlotDeleteButton),
      DigitBox(1302, "Duration", true, kSlotDurationBox),
      Button(1314, "1:1", {kG2}, kSlotOneToOneButton),
      Button(1315, "Fill Screen", {kG2}, kSlotFillScreenButton),
      Button(1316, "Full Size", {kG2}, kSlotFullSizeButton),
      WaitForInput(23),
      SoundNameLabel(),
      Button(1301, "Delete Sound", B2(), kSlotDeleteSoundButton),
      Button(1285, "Sound Properties", B2(), kSlotSoundPropertiesButton),
      Plain("Picture Options"),
      Button(1330, "Undo", B2()),
      Plain("Filename:"),
      Plain("Duration:"),
      Plain("Seconds"),
      Plain("Pause on this picture until mouse click"),
      Plain("Resize pictures to fit the screen by:"),
      Plain("Make picture fill entire screen"),
      Plain("<Fill picon>"),
      Plain("Stretch picture as large as possible"),
      Plain("<Full picon>"),
      Plain("Just center pictures"),
      Plain("<Center picon>"),
      DurationEnable(6, 23),
  });
}

// The same pairing as in the picture panel with fewer rows between: Wait For Input is row 3 and
// Duration Enable row 13, which become 7 and 17 in the finished panel.
std::vector<PanelRow> ColourRows() {
  return WithCommon({
      FileNameLabel("Color Filename"),
      Button(1300, "Delete Color", B2(), kSlotDeleteButton),
      DigitBox(1302, "Duration", true, kSlotDurationBox),
      WaitForInput(13),
      SoundNameLabel(),
      Button(1301, "Delete Sound", B2(), kSlotDeleteSoundButton),
      Button(1285, "Sound Properties", B2(), kSlotSoundPropertiesButton),
      Plain("Color Options"),
      Button(1330, "Undo", B2()),
      Plain("Filename:"),
      Plain("Duration:"),
      Plain("seconds"),
      Plain("Pause on this picture until mouse click"),
      DurationEnable(3, 13),
  });
}

std::vector<PanelRow> FadeRows() {
  // The three speed buttons share these calls and are rows 3, 4 and 5 in the list below.
  const std::vector<RowCall> radio = Join({{kToggle, kRadio}, B2()});
  PanelRow slow = Button(1327, "Slow", radio, kSlotSlowButton);
  PanelRow medium = Button(1328, "Medium", radio, kSlotMediumButton);
  PanelRow fast = Button(1329, "Fast", radio, kSlotFastButton);
  // Slow and Medium both name Fast, the last of the three and the row that carries the links.
  // After the shift the ring runs 7 to 8 to 9 and back to 7.
  slow.release_after = medium.release_after = 5;
  // A ring: a change travels on until it comes back, so one of the three stays down.
  fast.links = {{3, 4, 1}, {4, 5, 1}, {5, 3, 1}};
  return WithCommon({
      FileNameLabel("Fade Filename"),
      Button(1300, "Delete Fade", B2(), kSlotDeleteButton),
      DigitBox(1326, "Speed", false, kSlotSpeedBox),
      std::move(slow),
      std::move(medium),
      std::move(fast),
      SoundNameLabel(),
      Button(1301, "Delete Sound", B2(), kSlotDeleteSoundButton),
      Button(1285, "Sound Properties", B2(), kSlotSoundPropertiesButton),
      Plain("Fade Options"),
      Button(1330, "Undo", B2()),
      Plain("Filename:"),
      Plain("Speed"),
      Plain("Slow"),
      Plain("Medium"),
      Plain("Fast"),
  });
}

// The effect panel; the unknown-file panel has the same rows with three other captions.
std::vector<PanelRow> EffectLikeRows(const char* file_caption, const char* delete_caption, const char* title) {
  // Forward is row 2 and names row 3, Backward, which becomes row 7 once the common buttons are in
  // front.
  PanelRow forward = Button(1305, "Forward", Join({{kToggle, kRadio}, B2()}), kSlotForwardButton);
  forward.release_after = 3;
  return WithCommon({
      FileNameLabel(file_caption),
      Button(1300, delete_caption, B2(), kSlotDeleteButton),
      std::move(forward),
      Button(1292, "Backward", Join({{kToggle}, B2()}), kSlotBackwardButton),
      SoundNameLabel(),
      Button(1301, "Delete Sound", B2(), kSlotDeleteSoundButton),
      Button(1285, "Sound Properties", B2(), kSlotSoundPropertiesButton),
      Plain(title),
      Button(1330, "Undo", B2()),
      Plain("Filename:"),
      Plain("Play effect in reverse"),
  });
}

// Serves both the show's sound and an item's sound. No row here has links or a release_after
// number, so the order can change without renumbering anything. The repeat and delay texts use
// Label with a slot where the other texts use Plain, so that SlotOf can give access to them.
std::vector<PanelRow> SoundRows() {
  const std::vector<RowCall> toggle = Join({{kToggle}, B2()});
  return WithCommon({
      Knob(1333, "Volume", 100, kSlotVolumeKnob),
      Knob(1293, "Balance", 1000, kSlotBalanceKnob),
      DigitBox(1298, "Delay", true, kSlotDelayBox),
      Button(1301, "Delete Sound", B2(), kSlotDeleteSoundButton),
      SoundNameLabel(),
      Button(1321, "Record", toggle, kSlotRecordButton),
      Button(1320, "Play", toggle, kSlotPlayButton),
      Button(1324, "Stop", B2(), kSlotStopButton),
      Button(1332, "Video Properties", B2(), kSlotVideoPropertiesButton),
      Button(1322, "Music Quality", B2(), kSlotMusicQualityButton),
      Button(1323, "Narration Quality", B2(), kSlotNarrationQualityButton),
      Button(1286, "Audio Settings", B2(), kSlotSoundSettingsButton),
      Button(1287, "Audio Test", B2(), kSlotSoundTestButton),
      // A display only: presses do nothing.
      {UiClass::kStringBox, 1283, "Audio Length",
       Join({{{RowCall::kState, ctlkit::kStateDisabled, ctlkit::kStateDisabled}, Attr(60, 1)}, B2()}), true,
       kSlotSoundLengthBox},
      Label(1284, "Audio Level", B2(), kSlotSoundLevelLabel),
      Button(1307, "Loop Background Audio", toggle, kSlotLoopBackgroundSoundButton),
      Plain("Audio Options"),
      Plain("Recording Quality"),
      Button(1330, "Undo", B2()),
      Plain("Filename:"),
      Plain("Duration:"),
      Label(0, "Repeat this sound until end of show", B2(), kSlotRepeatSoundLabel),
      Label(0, "Wait", B2(), kSlotWaitLabel),
      Label(0, "seconds before playing", B2(), kSlotSecondsBeforePlayingLabel),
      Plain("Record Quality"),
      Plain("Narration (Normal Quality)"),
      Plain("Music (High Quality)"),
      Plain("Record"),
      Plain("Stop"),
      Plain("Play"),
      Button(1299, "Delay Enable", toggle, kSlotDelayEnableButton),
      Plain("L"),
      Plain("R"),
  });
}

}  // namespace

// There is no default case, so a compiler that checks enum switches can point out a class added
// without an id. A value outside the enum is treated as a label.
const CLSID& ClassIdOf(UiClass type) {
  switch (type) {
    case UiClass::kLabel: return CLSID_NorvLabel;
    case UiClass::kButton: return CLSID_NorvButton;
    case UiClass::kEditStringBox: return CLSID_NorvEditStringBox;
    case UiClass::kSlider: return CLSID_NorvSlider;
    case UiClass::kDataScrollBar: return CLSID_NorvDataScrollBar;
    case UiClass::kSequenceScrollBar: return CLSID_NorvSequenceScrollBar;
    case UiClass::kDigitBox: return CLSID_NorvDigitBox;
    case UiClass::kStringBox: return CLSID_NorvStringBox;
  }
  return CLSID_NorvLabel;
}

// Unlike ClassIdOf, a value outside the enum gives an empty name, not the label's. The views refer
// to string literals and stay valid for the whole run.
std::string_view ClassNameOf(UiClass type) {
  switch (type) {
    case UiClass::kLabel: return "NorvLabel";
    case UiClass::kButton: return "NorvButton";
    case UiClass::kEditStringBox: return "NorvEditStringBox";
    case UiClass::kSlider: return "NorvSlider";
    case UiClass::kDataScrollBar: return "NorvDataScrollBar";
    case UiClass::kSequenceScrollBar: return "NorvSequenceScrollBar";
    case UiClass::kDigitBox: return "NorvDigitBox";
    case UiClass::kStringBox: return "NorvStringBox";
  }
  return "";
}

// The table is built on the first call and kept until the program ends, so callers may hold on to
// the reference.
const std::vector<PanelRow>& MainPanelRows() {
  static const std::vector<PanelRow> rows = MakeMainRows();
  return rows;
}

// The first call builds all the tables, whatever kind is asked for, and later calls only choose
// one. The references stay valid, and a caller that wants to change a row must copy it. A kind
// that is not listed gets just the four common buttons.
const std::vector<PanelRow>& PropertyPanelRows(int kind) {
  static const std::vector<PanelRow> common = CommonRows();
  static const std::vector<PanelRow> show = ShowRows();
  static const std::vector<PanelRow> picture = PictureRows();
  static const std::vector<PanelRow> colour = ColourRows();
  static const std::vector<PanelRow> fade = FadeRows();
  static const std::vector<PanelRow> effect = EffectLikeRows("Effect Filename", "Delete Effect", "Effect Options");
  static const std::vector<PanelRow> unknown = EffectLikeRows("Filename", "Delete", "Unknown Content File");
  static const std::vector<PanelRow> sound = SoundRows();
  switch (kind) {
    case kPanelUnknownFile:
    case kPanelUnknownFile2: return unknown;
    case kPanelShow: return show;
    case kPanelPicture: return picture;
    case kPanelColour: return colour;
    case kPanelFade: return fade;
    case kPanelEffect: return effect;
    case kPanelShowSound:
    case kPanelItemSound: return sound;
    default: return common;
  }
}

// Returns the field itself, not a copy of the pointer, so the caller can store a control in it or
// clear it. The reference is good only as long as `s` is.
INorvControl*& SlotOf(PropertyPanelSlots& s, int role) {
  // The nine colour roles map straight to array positions: kSlotColourButton1 gives entry 0 and
  // kSlotColourButton9 entry 8. This needs their values to be consecutive.
  if (role >= kSlotColourButton1 && role <= kSlotColourButton9)
    return s.colour_buttons[std::size_t(role - kSlotColourButton1)];
  switch (role) {
    case kSlot8BitButton: return s.eight_bit_button;
    case kSlot256ColoursLabel: return s.eight_bit_label;
    case kSlot16BitButton: return s.high_colour_button;
    case kSlot65000ColoursLabel: return s.high_colour_label;
    case kSlotSoundLengthBox: return s.sound_length_box;
    case kSlotSoundLevelLabel: return s.sound_level_label;
    case kSlotSoundPropertiesButton: return s.sound_properties_button;
    case kSlotSoundSettingsButton: return s.sound_settings_button;
    case kSlotSoundTestButton: return s.sound_test_button;
    case kSlotBackwardButton: return s.backward_button;
    case kSlotBalanceKnob: return s.balance_knob;
    case kSlotMasterBalanceKnob: return s.master_balance_knob;
    case kSlotDelayBox: return s.delay_box;
    case kSlotDelayEnableButton: return s.delay_enable_button;
    case kSlotWaitLabel: return s.wait_label;
    case kSlotSecondsBeforePlayingLabel: return s.seconds_label;
    case kSlotDeleteButton: return s.delete_button;
    case kSlotDeleteSoundButton: return s.delete_sound_button;
    case kSlotDurationBox: return s.duration_box;
    case kSlotDurationEnableButton: return s.duration_enable_button;
    case kSlotFileNameLabel: return s.file_name_label;
    case kSlotForwardButton: return s.forward_button;
    case kSlotLoopButton: return s.loop_button;
    case kSlotLoopBackgroundSoundButton: return s.loop_background_button;
    case kSlotRepeatSoundLabel: return s.repeat_sound_label;
    case kSlotPackageButton: return s.package_button;
    case kSlotNextButton: return s.next_button;
    case kSlotPreviousButton: return s.previous_button;
    case kSlotOneToOneButton: return s.one_to_one_button;
    case kSlotFullSizeButton: return s.full_size_button;
    case kSlotFillScreenButton: return s.fill_screen_button;
    case kSlotCdTrackButton: return s.cd_track_button;
    case kSlotSoundNameLabel: return s.sound_name_label;
    case kSlotPlayButton: return s.play_button;
    case kSlotRecordButton: return s.record_button;
    case kSlotMusicQualityButton: return s.music_quality_button;
    case kSlotNarrationQualityButton: return s.narration_quality_button;
    case kSlotStopButton: return s.stop_button;
    case kSlotSpeedBox: return s.speed_box;
    case kSlotSlowButton: return s.slow_button;
    case kSlotMediumButton: return s.medium_button;
    case kSlotFastButton: return s.fast_button;
    case kSlotVideoModeButton: return s.video_mode_button;
    case kSlotVideoPropertiesButton: return s.video_properties_button;
    case kSlotVolumeKnob: return s.volume_knob;
    case kSlotMasterVolumeKnob: return s.master_volume_knob;
    case kSlotWaitForInputButton: break;
  }
  // Wait For Input arrives here through its break, but so does any role without a case. Callers
  // should therefore pass only property panel roles and leave out rows marked kNoSlot.
  return s.wait_for_input_button;
}

// Both sound kinds share one name, just as they share one table. The unknown-file kinds have no
// case of their own and take the default name, as does any other value.
const char* PropertyPanelName(int kind) {
  switch (kind) {
    case kPanelShow: return "TellarionShowProperties";
    case kPanelPicture: return "TellarionPictureProperties";
    case kPanelColour: return "TellarionColorProperties";
    case kPanelFade: return "TellarionFadeProperties";
    case kPanelEffect: return "TellarionEffectProperties";
    case kPanelShowSound:
    case kPanelItemSound: return "TellarionAudioProperties";
    default: return "TellarionUnknownProperties";
  }
}

}  // namespace tellarion::app
