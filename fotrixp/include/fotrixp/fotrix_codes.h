// The capture device's result codes (facility 0x00A with the customer bit) and the values that
// tell who reported an error to the notification sinks.
#pragma once

#include "win/errors.h"

inline constexpr HRESULT FTX_E_BUSY = HRESULT(0xE80A0001);            // the worker stayed busy, or a job runs
inline constexpr HRESULT FTX_E_NOTRANSPORT = HRESULT(0xE80A0002);     // no transport, or no camera on the port
inline constexpr HRESULT FTX_E_INVALIDBUFFER = HRESULT(0xE80A0003);   // raw block refused, or nothing to process into
inline constexpr HRESULT FTX_E_FILEINVALID = HRESULT(0xE80A0004);     // raw frame file refused
inline constexpr HRESULT FTX_E_NOTINITIALIZED = HRESULT(0xE80A0005);  // no raw data to save
inline constexpr HRESULT FTX_E_NOTREADY = HRESULT(0xE80A0006);        // no transport, port not locked, camera off
inline constexpr HRESULT FTX_E_SETTINGSCHANGED = HRESULT(0xE80A0007); // for the control's texts only
inline constexpr HRESULT FTX_E_INVALIDPOINTER = HRESULT(0xE80A0008);  // for the control's texts only
inline constexpr HRESULT FTX_E_WRONGTHREAD = HRESULT(0xE80A0009);     // Abort on the device's worker thread
inline constexpr HRESULT FTX_E_PREVIEWFAILED = HRESULT(0xE80A000A);   // a preview frame not released in 15 s
inline constexpr HRESULT FTX_E_SNAPPING = HRESULT(0xE80A000B);        // Snap while a snap or preview runs

// ProcessInto's success code for a processing that an abort ended.
inline constexpr HRESULT FTX_S_ABORTED = HRESULT(1);

// The `info` of IFotrixNotify::Error: who reports.
inline constexpr int kFotrixErrorFromDevice = -1;
inline constexpr int kFotrixErrorFromPortTransport = 200;
inline constexpr int kFotrixErrorFromDriverTransport = 201;

// The NT driver's preview statuses.
inline constexpr HRESULT FTX_S_NOVIDEO = HRESULT(0x68090011);
inline constexpr HRESULT FTX_S_OVEREXPOSED = HRESULT(0x68090012);
