// The requests of the camera's Windows NT driver ("\\.\FtxTHP" and the LPT number), its version
// range, its preview statuses and the codes of its events.
#pragma once

#include "win/ioctl.h"
#include "win/types.h"

namespace fotrixp {

// CTL_CODE places the device type from bit 16 up, the function from bit 2 and the method in the
// two lowest bits: function 0x800 with METHOD_BUFFERED (0) gives 0x80002000. Being constexpr, the
// result can be checked by the assertions below.
constexpr DWORD FtxRequest(DWORD function, DWORD method = METHOD_BUFFERED) {
  return CTL_CODE(0x8000, function, method, FILE_ANY_ACCESS);
}

inline constexpr DWORD IOCTL_FTX_GET_VERSION = FtxRequest(0x800);
inline constexpr DWORD IOCTL_FTX_LOCK_PORT = FtxRequest(0x801);
inline constexpr DWORD IOCTL_FTX_UNLOCK_PORT = FtxRequest(0x802);
inline constexpr DWORD IOCTL_FTX_WAIT_EVENT = FtxRequest(0x803);
inline constexpr DWORD IOCTL_FTX_DETECT = FtxRequest(0x804);
inline constexpr DWORD IOCTL_FTX_POWER_ON = FtxRequest(0x805);
inline constexpr DWORD IOCTL_FTX_POWER_OFF = FtxRequest(0x806);
inline constexpr DWORD IOCTL_FTX_SET_STATUS_HOLD = FtxRequest(0x809);
inline constexpr DWORD IOCTL_FTX_RESET_STATUS_HOLD = FtxRequest(0x80A);
inline constexpr DWORD IOCTL_FTX_GET_STATUS_HOLD = FtxRequest(0x80B);
inline constexpr DWORD IOCTL_FTX_RESTART_READOUT = FtxRequest(0x80C);
// METHOD_NEITHER is 3, so 0x80D becomes 0x2034 and then 0x2037. Windows hands the driver the
// caller's own buffer address for such a request instead of a system copy, which suits the bulk
// reads.
inline constexpr DWORD IOCTL_FTX_READ_LINES = FtxRequest(0x80D, METHOD_NEITHER);
inline constexpr DWORD IOCTL_FTX_SET_AUTOFEED = FtxRequest(0x80E);
inline constexpr DWORD IOCTL_FTX_SET_POWER_MODE = FtxRequest(0x80F);
inline constexpr DWORD IOCTL_FTX_SET_TERMINATION = FtxRequest(0x810);
inline constexpr DWORD IOCTL_FTX_SET_LINE_MODE = FtxRequest(0x811);
inline constexpr DWORD IOCTL_FTX_SET_SHORT_LINE = FtxRequest(0x812);
inline constexpr DWORD IOCTL_FTX_CANCEL = FtxRequest(0x813);
inline constexpr DWORD IOCTL_FTX_READ_COLOR_PREVIEW = FtxRequest(0x814, METHOD_NEITHER);
inline constexpr DWORD IOCTL_FTX_WAIT_FIELD = FtxRequest(0x820);
inline constexpr DWORD IOCTL_FTX_READ_GREY_PREVIEW = FtxRequest(0x821, METHOD_NEITHER);
inline constexpr DWORD IOCTL_FTX_GET_BYTES_REMAINING = FtxRequest(0x822);
inline constexpr DWORD IOCTL_FTX_GET_STATUS = FtxRequest(0x823);
inline constexpr DWORD IOCTL_FTX_CLEAR_STATUS = FtxRequest(0x824);
inline constexpr DWORD IOCTL_FTX_GET_LINE_LENGTH = FtxRequest(0x825);
inline constexpr DWORD IOCTL_FTX_DETACH = FtxRequest(0x826);

// These numbers are an agreement with the driver. A changed function number or method in one of
// these five stops the build instead of sending a request the driver does not know.
static_assert(IOCTL_FTX_GET_VERSION == 0x80002000);
static_assert(IOCTL_FTX_READ_LINES == 0x80002037);
static_assert(IOCTL_FTX_READ_COLOR_PREVIEW == 0x80002053);
static_assert(IOCTL_FTX_READ_GREY_PREVIEW == 0x80002087);
static_assert(IOCTL_FTX_DETACH == 0x80002098);

// Both ends belong to the range: a high word of 3 with any low word is accepted.
inline constexpr DWORD kFtxDriverVersionLowest = 0x00030000;
inline constexpr DWORD kFtxDriverVersionHighest = 0x0003FFFF;

// Preview statuses: a frame, no video signal, a frame over-exposed; negative: a failure.
inline constexpr HRESULT kFtxPreviewNoVideo = HRESULT(0x68090011);
// The top bit is clear in both preview statuses, so FAILED() is false for them and a reader has to
// compare with them by value.
inline constexpr HRESULT kFtxPreviewHot = HRESULT(0x68090012);

// The driver writes one of these as the output of IOCTL_FTX_WAIT_EVENT. Zero ends the event
// thread, and a number without a name here, such as 7, is ignored by Dispatch.
enum FtxDriverEvent : DWORD {
  kFtxEventStop = 0,
  kFtxEventPowerOn = 1,
  kFtxEventPowerOff = 2,
  kFtxEventVideo = 3,
  kFtxEventNoVideo = 4,
  kFtxEventHot = 5,
  kFtxEventNotHot = 6,
  kFtxEventBatteryLow = 8,
  kFtxEventBatteryGood = 9,
};

// The grey preview DIB the driver fills: header, 256-entry colour table, 160 x 120 pixels.
inline constexpr DWORD kFtxGreyPreviewBytes = 20264;

}  // namespace fotrixp
