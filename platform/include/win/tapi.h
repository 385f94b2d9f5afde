// Telephony: the line calls of TAPI32.DLL, a built-in module that is absent (LoadLibraryA fails
// with ERROR_MOD_NOT_FOUND) unless a test installs line devices (norv/tapi_test.h); the machine
// has no modem otherwise.
#pragma once

#include <cstddef>

#include "win/types.h"

NORV_DECLARE_HANDLE(HLINEAPP);
using LPHLINEAPP = HLINEAPP*;
using LINECALLBACK = void (*)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR param2, DWORD_PTR param3);

inline constexpr LONG LINEERR_BADDEVICEID = LONG(0x80000002);
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = LONG(0x8000000C);
inline constexpr LONG LINEERR_INVALAPPHANDLE = LONG(0x80000015);
inline constexpr LONG LINEERR_INVALPOINTER = LONG(0x80000035);
inline constexpr LONG LINEERR_OPERATIONUNAVAIL = LONG(0x80000049);
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = LONG(0x8000004D);

inline constexpr DWORD LINEINITIALIZEEXOPTION_USEHIDDENWINDOW = 0x00000001;

struct LINEINITIALIZEEXPARAMS {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwOptions;
  HANDLE hEvent;  // or the completion port
  DWORD dwCompletionKey;
};
using LPLINEINITIALIZEEXPARAMS = LINEINITIALIZEEXPARAMS*;

struct LINEEXTENSIONID {
  DWORD dwExtensionID0, dwExtensionID1, dwExtensionID2, dwExtensionID3;
};
using LPLINEEXTENSIONID = LINEEXTENSIONID*;

struct LINEDIALPARAMS {
  DWORD dwDialPause, dwDialSpeed, dwDigitDuration, dwWaitForDialtone;
};

// The device capabilities record as far as line version 2.0 (252 bytes); variable parts (the
// line's name) follow it within dwTotalSize.
struct LINEDEVCAPS {
  DWORD dwTotalSize, dwNeededSize, dwUsedSize;
  DWORD dwProviderInfoSize, dwProviderInfoOffset, dwSwitchInfoSize, dwSwitchInfoOffset;
  DWORD dwPermanentLineID, dwLineNameSize, dwLineNameOffset, dwStringFormat;
  DWORD dwAddressModes, dwNumAddresses, dwBearerModes, dwMaxRate, dwMediaModes;
  DWORD dwGenerateToneModes, dwGenerateToneMaxNumFreq, dwGenerateDigitModes, dwMonitorToneMaxNumFreq;
  DWORD dwMonitorToneMaxNumEntries, dwMonitorDigitModes, dwGatherDigitsMinTimeout, dwGatherDigitsMaxTimeout;
  DWORD dwMedCtlDigitMaxListSize, dwMedCtlMediaMaxListSize, dwMedCtlToneMaxListSize, dwMedCtlCallStateMaxListSize;
  DWORD dwDevCapFlags, dwMaxNumActiveCalls, dwAnswerMode, dwRingModes, dwLineStates;
  DWORD dwUUIAcceptSize, dwUUIAnswerSize, dwUUIMakeCallSize, dwUUIDropSize, dwUUISendUserUserInfoSize;
  DWORD dwUUICallInfoSize;
  LINEDIALPARAMS MinDialParams, MaxDialParams, DefaultDialParams;
  DWORD dwNumTerminals, dwTerminalCapsSize, dwTerminalCapsOffset, dwTerminalTextEntrySize;
  DWORD dwTerminalTextSize, dwTerminalTextOffset, dwDevSpecificSize, dwDevSpecificOffset;
  DWORD dwLineFeatures, dwSettableDevStatus, dwDeviceClassesSize, dwDeviceClassesOffset;
};
using LPLINEDEVCAPS = LINEDEVCAPS*;
static_assert(sizeof(LINEDEVCAPS) == 252);
static_assert(offsetof(LINEDEVCAPS, dwMaxRate) == 56);

inline constexpr DWORD STRINGFORMAT_ASCII = 1;

// The number of line devices goes to *device_count; versions from 0x10000 to 0x20000 are served.
LONG lineInitializeExA(LPHLINEAPP app, HINSTANCE instance, LINECALLBACK callback, LPCSTR application_name,
                       LPDWORD device_count, LPDWORD api_version, LPLINEINITIALIZEEXPARAMS params);
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low_version, DWORD high_version,
                             LPDWORD api_version, LPLINEEXTENSIONID extension);
// dwTotalSize says how much the caller gave; the fixed part must fit, the line's name is added
// when it fits too (dwNeededSize tells what all of it needs).
LONG lineGetDevCapsA(HLINEAPP app, DWORD device, DWORD api_version, DWORD extension_version, LPLINEDEVCAPS caps);
LONG lineShutdown(HLINEAPP app);
