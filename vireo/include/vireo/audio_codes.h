#pragma once
// Results of the engine's sound mixer (facility 0x820). The engine reports the codes that reach
// it; the mixer itself logs nothing.

#include "win/types.h"

namespace vireo::audio_codes {

inline constexpr HRESULT kNoDevice = HRESULT(0xE8200001);           // create, initialise or capabilities failed
inline constexpr HRESULT kNo16BitStereo = HRESULT(0xE8200002);      // primary buffer lacks 16-bit stereo
inline constexpr HRESULT kNoExclusiveLevel = HRESULT(0xE8200003);   // exclusive cooperative level refused
inline constexpr HRESULT kNoPrimaryBuffer = HRESULT(0xE8200004);    // primary buffer could not be made
inline constexpr HRESULT kCursorQueryFailed = HRESULT(0xE8200005);  // play/write cursor query failed
inline constexpr HRESULT kNoPlayBuffer = HRESULT(0xE8200006);       // primary format or secondary buffer failed
inline constexpr HRESULT kNoBufferCaps = HRESULT(0xE8200007);       // secondary capabilities unreadable
inline constexpr HRESULT kLockFailed = HRESULT(0xE8200009);         // a buffer lock failed
inline constexpr HRESULT kBufferTooSmall = HRESULT(0xE820000A);     // below three seconds of output
inline constexpr HRESULT kWouldNotPlay = HRESULT(0xE820000B);       // the play buffer would not start
inline constexpr HRESULT kStopFailed = HRESULT(0xE820000C);         // could not be stopped or cleared
inline constexpr HRESULT kNoBackgroundTrack = HRESULT(0xE820000D);  // no memory for the background track
inline constexpr HRESULT kBadBackgroundFile = HRESULT(0xE820000E);  // background is no supported WAVE file
inline constexpr HRESULT kNoOverlayTrack = HRESULT(0xE820000F);     // no memory for the overlay track
inline constexpr HRESULT kBadOverlayFile = HRESULT(0xE8200010);     // overlay is no supported WAVE file

}  // namespace vireo::audio_codes
