// The ids of the capture UI's controls. Each id is the control's slot in the panel window and its
// attribute 32; the panel file stores the controls in the order the panel window adds them.
#pragma once

namespace fotrix::ui {

inline constexpr int kControlSlots = 154;
inline constexpr int kPageCount = 7;

// Pages of the panel (the panel's looks).
inline constexpr int kPageMain = 0;
inline constexpr int kPagePreview = 1;
inline constexpr int kPageAdjust = 2;
inline constexpr int kPageSetup = 3;
inline constexpr int kPageTimeLapse = 4;
inline constexpr int kPageAfterPreview = 5;
inline constexpr int kPageMini = 6;

enum Id : int {
  kQuit = 1,
  kMinimize = 2,
  kRestore = 3,
  kSnap = 4,
  kSave = 5,
  kPrint = 6,
  kEmail = 7,
  kHelp = 8,
  kPreview = 9,
  kAdjust = 10,
  kSetup = 11,
  kAbout = 12,
  kStatusGraphic = 13,
  kStatusText = 14,
  kFirstSegment = 15,  // the eleven progress segments 15..25
  kOneMore = 25,
  kOpenSnapPad = 26,
  kMainPicture = 29,
  kBatteryLow = 32,
  kVideoHot = 33,
  kStatusViewLabel = 34,
  kMixer = 35,
  kVolume = 36,
  kAudioOn = 37,
  kPowerPreviewLabel = 43,
  kFirstTab = 44,  // tab labels 44, 46 .. 60; the slider of tab t is t + 1
  kLastTab = 60,
  kTabValueBox = 62,
  kAdjustProcess = 63,
  kAdjustReset = 64,
  kAdjustCrop = 65,
  kAdjustZoom = 66,
  kPictureSizeChoice = 67,
  kBitDepthChoice = 69,
  kProcessSpeed = 71,
  kRotationChoice = 73,
  kAutoSnapModeChoice = 76,
  kCameraSourceChoice = 78,
  kSnapModeChoice = 80,
  kColourChoice = 82,
  kTerminationChoice = 84,
  kNewWindowChoice = 86,
  kShowAfterSnapChoice = 88,
  kPreviewTypeChoice = 90,
  kPictureFormat = 92,
  kSetupLoad = 95,
  kSetupSave = 96,
  kTimeLapse = 97,
  kPanelName = 98,
  kIntervalCount = 103,
  kIntervalUnitChoice = 104,
  kSunday = 107,  // 107 Sunday, 108 Monday .. 113 Saturday
  kSaturday = 113,
  kAllDay = 115,
  kSpecificTimes = 117,
  kTimeLapseFormat = 122,
  kFileName = 125,
  kFromTime = 126,
  kToTime = 127,
  kMin = 130,
  kMax = 131,
  kClose = 132,
  kSnapStop = 134,
  kFirstTabIndicator = 135,  // the indicator of tab t is t + 91
  kLastTabIndicator = 151,
  kHoverIndicator = 153,
};

// The popup menus' slots.
enum PopupSlot : int {
  kPopupPictureSize,
  kPopupBitDepth,
  kPopupSnapMode,
  kPopupCameraSource,
  kPopupColour,
  kPopupNewWindow,
  kPopupTermination,
  kPopupShowAfterSnap,
  kPopupAutoSnapMode,
  kPopupPreviewType,
  kPopupPictureFormat,
  kPopupUnused,
  kPopupIntervalUnit,
  kPopupSecondFormat,
  kPopupRotation,
  kPopupSlots,
};

}  // namespace fotrix::ui
