// What the program offers when an item is dragged out of the bin window: one file as CF_HDROP,
// and the drop source that ends the drag at the button's release, on Escape, or when the
// program's own drop target saw the drag come back.
#pragma once

#include <atomic>
#include <string>

#include "win/ole.h"

namespace imageroamer {

// The one format offered: CF_HDROP in global memory as the content.
FORMATETC DropListFormat();

// A CF_HDROP drop list of one ANSI path: the 20-byte header, the path, and the list's end.
// Null when the memory cannot be had.
HGLOBAL MakeDropList(const std::string& path);

class FormatEnumerator final : public IEnumFORMATETC {
 public:
  // Starts at 0 references; the creator takes the first.
  static FormatEnumerator* Create();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC** copy) override;

 private:
  FormatEnumerator() = default;
  ~FormatEnumerator() = default;
  std::atomic<ULONG> references_{0};
  ULONG position_ = 0;
};

class DragDataObject final : public IDataObject, public IDropSource {
 public:
  // Starts at 0 references; the creator takes the first.
  static DragDataObject* Create();

  // IUnknown, shared by both tables.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDataObject.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT DAdvise(FORMATETC* format, DWORD advise_flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** advises) override;

  // IDropSource.
  HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) override;
  HRESULT GiveFeedback(DWORD effect) override;

  // Runs the drag of one file. `effect` (when given) gets the target's effect after a drop,
  // else 0. The result is DoDragDrop's.
  HRESULT StartDrag(const char* path, DWORD allowed_effects, IDropSource* source, DWORD* effect);
  // The program's own drop target saw the drag come back: the next question ends it.
  void Cancel() { cancel_ = true; }
  const std::string& path() const { return path_; }

 private:
  DragDataObject() = default;
  ~DragDataObject() = default;
  std::atomic<ULONG> references_{0};
  std::string path_;
  bool cancel_ = false;
};

}  // namespace imageroamer
