// What the panel file and picture site tests share: picture files on disk (BMP at 8, 16, 24 or
// 32 bits, numbered folders for sequences), a fully dressed panel and a way to compare two
// panels element by element, and the elements of a saved file as olefile lists them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ctlkit/panel_file.h"
#include "panel_fixture.h"

namespace panel_file_test {

using panel_test::ControlPtr;
using panel_test::PanelPtr;

using Colour = std::function<COLORREF(LONG x, LONG y)>;

// A picture file of that size and depth (8: a grey palette, the index being the red part of the
// colour; 32: opaque, alpha 255); its path.
std::string WriteBmp(const std::filesystem::path& path, LONG width, LONG height, int bits, const Colour& colour);
// A folder "<name>" (its last name a numbering pattern such as "frame%d.bmp") holding `count`
// 32-bit pictures 4 x 3 numbered from 1, the n-th all of ColourOfFrame(seed + n); its path.
std::string WriteSequence(const std::filesystem::path& parent, const std::string& name, int count, int seed);
COLORREF ColourOfFrame(int n);

// A mask picture: pixels inside `inside` 255, others 0, as an 8-bit BMP.
std::string WriteMask(const std::filesystem::path& path, LONG width, LONG height, const RECT& inside);

// The panel of the round-trip tests with every element the file can hold: a 60 x 40 background,
// three looks with shapes and cut-outs, a colour source, named pictures of both kinds, two
// sequences of which one is in use, strings, a child panel with a file of its own and two test
// controls (one holding pictures, one taking its text from the strings).
struct DressedPanel {
  PanelPtr panel;
  PanelPtr child_panel;
  ControlPtr first;
  ControlPtr second;
};
// The files it uses go into `folder`; `child_file` is the child panel's own file (empty: none).
DressedPanel MakeDressedPanel(const std::filesystem::path& folder, const std::string& child_file);
// A panel with the same kinds of children in the same order, ready to load into; the child
// panel remembers `child_file`.
DressedPanel MakeBarePanel(const std::string& child_file);

// Everything a file keeps of a panel, printed element by element: of a panel about to be saved
// only the pictures and sequences in use, of a loaded one all of them.
enum class Side { Saved, Loaded };
std::string Describe(ctlkit::NorvPanel& panel, Side side);

// Each element of a compound file with its size ("stream Control000/PanelPositionInfo 280"),
// as python3-olefile reads them, and each BMP stream as Pillow reads it; empty (with a test
// failure) when the tools are missing.
std::string OlefileListing(const std::filesystem::path& file);

// A saved file opened for changes: elements named by their path ("Orion/AlphaCentauri").
class RawFile {
 public:
  explicit RawFile(const std::filesystem::path& file);
  ~RawFile();
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  std::vector<BYTE> Read(const std::string& path);
  void Write(const std::string& path, const std::vector<BYTE>& bytes);
  void Destroy(const std::string& path);
  bool Has(const std::string& path);

