// What the power preview tests give it: a device that processes into a DIB of the final size
// and records its calls, and an owner that records the rotation it is told.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/power_preview.h"
#include "win/gdi.h"
#include "win/memory.h"

namespace fotrix::test {

// A device that processes into a DIB of the final size: line L gets the colour (L, 2L, 3L)
// (blue, green, red, modulo 256), or one colour when set; every call is recorded.
class RecordingDevice final : public IFotrixProcess {
 public:
  // Hands out the device for either of its two interface IDs with one more reference, which the
  // caller owes back through Release. Any other ID clears the out pointer and fails.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IFotrixProcess) return *ppv = nullptr, E_NOINTERFACE;
    *ppv = static_cast<IFotrixProcess*>(this);
    AddRef();
    return S_OK;
  }
  // The count is kept for the tests to read. Reaching zero in Release deletes nothing, as the
  // tests hold the device as a local or a member.
  ULONG AddRef() override { return ULONG(++references); }
  ULONG Release() override { return ULONG(--references); }
  HRESULT Advise(IFotrixNotify*) override { return S_OK; }
  HRESULT GetRawData(HGLOBAL*) override { return E_NOTIMPL; }
  // Notes whether a block came or null, not its contents, so a test can tell loading raw data from
  // dropping it.
  HRESULT SetRawData(const BYTE* block) override { return calls.push_back(block ? "SetRawData" : "SetRawData null"), S_OK; }
  HRESULT SaveRawFile(const char* path) override { return calls.push_back(std::string("SaveRawFile ") + path), S_OK; }
  HRESULT LoadRawFile(const char*) override { return E_NOTIMPL; }
  HRESULT Process() override { return E_NOTIMPL; }
  // Builds a movable block of a 40-byte header and the rows, sized by the last SetFinalSize, which
  // therefore has to come first. Rows are rounded up to four bytes: 160 pixels take 480 bytes, 5
  // pixels take 16 instead of 15.
  HRESULT AllocImageBuffer(HGLOBAL* dib) override {
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    *dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + stride * std::size_t(height));
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(*dib));
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    GlobalUnlock(*dib);
    // Pictures handed out and not yet returned; FreeImageBuffer takes one off, so a balanced user
    // ends at 0.
    ++buffers;
    return S_OK;
  }
  HRESULT FreeImageBuffer(HGLOBAL dib) override {
    GlobalFree(dib);
    --buffers;
    return S_OK;
  }
  HRESULT SetImageBuffer(HGLOBAL) override { return S_OK; }
  // Writes one row of `width` pixels at `bits` and leaves any row padding alone. The line is
  // recorded before the hook runs, so inside `after_line` the size of `lines` already counts the
  // current one.
  HRESULT ProcessLine(int line, BYTE* bits) override {
    lines.push_back(line);
    for (int x = 0; x < width; ++x) {
      if (one_colour) {
        // The low byte goes first, giving the DIB order blue, green, red: 0x336699 is stored as 99
        // 66 33.
        bits[x * 3] = BYTE(*one_colour), bits[x * 3 + 1] = BYTE(*one_colour >> 8), bits[x * 3 + 2] = BYTE(*one_colour >> 16);
      } else {
        bits[x * 3] = BYTE(line), bits[x * 3 + 1] = BYTE(2 * line), bits[x * 3 + 2] = BYTE(3 * line);
      }
    }
    // Called from within the caller's pass, which lets a test post a message or a quit between two
    // lines.
    if (after_line) after_line(line);
    return S_OK;
  }
  HRESULT SetProcessFilter(int filter) override { return calls.push_back("SetProcessFilter " + std::to_string(filter)), S_OK; }
  HRESULT Abort() override { return S_OK; }
  HRESULT GetFinalSize(short* w, short* h, short* bits) override { return *w = width, *h = height, *bits = 24, S_OK; }
  // Sets the size that AllocImageBuffer and ProcessLine work with; the bit count is ignored
  // because the pictures are 24-bit throughout.
  HRESULT SetFinalSize(short w, short h, short) override {
    width = w, height = h;
    return calls.push_back("SetFinalSize " + std::to_string(w) + "x" + std::to_string(h)), S_OK;
  }
  HRESULT GetCrop(short*, short*, short*, short*) override { return E_NOTIMPL; }
  HRESULT SetCrop(short l, short t, short r, short b) override {
    calls.push_back("SetCrop " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " +
                    std::to_string(b));
    return S_OK;
  }
  // The full frame that crop margins are measured in: a margin of 91 out of 914 is 16 pixels of a
  // 160-pixel window.
  HRESULT GetMaxCrop(short* w, short* h) override { return *w = 914, *h = 280, S_OK; }
// Makes a getter and a setter over one slot of `values`. The setter also records its call, such as
// "SetGamma 10"; the getter leaves no record.
#define VALUE(name, index)                                                                \
  HRESULT Get##name(int* value) override { return *value = values[index], S_OK; }         \
  HRESULT Set##name(int value) override {                                                 \
    values[index] = value;                                                                \
    return calls.push_back("Set" #name " " + std::to_string(value)), S_OK;                \
  }
  VALUE(Tint, 0)
  VALUE(Red, 1)
  VALUE(Green, 2)
  VALUE(Blue, 3)
  VALUE(Saturation, 4)
  VALUE(Brightness, 5)
  VALUE(Contrast, 6)
  VALUE(Gamma, 7)
  VALUE(Sharpness, 8)
#undef VALUE
  HRESULT SaveProcessOptions() override { return S_OK; }
  HRESULT LoadProcessOptions() override { return S_OK; }
  HRESULT CanProcess(BOOL* can) override { return *can = TRUE, S_OK; }

  // Starts at one for the test's own hold, so a window that releases what it took brings it back
  // to 1.
  long references = 1;
  short width = 0, height = 0;
  int values[9] = {};
  int buffers = 0;
  std::vector<std::string> calls;
  std::vector<int> lines;
  std::function<void(int line)> after_line;
  // 0xRRGGBB for every pixel.
  std::optional<std::uint32_t> one_colour;
};

// Answers the preview from plain fields, which a test may change between paints. SetRotation takes
// rise before run but stores them the other way round, so x is the run and y the rise.
class Owner final : public PowerPreviewOwner {
 public:
  int RotateMode() override { return rotate_mode; }
  void SetRotation(int rise, int run) override { rotations.push_back({run, rise}); }
  HPALETTE ControlPalette() override { return palette; }
  HINSTANCE Module() override { return nullptr; }
  std::string NewRawFileForPad() override { return pad_file; }
  int rotate_mode = 0;
  HPALETTE palette = nullptr;
  std::string pad_file;
  std::vector<POINT> rotations;  // (run, rise)
};

// The recording device looks only at whether the pointer is null, so the contents play no part in
// the picture.
constexpr BYTE kRawBlock[64] = {64};

}  // namespace fotrix::test
