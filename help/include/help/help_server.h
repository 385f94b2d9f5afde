// The help server as a host program sees it: the class and interface identifiers, the failure
// record that a host hands to ShowPage, and the interface that puts help pages into a window
// of the host's.
#pragma once

#include <cstdint>

#include "win/guid.h"
#include "win/types.h"
#include "win/unknown.h"

inline constexpr CLSID CLSID_HelpServer{
    0xC500599F, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IHelpServer{
    0x8335E602, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

// A failure: category 4 is fatal with a fatal code 1 to 6 (7: nothing failed); any other
// category is the number of a message page.
struct HelpError {
  std::int32_t category;
  std::int32_t code;
  HRESULT hr;
};
static_assert(sizeof(HelpError) == 12);

inline constexpr std::int32_t kHelpFatal = 4;
inline constexpr HelpError kHelpSuccess{kHelpFatal, 7, 0};
// Fatal codes: what failed.
inline constexpr std::int32_t kFatalViewport = 1;
inline constexpr std::int32_t kFatalRender = 2;
inline constexpr std::int32_t kFatalPanel = 3;
inline constexpr std::int32_t kFatalDirectory = 4;
inline constexpr std::int32_t kFatalUserInterface = 5;
inline constexpr std::int32_t kFatalReporting = 6;

// What ShowPage's kind asks for: a full path, or a page of the content folder that becomes the
// home page; any other kind shows the home page.
inline constexpr long kShowFullPath = 1;
inline constexpr long kShowNewHome = 3;

struct IHelpServer : IUnknown {
  virtual HRESULT ShowPage(long reserved, long kind, const char* name, HelpError* onFailure) = 0;
  virtual HRESULT SetValue(long value) = 0;
  virtual HRESULT Open(HWND panelWindow) = 0;
};
