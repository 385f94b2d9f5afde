// The rows from which the authoring program builds its main panel and its property panels: per
// row the control's class, id, caption, the calls made on it before it is added, and where the
// program keeps it. The order of the rows is the order in which the controls reach their panel,
// which the panel file matches its entries to, so each panel's description lists the same rows.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "program/property_slots.h"
#include "win/guid.h"
#include "win/types.h"

struct INorvControl;

namespace tellarion::app {

enum class UiClass {
  kLabel,
  kButton,
  kEditStringBox,
  kSlider,
  kDataScrollBar,
  kSequenceScrollBar,
  kDigitBox,
  kStringBox,
};

const CLSID& ClassIdOf(UiClass type);
// The class's name as panel descriptions write it.
std::string_view ClassNameOf(UiClass type);

// One call made on a control after its caption and id and before it is added.
struct RowCall {
  enum Kind {
    kAttribute,  // SetAttribute(id, value)
    kSize,       // SetSize(1, {value, value2})
    kState,      // SetState(value, id): id is the mask
    kInt,        // SetInt(value)
    kDouble,     // SetDouble(real)
    kSink,       // SetNotify(sink) here rather than after the last call
    kFilePath,   // the caption becomes the current record's main file (the show's file name)
    kSoundName,  // the caption becomes the name of the record's sound file, when it has one
    kText,             // SetText(text)
    kStringAttribute,  // SetAttribute(id, text)
  };
  Kind kind;
  long id = 0;
  long value = 0;
  long value2 = 0;
  double real = 0.0;
  const char* text = nullptr;
};

// A link made right after a row is added: SetLink on row `from` with row `to`.
struct RowLink {
  int from;
  int to;
  long cookie;
};

inline constexpr int kNoSlot = -1;
// The main panel's folder-path box, kept by the program rather than the window.
inline constexpr int kKeptByProgram = -2;

struct PanelRow {
  UiClass type;
  long id = 0;                      // 0: no AttrControlId
  const char* caption = nullptr;    // null: no AttrText
  std::vector<RowCall> calls;
  bool sink = true;                 // false: no SetNotify at all
  int slot = kNoSlot;               // where the program keeps the pointer
  std::vector<RowLink> links;       // made right after this row is added
  int release_after = -1;           // the row after whose links the program lets go; -1: its own
  long add_flag = 2;                // INorvPanel::AddControl's flags
};

// The main window's kept controls of the main panel, by role.
enum MainPanelControl : int {
  kMinimizeButton,
  kCloseButton,
  kPlayButton,
  kBackButton,
  kForwardButton,
  kShowsButton,
  kPicturesButton,
  kEffectsButton,
  kSoundsButton,
  kSaveButton,
  kMusicButton,
  kFirstButton,
  kLastButton,
  kHelpButton,
  kMaxButton,
  kPlayFromHereButton,
  kSlideButton,
  kMoveButton,
  kDeleteButton,
  kOptionsButton,
  kStoryboardSlider,
  kBinSlider,
  kMainPanelControlCount,
};

// The property window's control slots, by role; the nine colour buttons follow each other.
enum PropertySlot : int {
  kSlot8BitButton,
  kSlot256ColoursLabel,
  kSlot16BitButton,
  kSlot65000ColoursLabel,
  kSlotSoundLengthBox,
  kSlotSoundLevelLabel,
  kSlotSoundPropertiesButton,
  kSlotSoundSettingsButton,
  kSlotSoundTestButton,
  kSlotBackwardButton,
  kSlotBalanceKnob,
  kSlotMasterBalanceKnob,
  kSlotColourButton1,
  kSlotColourButton9 = kSlotColourButton1 + 8,
  kSlotDelayBox,
  kSlotDelayEnableButton,
  kSlotWaitLabel,
  kSlotSecondsBeforePlayingLabel,
  kSlotDeleteButton,
  kSlotDeleteSoundButton,
  kSlotDurationBox,
  kSlotDurationEnableButton,
  kSlotFileNameLabel,
  kSlotForwardButton,
  kSlotLoopButton,
  kSlotLoopBackgroundSoundButton,
  kSlotRepeatSoundLabel,
  kSlotPackageButton,
  kSlotNextButton,
  kSlotPreviousButton,
  kSlotOneToOneButton,
  kSlotFullSizeButton,
  kSlotFillScreenButton,
  kSlotCdTrackButton,
  kSlotSoundNameLabel,
  kSlotPlayButton,
  kSlotRecordButton,
  kSlotMusicQualityButton,
  kSlotNarrationQualityButton,
  kSlotStopButton,
  kSlotSpeedBox,
  kSlotSlowButton,
  kSlotMediumButton,
  kSlotFastButton,
  kSlotVideoModeButton,
  kSlotVideoPropertiesButton,
  kSlotVolumeKnob,
  kSlotMasterVolumeKnob,
  kSlotWaitForInputButton,
  kPropertySlotCount,
};

// The property panel's control slot of a role.
INorvControl*& SlotOf(PropertyPanelSlots& slots, int role);

// The kinds of property panel.
enum PropertyPanelKind : int {
  kPanelUnknownFile = 0,
  kPanelShow = 1,
  kPanelPicture = 2,
  kPanelColour = 3,
  kPanelFade = 4,
  kPanelEffect = 5,
  kPanelShowSound = 7,
  kPanelItemSound = 8,
  kPanelUnknownFile2 = 9,
};

const std::vector<PanelRow>& MainPanelRows();
// Every row of a property panel of that kind, the four common buttons first.
const std::vector<PanelRow>& PropertyPanelRows(int kind);
// The panel file a kind loads. Kinds without a panel of their own load the unknown-file panel,
// whose first entries are the same four buttons.
const char* PropertyPanelName(int kind);

}  // namespace tellarion::app
