// The capture control's identifiers: its class, program name, type library, dispatch and event
// interfaces and the private interface that only holders of the control's sink reach.
#pragma once

#include "win/guid.h"

// {99C49163-CAC8-11CF-B908-0000B4681EAD}
inline constexpr CLSID CLSID_Fotrix{0x99C49163u, 0xCAC8, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
inline constexpr char kFotrixProgId[] = "FOTRIX.FotrixCtrl.1";
inline constexpr char kFotrixControlName[] = "Fotrix Control";

// The type library FOTRIXLib, version 4.0: {E9703EE1-DB39-11CF-B908-0000B4681EAD}
inline constexpr GUID LIBID_FOTRIXLib{0xE9703EE1u, 0xDB39, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
inline constexpr unsigned short kFotrixLibMajor = 4;
inline constexpr unsigned short kFotrixLibMinor = 0;
inline constexpr char kFotrixLibHelpString[] = "Fotrix OLE Control";

// The default dispatch interface _DFotrix: {E9703EE2-DB39-11CF-B908-0000B4681EAD}
inline constexpr IID DIID__DFotrix{0xE9703EE2u, 0xDB39, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// The default event interface _DFotrixEvents: {E9703EE3-DB39-11CF-B908-0000B4681EAD}
inline constexpr IID DIID__DFotrixEvents{0xE9703EE3u, 0xDB39, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// IFotrixCtrlPrivate: {E9703EE4-DB39-11CF-B908-0000B4681EAD}
inline constexpr IID IID_IFotrixCtrlPrivate{0xE9703EE4u, 0xDB39, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};

// The control's initial size in pixels.
// The control's four property pages, in the order a container shows them. The Acquire page's
// class has the value of the private interface's identifier.
inline constexpr CLSID CLSID_FotrixPropPage{0xE9703EE4u, 0xDB39, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
inline constexpr CLSID CLSID_AdjustPpg{0xC2224D42u, 0xDBC2, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
inline constexpr CLSID CLSID_SaveOptsPpg{0xC2224D47u, 0xDBC2, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
inline constexpr CLSID CLSID_FotrixMiscPpg{0xD0992642u, 0x728F, 0x11D2, {0xA2, 0x44, 0x00, 0x00, 0xB4, 0x5F, 0x7E, 0x45}};

inline constexpr int kFotrixInitialWidth = 160;
inline constexpr int kFotrixInitialHeight = 120;
