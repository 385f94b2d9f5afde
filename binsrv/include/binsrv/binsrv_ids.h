// Class and interface identifiers of the bin browser server binsrv2. Every class but the input
// hook and the caret timer is {E2023Axx-1AB9-11D2-858D-0000B468276B}.
#pragma once

#include "win/guid.h"

namespace binsrv {
// Only the first field varies, the rest being the family's fixed tail. For example, 0xE2023A51
// yields {E2023A51-1AB9-11D2-858D-0000B468276B}. A new class therefore needs a first field not
// used below.
constexpr CLSID class_id(DWORD data1) { return {data1, 0x1AB9, 0x11D2, {0x85, 0x8D, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}}; }
}  // namespace binsrv

// Being inline, each constant has a single address across the translation units of a module, and
// the class table stores such addresses. The values are the classes' public identity in COM, so
// changing one cuts off clients that ask for the old value.
inline constexpr CLSID CLSID_DrawSurface = binsrv::class_id(0xE2023A51);
inline constexpr CLSID CLSID_DecodedPicon = binsrv::class_id(0xE2023A50);
inline constexpr CLSID CLSID_DisplayWindow = binsrv::class_id(0xE2023A52);
inline constexpr CLSID CLSID_BinBrowserControl = binsrv::class_id(0xE2023A40);
inline constexpr CLSID CLSID_FlowLayout = binsrv::class_id(0xE2023A41);
inline constexpr CLSID CLSID_PiconStore = binsrv::class_id(0xE2023A42);
inline constexpr CLSID CLSID_SequenceView = binsrv::class_id(0xE2023A43);
inline constexpr CLSID CLSID_DeviceTreeRoot = binsrv::class_id(0xE2023A62);
// The class table creates a DriveListNode for this identifier.
inline constexpr CLSID CLSID_FolderNode = binsrv::class_id(0xE2023A63);
inline constexpr CLSID CLSID_DesktopNode = binsrv::class_id(0xE2023A67);
inline constexpr CLSID CLSID_BitmapSurface = binsrv::class_id(0xE2023A53);
inline constexpr CLSID CLSID_FileDetailView = binsrv::class_id(0xE2023A44);
// The B view has the higher number but stands before A, here as in the class table.
inline constexpr CLSID CLSID_PiconViewB = binsrv::class_id(0xE2023A46);
inline constexpr CLSID CLSID_PiconViewA = binsrv::class_id(0xE2023A45);
inline constexpr CLSID CLSID_ClipDetailView = binsrv::class_id(0xE2023A47);
// This identifier and the next are written out in full because they share no tail with the others.
// Both classes are handed out as shared objects by the class table.
inline constexpr CLSID CLSID_InputHook{0xEB8E9F51, 0x543B, 0x4347, {0xBE, 0xCB, 0x61, 0x43, 0x0D, 0x04, 0xF1, 0x60}};
inline constexpr CLSID CLSID_CaretTimer{0x13DD2484, 0xD1A7, 0x4BF6, {0xA2, 0x00, 0x86, 0x02, 0x35, 0x20, 0x7B, 0xB2}};

// The interface identifiers differ from one another in the first field alone. The same family
// continues in other headers, where 0x8335E670, 0x8335E671, 0x8335E675 and 0x8335E676 are taken by
// the browser control, item, sequence and view interfaces, so a new value must avoid those too.
inline constexpr IID IID_IBitmapSurface{0x8335E683, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IDrawSurface{0x8335E680, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IDisplayView{0x8335E681, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IDisplayWindow{0x8335E682, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IFlowLayout{0x8335E672, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IFlowCell{0x8335E673, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IDecodedPicon{0x8335E684, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IPiconStore{0x8335E674, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

// The video product's device folders (outside the suite): the device tree root makes its
// children 2 and 3 from this class when it is installed.
inline constexpr CLSID CLSID_DeviceNamespace{0xC5005886, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
