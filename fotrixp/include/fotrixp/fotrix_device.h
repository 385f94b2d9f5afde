// The capture device object of the parallel-port snapshot camera and its interfaces: acquiring
// (snaps), the port, processing raw frames into pictures, previews, and the client's
// notification sink. Clients create CLSID_FotrixDevicePAL in-process, ask for the interfaces
// and give their sink to Advise; events reach that sink on the thread that created the
// process's first device object.
//
// The slot order of every interface is the binary contract: never reorder, insert or remove a
// method. Pictures cross these interfaces as movable global blocks (a BITMAPINFOHEADER, its
// colour table and the pixels); raw blocks start with a FotrixRawHeader (fotrixp/raw_frame_header.h).
#pragma once

#include "fotrixp/fotrix_codes.h"
#include "win/bitmap.h"
#include "win/guid.h"
#include "win/types.h"
#include "win/unknown.h"

// {A18F2B01-AD7F-11CF-B908-0000B4681EAD}
inline constexpr CLSID CLSID_FotrixDevicePAL{
    0xA18F2B01u, 0xAD7F, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// {A18F2B00-AD7F-11CF-B908-0000B4681EAD}: the NTSC build, which lies outside this suite.
inline constexpr CLSID CLSID_FotrixDeviceNTSC{
    0xA18F2B00u, 0xAD7F, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};

// {441958E0-A822-11CF-B908-0000B4681EAD}, also answered as {441958E5-...}
inline constexpr IID IID_IFotrixAcquire{
    0x441958E0u, 0xA822, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// No separate interface type belongs to this id: it names the IFotrixAcquire slots, so a change to
// that layout would break clients that ask by either id.
inline constexpr IID IID_IFotrixAcquire2{
    0x441958E5u, 0xA822, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// {441958E1-A822-11CF-B908-0000B4681EAD}
inline constexpr IID IID_IFotrixNotify{
    0x441958E1u, 0xA822, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// {441958E3-A822-11CF-B908-0000B4681EAD}
inline constexpr IID IID_IFotrixProcess{
    0x441958E3u, 0xA822, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// {441958E4-A822-11CF-B908-0000B4681EAD}
inline constexpr IID IID_IFotrixPort{
    0x441958E4u, 0xA822, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// {441958E7-A822-11CF-B908-0000B4681EAD}, also answered as {441958E2-...}
inline constexpr IID IID_IFotrixPreview{
    0x441958E7u, 0xA822, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};
// The second id of IFotrixPreview, bound to the same slot layout as the first.
inline constexpr IID IID_IFotrixPreview2{
    0x441958E2u, 0xA822, 0x11CF, {0xB9, 0x08, 0x00, 0x00, 0xB4, 0x68, 0x1E, 0xAD}};

// The message that carries a queued notification to the process's hidden window "ftxNfyWnd".
inline constexpr UINT WM_FTXNFY_EVENT = 0x8D3;

// Snap modes.
inline constexpr int kFotrixSnapMoving = 0;
// Like mode 0, this gives 280 lines of two planes, so a raw block takes 511,872 bytes.
inline constexpr int kFotrixSnapStill = 1;
// Twice the lines of modes 0 and 1, still with two planes: 32 + 560 x 2 x 914 = 1,023,712 bytes.
inline constexpr int kFotrixSnapHQ = 2;
// The one mode with a plane C, which makes a raw block 32 + 560 x 3 x 914 = 1,535,552 bytes. It is
// also the highest mode CheckRawHeader accepts, so a further mode needs changes there and in the
// plane count.
inline constexpr int kFotrixSnapHQ35ns = 3;

// Process filters.
inline constexpr int kFotrixFilterStandard = 0;
inline constexpr int kFotrixFilterFast = 1;
inline constexpr int kFotrixFilterSlow = 2;

// Declared ahead because the two interfaces refer to each other: PreviewAvailable passes an
// IFotrixPreview, whose Advise takes an IFotrixNotify.
struct IFotrixPreview;

// The client's sink. The device ignores every result but QueryNotify's.
struct IFotrixNotify : IUnknown {
  // Slots 0 to 2 are IUnknown's, so the numbering starts at 3. FotrixNotifyProxy queues just the
  // handle, so the block must still exist when the event is delivered.
  virtual HRESULT PictureAvailable(HGLOBAL dib) = 0;                              // 3
  virtual HRESULT DataAvailable() = 0;                                            // 4
  virtual HRESULT FieldSnapped() = 0;                                             // 5
  // The proxy queues the row's address and not its pixels. The sink therefore sees what the row
  // holds at delivery, and the row must stay allocated until then.
  virtual HRESULT LineProcessed(short line, BYTE* row) = 0;                       // 6
  virtual HRESULT ReadyToSnap() = 0;                                              // 7
  virtual HRESULT PowerChanged(BOOL on) = 0;                                      // 8
  virtual HRESULT VideoThruChanged(BOOL on) = 0;                                  // 9
  // The proxy queues the source pointer without taking a reference, so the object has to outlive
  // the queued event. A frame that is not released within 15 seconds is reported as
  // FTX_E_PREVIEWFAILED.
  virtual HRESULT PreviewAvailable(HGLOBAL dib, IFotrixPreview* source) = 0;      // 10
  virtual HRESULT BatteryLowChanged(BOOL low) = 0;                                // 11
  virtual HRESULT VideoHotChanged(BOOL hot) = 0;                                  // 12
  virtual HRESULT VideoAvailChanged(BOOL available) = 0;                          // 13
  // The info value is one of the kFotrixErrorFrom constants: -1 for the device, 200 for the port
  // transport, 201 for the driver transport.
  virtual HRESULT Error(HRESULT hr, int info) = 0;                                // 14
  // Asked on the device's thread, never queued: 0 or E_NOTIMPL go on, 1 retries, other stops.
  virtual HRESULT QueryNotify(BOOL field_lost) = 0;                               // 15
  // The counts are 16-bit, so a phase can report at most 32,767 steps.
  virtual HRESULT ProgressChanged(int phase, short done, short total) = 0;        // 16
};

struct IFotrixAcquire : IUnknown {
  virtual HRESULT Advise(IFotrixNotify* sink) = 0;                                // 3
  virtual HRESULT SnapInto(HGLOBAL dib) = 0;                                      // 4
  // Gives FTX_E_SNAPPING while a snap or a preview runs.
  virtual HRESULT Snap() = 0;                                                     // 5
  // Gives FTX_E_WRONGTHREAD on the device's worker thread. A sink that wants to stop from inside
  // QueryNotify does so through its result instead. While an abort is requested the proxy drops
  // new events and still returns S_OK for them.
  virtual HRESULT Abort() = 0;                                                    // 6
  virtual HRESULT GetSnapMode(int* mode) = 0;                                     // 7
  // Takes 0 to 3. A raw frame loads only into a store of its own mode, so loading one sets this
  // mode from the frame's header first.
  virtual HRESULT SetSnapMode(int mode) = 0;                                      // 8
  virtual HRESULT GetCameraSource(BOOL* on) = 0;                                  // 9
  virtual HRESULT SetCameraSource(BOOL on) = 0;                                   // 10
  virtual HRESULT GetColorSource(BOOL* on) = 0;                                   // 11
  virtual HRESULT SetColorSource(BOOL on) = 0;                                    // 12
  virtual HRESULT GetNegative(BOOL* on) = 0;                                      // 13
  // Raw headers carry this flag as 0 or 1, and loading a raw frame sets it here, replacing the
  // client's earlier choice.
  virtual HRESULT SetNegative(BOOL on) = 0;                                       // 14
  virtual HRESULT SaveAcquireOptions() = 0;                                       // 15
  virtual HRESULT LoadAcquireOptions() = 0;                                       // 16
  virtual HRESULT AdviseDirect(IFotrixNotify* sink) = 0;                          // 17
  virtual HRESULT SnapAndWait(HGLOBAL dib) = 0;                                   // 18
  // An aborted run returns FTX_S_ABORTED, which is 1 and passes SUCCEEDED(). Compare with S_OK to
  // learn whether the picture was finished.
  virtual HRESULT ProcessInto(BITMAPINFOHEADER* header, BYTE* bits) = 0;          // 19
};

struct IFotrixPort : IUnknown {
  // Advise has the same signature and slot in the four device interfaces. A class that derives
  // from several of them overrides all of these with a single function.
  virtual HRESULT Advise(IFotrixNotify* sink) = 0;                                // 3
  virtual HRESULT GetLptPort(short* port) = 0;                                    // 4
  virtual HRESULT SetLptPort(short port) = 0;                                     // 5
  virtual HRESULT GetPortCount(int* count) = 0;                                   // 6
  virtual HRESULT PrepareToSnap() = 0;                                            // 7
  virtual HRESULT GetTerminated(BOOL* on) = 0;                                    // 8
  virtual HRESULT SetTerminated(BOOL on) = 0;                                     // 9
  virtual HRESULT GetSVideo(BOOL* on) = 0;                                        // 10
  virtual HRESULT SetSVideo(BOOL on) = 0;                                         // 11
  virtual HRESULT GetPowerSaver(BOOL* on) = 0;                                    // 12
  virtual HRESULT SetPowerSaver(BOOL on) = 0;                                     // 13
};

struct IFotrixProcess : IUnknown {
  virtual HRESULT Advise(IFotrixNotify* sink) = 0;                                // 3
  // The frame's length is the header's total_size. GlobalSize may answer more, since the system
  // can round an allocation up.
  virtual HRESULT GetRawData(HGLOBAL* block) = 0;                                 // 4
  // The start address of a global memory block holding a raw block (the caller keeps it).
  virtual HRESULT SetRawData(const BYTE* block) = 0;                              // 5
  virtual HRESULT SaveRawFile(const char* path) = 0;                              // 6
  // A refused file is reported as FTX_E_FILEINVALID, a refused memory block as
  // FTX_E_INVALIDBUFFER.
  virtual HRESULT LoadRawFile(const char* path) = 0;                              // 7
  // Needs a place for the picture: FTX_E_INVALIDBUFFER also stands for having nothing to process
  // into.
  virtual HRESULT Process() = 0;                                                  // 8
  virtual HRESULT AllocImageBuffer(HGLOBAL* dib) = 0;                             // 9
  virtual HRESULT FreeImageBuffer(HGLOBAL dib) = 0;                               // 10
  virtual HRESULT SetImageBuffer(HGLOBAL dib) = 0;                                // 11
  virtual HRESULT ProcessLine(int line, BYTE* bits) = 0;                          // 12
  // Takes one of the kFotrixFilter values, 0 to 2. The interface has no matching getter, so a
  // client that needs the current filter must remember it.
  virtual HRESULT SetProcessFilter(int filter) = 0;                               // 13
  // Slot 14 here, but 6 in IFotrixAcquire and 9 in IFotrixPreview, so a call through the wrong
  // interface pointer lands on another method.
  virtual HRESULT Abort() = 0;                                                    // 14
  virtual HRESULT GetFinalSize(short* width, short* height, short* bits) = 0;     // 15
  virtual HRESULT SetFinalSize(short width, short height, short bits) = 0;        // 16
  // The crop is passed as four edges, whereas GetMaxCrop answers with a width and a height.
  virtual HRESULT GetCrop(short* left, short* top, short* right, short* bottom) = 0;  // 17
  virtual HRESULT SetCrop(short left, short top, short right, short bottom) = 0;  // 18
  virtual HRESULT GetMaxCrop(short* width, short* height) = 0;                    // 19
  // From here to SetSharpness the settings come in pairs, the getter in the even slot and the
  // setter in the odd one. A new setting cannot join the group without moving SaveProcessOptions
  // and everything after it.
  virtual HRESULT GetTint(int* value) = 0;                                        // 20
  virtual HRESULT SetTint(int value) = 0;                                         // 21
  virtual HRESULT GetRed(int* value) = 0;                                         // 22
  virtual HRESULT SetRed(int value) = 0;                                          // 23
  virtual HRESULT GetGreen(int* value) = 0;                                       // 24
  virtual HRESULT SetGreen(int value) = 0;                                        // 25
  virtual HRESULT GetBlue(int* value) = 0;                                        // 26
  virtual HRESULT SetBlue(int value) = 0;                                         // 27
  virtual HRESULT GetSaturation(int* value) = 0;                                  // 28
  virtual HRESULT SetSaturation(int value) = 0;                                   // 29
  virtual HRESULT GetBrightness(int* value) = 0;                                  // 30
  virtual HRESULT SetBrightness(int value) = 0;                                   // 31
  virtual HRESULT GetContrast(int* value) = 0;                                    // 32
  virtual HRESULT SetContrast(int value) = 0;                                     // 33
  virtual HRESULT GetGamma(int* value) = 0;                                       // 34
  virtual HRESULT SetGamma(int value) = 0;                                        // 35
  virtual HRESULT GetSharpness(int* value) = 0;                                   // 36
  virtual HRESULT SetSharpness(int value) = 0;                                    // 37
  virtual HRESULT SaveProcessOptions() = 0;                                       // 38
  virtual HRESULT LoadProcessOptions() = 0;                                       // 39
  virtual HRESULT CanProcess(BOOL* can) = 0;                                      // 40
};

struct IFotrixPreview : IUnknown {
  virtual HRESULT Advise(IFotrixNotify* sink) = 0;                                // 3
  virtual HRESULT AllocGreyPreviewBuffer(HGLOBAL* dib) = 0;                       // 4
  virtual HRESULT FreePreviewBuffer(HGLOBAL dib) = 0;                             // 5
  virtual HRESULT SetPreviewBuffer(HGLOBAL dib) = 0;                              // 6
  virtual HRESULT StartPreview() = 0;                                             // 7
  // Lets go of the frame handed out by PreviewAvailable; the 15-second limit behind
  // FTX_E_PREVIEWFAILED runs against this call.
  virtual HRESULT ReleasePreviewFrame() = 0;                                      // 8
  virtual HRESULT Abort() = 0;                                                    // 9
  // Stays at the end, apart from its grey counterpart in slot 4, because placing it there would
  // shift slots 5 to 9.
  virtual HRESULT AllocColorPreviewBuffer(HGLOBAL* dib) = 0;                      // 10
};
