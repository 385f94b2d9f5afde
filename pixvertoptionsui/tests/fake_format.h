// A format that answers only what a test sets: capabilities, an option list of named choices or
// a compression range, a file name and a depth mask. It lives on the test's stack; its count of
// references is checked, never used to end it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "pixvert/format.h"
#include "win/com.h"
#include "win/errors.h"

namespace pixoptions::test {

// Every operation of the two interfaces, answering E_NOTIMPL.
class UnansweringFormat : public IPixvertFormat, public IPixvertFormatInfo {
 public:
  // E_NOTIMPL is a failure code and the output arguments stay unwritten, so a caller has to test
  // the result before it reads them.
  HRESULT Open(const char*) override { return E_NOTIMPL; }
  HRESULT CanLoad() override { return E_NOTIMPL; }
  HRESULT CanSave() override { return E_NOTIMPL; }
  HRESULT GetExtensionText(LONG, char*) override { return E_NOTIMPL; }
  HRESULT GetResourceText(LONG, char*) override { return E_NOTIMPL; }
  HRESULT SetStream(IPixvertStream*) override { return E_NOTIMPL; }
  HRESULT Load(const char*, DWORD, IPixvertImage**, IFotrixProgress*) override { return E_NOTIMPL; }
  HRESULT Save(const char*, IPixvertImage*, DWORD_PTR) override { return E_NOTIMPL; }
  HRESULT SetFrame(LONG) override { return E_NOTIMPL; }
  HRESULT GetFrame(LONG*) override { return E_NOTIMPL; }
  HRESULT GetInfo(const char*, BITMAPINFOHEADER*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetFrameCount(const char*, LONG*) override { return E_NOTIMPL; }
  HRESULT GetFrameRate(const char*, LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT SetFrameRate(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT SetFileFrameRate(const char*, LONG, LONG) override { return E_NOTIMPL; }
  // FakeFormat leaves this one unanswered and offers its choices through CreateOptionList instead.
  HRESULT GetOptionList(IPixvertOptionList**) override { return E_NOTIMPL; }
  HRESULT SetCompression(LONG) override { return E_NOTIMPL; }
  HRESULT GetCompression(LONG*) override { return E_NOTIMPL; }
  // Returns a pointer rather than a result code, so null takes the place of E_NOTIMPL.
  const CLSID* GetClassId() override { return nullptr; }
  HRESULT SetLoadScale(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT GetLayerCount(const char*, LONG*) override { return E_NOTIMPL; }
  HRESULT GetLayerInfo(const char*, LONG, BITMAPINFOHEADER*, DWORD*) override { return E_NOTIMPL; }
  HRESULT LoadLayer(const char*, LONG, DWORD, IPixvertImage**, IFotrixProgress*) override { return E_NOTIMPL; }
  HRESULT GetLayerProperty(LONG, LONG, LONG, void*) override { return E_NOTIMPL; }
  HRESULT SetLayerProperty(LONG, LONG, const void*) override { return E_NOTIMPL; }
  HRESULT HasLayers() override { return E_NOTIMPL; }
  HRESULT BeginLayerSave(const char*, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT SaveLayer(IPixvertImage*, LONG) override { return E_NOTIMPL; }
  HRESULT EndLayerSave(IPixvertImage*, LONG) override { return E_NOTIMPL; }
  // With no key, the preview's SetSource can't ask the manager for a translator and keeps none.
  HRESULT GetFormatKey(DWORD*) override { return E_NOTIMPL; }
  HRESULT LoadEx(const char*, DWORD, IPixvertImage2**, IFotrixProgress*, BITMAPINFOHEADER*, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Load4(const char*, DWORD, IPixvertImage2**, IFotrixProgress*) override { return E_NOTIMPL; }
  HRESULT Save4(const char*, IPixvertImage2*, DWORD_PTR) override { return E_NOTIMPL; }
  HRESULT SetColour1(WORD, WORD, WORD) override { return E_NOTIMPL; }
  HRESULT SetColour2(WORD, WORD, WORD) override { return E_NOTIMPL; }
  HRESULT LoadOptions(IStream*) override { return E_NOTIMPL; }
  HRESULT SaveOptions(IStream*) override { return E_NOTIMPL; }
  HRESULT GetOptions(PixvertOptions*) override { return E_NOTIMPL; }
  HRESULT SetOptions(PixvertOptions*) override { return E_NOTIMPL; }
  HRESULT ShowOptionsDialog(const char*, IPixvertImage*, LONG, IUnknown*) override { return E_NOTIMPL; }
  HRESULT GetFileName(char**) override { return E_NOTIMPL; }
  HRESULT GetFileName2(char**) override { return E_NOTIMPL; }
  HRESULT SetExtraBlock(SequenceOptions*) override { return E_NOTIMPL; }
  HRESULT GetExtraBlock(SequenceOptions*) override { return E_NOTIMPL; }
  HRESULT CreateOptionList(IUnknown**) override { return E_NOTIMPL; }
  HRESULT SetEditFlag(LONG) override { return E_NOTIMPL; }
  // One of the operations FakeFormat overrides; those it leaves alone keep failing, so a test that
  // comes to depend on another one has to add it there.
  HRESULT GetCapabilities(LONG*) override { return E_NOTIMPL; }
  HRESULT GetKindFlag(LONG*) override { return E_NOTIMPL; }
  HRESULT GetLayerCount4(const char*, LONG*) override { return E_NOTIMPL; }
  HRESULT GetLayerInfo4(const char*, LONG, BITMAPINFOHEADER*, DWORD*) override { return E_NOTIMPL; }
  HRESULT LoadLayer4(const char*, LONG, DWORD, IPixvertImage2**, IFotrixProgress*) override { return E_NOTIMPL; }
  HRESULT BeginLayerSave4(const char*, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT SaveLayer4(IPixvertImage2*, LONG) override { return E_NOTIMPL; }
  HRESULT EndLayerSave4(IPixvertImage2*, LONG) override { return E_NOTIMPL; }
  HRESULT GetExtensionFlag(LONG*) override { return E_NOTIMPL; }
  HRESULT GetSpaceSaved(const char*, float*) override { return E_NOTIMPL; }
  HRESULT GetStoredSize(const char*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetExtraValue(LONG*) override { return E_NOTIMPL; }
  HRESULT GetDepthMask(LONG*) override { return E_NOTIMPL; }
  HRESULT SetDepth(LONG) override { return E_NOTIMPL; }
  HRESULT GetInfoValue5(LONG*) override { return E_NOTIMPL; }
  HRESULT SetInfoValue6(LONG) override { return E_NOTIMPL; }
  HRESULT GetInfoValue7() override { return E_NOTIMPL; }
  HRESULT GetPaletteDepthMask(LONG*) override { return E_NOTIMPL; }
  HRESULT GetInfoValue9() override { return E_NOTIMPL; }
  HRESULT GetInfoValue10() override { return E_NOTIMPL; }
  HRESULT GetCompressionMax(WORD*) override { return E_NOTIMPL; }
  HRESULT SetCompressionValue(WORD) override { return E_NOTIMPL; }
  HRESULT GetCompressionValue(WORD*) override { return E_NOTIMPL; }
  HRESULT CountChoices() override { return E_NOTIMPL; }
 protected:
  // Protected and not virtual: nobody can delete a format through this class, which suits an
  // object that lives on the stack.
  ~UnansweringFormat() = default;
};

// One entry of the option list. Bit 0 of flags lets the quality slider work, and choice is the
// value kept in the record's compressionChoice, independent of the entry's position.
struct FakeChoice {
  std::string description;
  LONG flags;
  LONG choice;
};

class FakeFormat final : public UnansweringFormat {
 public:
  // The two interfaces are separate bases with their own pointers, so each answer needs its cast.
  // IUnknown goes through IPixvertFormat every time, as COM wants one identity per object.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPixvertFormat) *out = static_cast<IPixvertFormat*>(this);
    else if (iid == IID_IPixvertFormatInfo && answers_info) *out = static_cast<IPixvertFormatInfo*>(this);
    // A refused interface leaves the output null and the count unchanged, so the caller has
    // nothing to release.
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // A plain counter without interlocking, meant for use from one thread.
  ULONG AddRef() override { return ++references; }
  // Reaching 0 destroys nothing; the test reads the count afterwards.
  ULONG Release() override { return --references; }

  // Copies the test's bits out without a null check, so the caller must pass a valid pointer; the
  // getters below expect the same.
  HRESULT GetCapabilities(LONG* bits) override {
    *bits = capabilities;
    return S_OK;
  }
  // Accepted and ignored, since the fake keeps no edit state.
  HRESULT SetEditFlag(LONG) override { return S_OK; }
  HRESULT GetKindFlag(LONG* value) override {
    *value = 1;
    return S_OK;
  }
  HRESULT GetFileName2(char** name) override {
    *name = file_name.data();
    return S_OK;
  }
  // Fails with E_FAIL, so no text ever comes from here, whatever number is asked for.
  HRESULT GetResourceText(LONG, char*) override { return E_FAIL; }
  HRESULT GetInfoValue9() override { return info_value9; }
  // Reached through IPixvertFormatInfo, so with answers_info false a caller that queries for the
  // interface never gets this value.
  HRESULT GetCompressionMax(WORD* value) override {
    *value = compression_max;
    return S_OK;
  }
  HRESULT GetDepthMask(LONG* mask) override {
    *mask = depth_mask;
    return S_OK;
  }
  // Builds a real option list from the choices. The texts and numbers go in as parallel arrays,
  // where index i means the same entry in all of them, and the reference from CoCreateInstance
  // passes to the caller.
  HRESULT CreateOptionList(IUnknown** list) override {
    // Without choices the list counts as unsupported, which lets a test exercise the compression
    // range alone.
    if (choices.empty()) return E_NOTIMPL;
    IPixvertOptionList* made = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_OptionList, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertOptionList,
                                  reinterpret_cast<void**>(&made));
    if (FAILED(hr)) return hr;
    const auto count = static_cast<LONG>(choices.size());
    // Makes one array of strings, either the full descriptions or names cut to 8 characters:
    // "Smallest" has exactly 8 and stays whole, while a text of 10 would lose its last two.
    auto texts = [&](bool descriptions) {
      // Uses the COM task allocator, which lets one module free what another has allocated.
      auto** array = static_cast<char**>(CoTaskMemAlloc(sizeof(char*) * choices.size()));
      for (std::size_t i = 0; i < choices.size(); ++i) {
        // The two branches differ in kind, so the result is a temporary string either way; the
        // reference keeps it alive until the end of this pass.
        const std::string& text = descriptions ? choices[i].description : choices[i].description.substr(0, 8);
        // One byte more for the terminator, so "Fast" takes 5; the copy below includes it.
        array[i] = static_cast<char*>(CoTaskMemAlloc(text.size() + 1));
        std::memcpy(array[i], text.c_str(), text.size() + 1);
      }
      return array;
    };
    // Makes one LONG array by applying pick to the entries in order.
    auto values = [&](auto pick) {
      auto* array = static_cast<LONG*>(CoTaskMemAlloc(sizeof(LONG) * choices.size()));
      for (std::size_t i = 0; i < choices.size(); ++i) array[i] = pick(choices[i]);
      return array;
    };
    // For {"Fast", 0, 3}, {"Small", 1, 7}, {"Smallest", 0, 9} the flags are 0, 1, 0, the next
    // array is all zeros, the choices are 3, 7, 9 and the count is 3.
    made->SetItems(texts(false), texts(true), values([](const FakeChoice& c) { return c.flags; }),
                   values([](const FakeChoice&) { return LONG{0}; }), values([](const FakeChoice& c) { return c.choice; }),
                   count);
    *list = made;
    return S_OK;
  }

  LONG capabilities = 1;  // no preview
  // False makes QueryInterface refuse IPixvertFormatInfo, although the class still implements it.
  bool answers_info = true;
  HRESULT info_value9 = 0;
  // 0 stands for no range; the compression test expects the slider to work with 50 but not with 5.
  WORD compression_max = 0;
  LONG depth_mask = 0x20;
  // The order here is the order of the popup's items, and the first entry is the fallback for an
  // unknown choice.
  std::vector<FakeChoice> choices;
  std::string file_name;
  // The one reference belongs to the test itself, so a balanced run ends at 1 again.
  ULONG references = 1;
};

}  // namespace pixoptions::test
