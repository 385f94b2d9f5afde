// The error codes the capture control raises to its container through its error event, and the
// device's codes they come from (fotrixp/fotrix_codes.h).
#pragma once

#include "fotrixp/fotrix_codes.h"
#include "win/errors.h"

inline constexpr HRESULT FTX_CTL_E_CANTCREATEBITMAP = HRESULT(0x800A0007);  // bitmaps, DIBs, pictures
inline constexpr HRESULT FTX_CTL_E_BUSY = HRESULT(0x800A0039);              // from FTX_E_BUSY
inline constexpr HRESULT FTX_CTL_E_HARDWARENOTFOUND = HRESULT(0x800A0044);  // no camera on the port
inline constexpr HRESULT FTX_CTL_E_SNAPMODE = HRESULT(0x800A017C);          // AutomaticSnapMode refused
inline constexpr HRESULT FTX_CTL_E_SYSTEM = HRESULT(0x800A01E2);            // the system's text for the last error
inline constexpr HRESULT FTX_CTL_E_UNKNOWN = HRESULT(0x800A0258);           // any other device code
inline constexpr HRESULT FTX_CTL_E_INVALIDBUFFER = HRESULT(0x800A0259);
inline constexpr HRESULT FTX_CTL_E_FILEINVALID = HRESULT(0x800A025A);
inline constexpr HRESULT FTX_CTL_E_NOTINITIALIZED = HRESULT(0x800A025B);
inline constexpr HRESULT FTX_CTL_E_SETTINGSCHANGED = HRESULT(0x800A025C);
inline constexpr HRESULT FTX_CTL_E_INVALIDPOINTER = HRESULT(0x800A025D);
inline constexpr HRESULT FTX_CTL_E_CANTCREATEOBJECT = HRESULT(0x800A025E);
inline constexpr HRESULT FTX_CTL_E_CANTSETTIMER = HRESULT(0x800A025F);
inline constexpr HRESULT FTX_CTL_E_CANTSAVE = HRESULT(0x800A0260);
inline constexpr HRESULT FTX_CTL_E_VIDEOLOST = HRESULT(0x800A03E9);   // the video signal went while snapping
inline constexpr HRESULT FTX_CTL_E_NOPANEL = HRESULT(0x800A03EA);     // the panel could not be created