 private:
  // The storage holding the element, with one reference, and the element's own name.
  IStorage* Parent(const std::string& path, std::u16string* name);
  IStorage* root_ = nullptr;
};

// A storage over another that refuses to create one stream name (with STG_E_ACCESSDENIED) and
// passes everything else on.
class RefusingStorage final : public IStorage {
 public:
  RefusingStorage(IStorage* inner, std::u16string refused) : inner_(inner), refused_(std::move(refused)) {}
  HRESULT QueryInterface(REFIID iid, void** ppv) override { return inner_->QueryInterface(iid, ppv); }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD r1, DWORD r2, IStream** out) override;
  HRESULT OpenStream(const OLECHAR* name, void* r1, DWORD mode, DWORD r2, IStream** out) override {
    return inner_->OpenStream(name, r1, mode, r2, out);
  }
  HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD r1, DWORD r2, IStorage** out) override {
    return inner_->CreateStorage(name, mode, r1, r2, out);
  }
  HRESULT OpenStorage(const OLECHAR* name, IStorage* p, DWORD mode, SNB x, DWORD r, IStorage** out) override {
    return inner_->OpenStorage(name, p, mode, x, r, out);
  }
  HRESULT CopyTo(DWORD n, const IID* iids, SNB x, IStorage* to) override { return inner_->CopyTo(n, iids, x, to); }
  HRESULT MoveElementTo(const OLECHAR* name, IStorage* to, const OLECHAR* as, DWORD flags) override {
    return inner_->MoveElementTo(name, to, as, flags);
  }
  HRESULT Commit(DWORD flags) override { return inner_->Commit(flags); }
  HRESULT Revert() override { return inner_->Revert(); }
  HRESULT EnumElements(DWORD r1, void* r2, DWORD r3, IEnumSTATSTG** out) override {
    return inner_->EnumElements(r1, r2, r3, out);
  }
  HRESULT DestroyElement(const OLECHAR* name) override { return inner_->DestroyElement(name); }
  HRESULT RenameElement(const OLECHAR* from, const OLECHAR* to) override { return inner_->RenameElement(from, to); }
  HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* c, const FILETIME* a, const FILETIME* m) override {
    return inner_->SetElementTimes(name, c, a, m);
  }
  HRESULT SetClass(REFCLSID clsid) override { return inner_->SetClass(clsid); }
  HRESULT SetStateBits(DWORD bits, DWORD mask) override { return inner_->SetStateBits(bits, mask); }
  HRESULT Stat(STATSTG* out, DWORD flags) override { return inner_->Stat(out, flags); }

 private:
  IStorage* inner_;
  std::u16string refused_;
};

// A child that passes every call to a test control, except that the storage its Save writes into
// refuses the control's attribute stream.
class RefusingControl final : public INorvControl {
 public:
  explicit RefusingControl(INorvControl* inner) : inner_(inner) {}
  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return --references_; }
  HRESULT SetLink(INorvControl* o, long c) override { return inner_->SetLink(o, c); }
  HRESULT SetAttribute(long id, LONG_PTR v) override { return inner_->SetAttribute(id, v); }
  HRESULT GetAttribute(long id, void* out) override { return inner_->GetAttribute(id, out); }
  HRESULT Save(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override { return inner_->Load(storage); }
  HRESULT SetRedraw(BOOL on) override { return inner_->SetRedraw(on); }
  HRESULT CreateWindow(HWND p, long x, long y) override { return inner_->CreateWindow(p, x, y); }
  HRESULT GetSize(long k, SIZE* out) override { return inner_->GetSize(k, out); }
  HRESULT SetSize(long k, const SIZE* s) override { return inner_->SetSize(k, s); }
  HRESULT GetPosition(POINT* out) override { return inner_->GetPosition(out); }
  HRESULT SetPosition(const POINT* p) override { return inner_->SetPosition(p); }
  HRESULT GetRect(RECT* out) override { return inner_->GetRect(out); }
  HRESULT SetNotify(IUnknown* sink) override { return inner_->SetNotify(sink); }
  DWORD GetState() override { return inner_->GetState(); }
  HRESULT SetState(DWORD b, DWORD m) override { return inner_->SetState(b, m); }
  long GetInt() override { return inner_->GetInt(); }
  HRESULT SetInt(long v) override { return inner_->SetInt(v); }
  HRESULT GetDouble(double* out) override { return inner_->GetDouble(out); }
  HRESULT SetDouble(double v) override { return inner_->SetDouble(v); }
  HRESULT GetText(char* b, long s) override { return inner_->GetText(b, s); }
  HRESULT SetText(const char* t) override { return inner_->SetText(t); }
  long GetType() override { return inner_->GetType(); }
  HRESULT Invalidate(const RECT* a, BOOL now) override { return inner_->Invalidate(a, now); }
  HRESULT DestroyWindow() override { return inner_->DestroyWindow(); }
  HRESULT SetPictures(DWORD f, long c, IUnknown** p) override { return inner_->SetPictures(f, c, p); }
  HRESULT Paint(BITMAPINFO* i, void* b, const RECT* a, const POINT* o) override { return inner_->Paint(i, b, a, o); }

 private:
  INorvControl* inner_;
  ULONG references_ = 1;
};

}  // namespace panel_file_test
