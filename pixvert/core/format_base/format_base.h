// The base of every translator: the whole client-facing format interface with its default
// behaviour, the state all formats share, and the hooks a translator overrides.
#pragma once

#include <cstdint>

#include "pixvert/core/com_support.h"
#include "pixvert/core/options/shared_option_fields.h"
#include "pixvert/format.h"
#include "pixvert/utility.h"

namespace pixvert {

// Two hooks, GetCategory and GetStringId, are pure, so a translator must supply them; the others
// have defaults. A load runs from Load through Load4 and LoadEx to ReadStep, and a save from Save
// to Save4, so overriding the last step of either path serves its earlier entry points too. The
// state is held in plain fields without a lock, so calls on one object from several threads need
// locking by the caller.
class FormatBase : public ComUtilsObject, public IPixvertFormat {
 public:
  FormatBase(IUnknown* outer, HRESULT* result);
  ~FormatBase() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  // 1..4 for the four versions of IPixvertFormat, else 0.
  static int IsFormatIid(REFIID iid);

  // ---- translator hooks ----
  virtual void* CreateSettings(const void* source);
  virtual HRESULT SetSettings(const void* block);
  virtual HRESULT GetSettings(void** block);
  virtual HRESULT PrepareStep(LONG a, LONG b, LONG c);
  virtual void* CreateWorker(LONG a, LONG b, LONG c);
  // The actual loading. Opens the stream for reading with `name` and closes it before
  // returning; with `sizeGiven` and a target too small, stores the size needed in
  // *targetSize and answers PIXVERT_E_BUFFER_TOO_SMALL.
  virtual HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                           IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                           void* targetBits, DWORD* targetSize, BOOL sizeGiven);
  // SaveOptions calls this after writing the record, so a translator's own data follows the record
  // in the stream.
  virtual HRESULT SaveExtraOptions(IStream* stream);
  // LoadOptions calls this only after the record was read and SetOptions succeeded. It must read
  // back what SaveExtraOptions wrote; answering E_FAIL makes LoadOptions return the stream to its
  // starting position.
  virtual HRESULT LoadExtraOptions(IStream* stream);
  // Goes into the category field of full-size options records.
  virtual LONG GetCategory() = 0;
  // The id by which GetResourceText looks up its text.
  virtual LONG GetStringId() = 0;

  // ---- IPixvertFormat ----
  COMUTILS_FORWARD_IUNKNOWN
  HRESULT Open(const char* name) override;
  HRESULT CanLoad() override;
  HRESULT CanSave() override;
  HRESULT GetExtensionText(LONG length, char* buffer) override;
  HRESULT GetResourceText(LONG length, char* buffer) override;
  HRESULT SetStream(IPixvertStream* stream) override;
  HRESULT Load(const char* name, DWORD pixelFormat, IPixvertImage** image,
               IFotrixProgress* progress) override;
  HRESULT Save(const char* name, IPixvertImage* image, DWORD_PTR progress) override;
  HRESULT SetFrame(LONG index) override;
  HRESULT GetFrame(LONG* index) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT GetFrameCount(const char* name, LONG* count) override;
  HRESULT GetFrameRate(const char* name, LONG* rate, LONG* scale) override;
  HRESULT SetFrameRate(LONG rate, LONG scale) override;
  HRESULT SetFileFrameRate(const char* name, LONG ignored, LONG rate) override;
  HRESULT GetOptionList(IPixvertOptionList** list) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;
  const CLSID* GetClassId() override;
  HRESULT SetLoadScale(LONG numerator, LONG denominator) override;
  HRESULT GetLayerCount(const char* name, LONG* count) override;
  HRESULT GetLayerInfo(const char* name, LONG layer, BITMAPINFOHEADER* header,
                       DWORD* pixelFormat) override;
  HRESULT LoadLayer(const char* name, LONG layer, DWORD pixelFormat, IPixvertImage** image,
                    IFotrixProgress* progress) override;
  HRESULT GetLayerProperty(LONG property, LONG length, LONG reserved, void* buffer) override;
  HRESULT SetLayerProperty(LONG property, LONG reserved, const void* buffer) override;
  HRESULT HasLayers() override;
  HRESULT BeginLayerSave(const char* name, LONG a, LONG b) override;
  HRESULT SaveLayer(IPixvertImage* image, LONG a) override;
  HRESULT EndLayerSave(IPixvertImage* image, LONG a) override;
  HRESULT GetFormatKey(DWORD* key) override;
  HRESULT LoadEx(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                 IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                 DWORD* targetSize) override;
  HRESULT Load4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                IFotrixProgress* progress) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT SetColour1(WORD red, WORD green, WORD blue) override;
  HRESULT SetColour2(WORD red, WORD green, WORD blue) override;
  HRESULT LoadOptions(IStream* stream) override;
  HRESULT SaveOptions(IStream* stream) override;
  HRESULT GetOptions(PixvertOptions* record) override;
  HRESULT SetOptions(PixvertOptions* record) override;
  HRESULT ShowOptionsDialog(const char* panelFile, IPixvertImage* image, LONG mode,
                            IUnknown* owner) override;
  HRESULT GetFileName(char** name) override;
  HRESULT GetFileName2(char** name) override;
  HRESULT SetExtraBlock(SequenceOptions* block) override;
  HRESULT GetExtraBlock(SequenceOptions* block) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT SetEditFlag(LONG flag) override;
  HRESULT GetCapabilities(LONG* bits) override;
  HRESULT GetKindFlag(LONG* value) override;
  HRESULT GetLayerCount4(const char* name, LONG* count) override;
  HRESULT GetLayerInfo4(const char* name, LONG layer, BITMAPINFOHEADER* header,
                        DWORD* pixelFormat) override;
  HRESULT LoadLayer4(const char* name, LONG layer, DWORD pixelFormat, IPixvertImage2** image,
                     IFotrixProgress* progress) override;
  HRESULT BeginLayerSave4(const char* name, LONG a, LONG b) override;
  HRESULT SaveLayer4(IPixvertImage2* image, LONG a) override;
  HRESULT EndLayerSave4(IPixvertImage2* image, LONG a) override;
  HRESULT GetExtensionFlag(LONG* value) override;
  HRESULT GetSpaceSaved(const char* name, float* percent) override;
  HRESULT GetStoredSize(const char* name, DWORD* bytes) override;
  HRESULT GetExtraValue(LONG* value) override;

  // The process-wide MMX flag: 255 until known, then 0 or 1.
  static std::int32_t mmx_flag();

 protected:
  // Includes the terminator, so a name can have 259 characters. kMaxNameLength must stay below
  // this, because names that pass that check are copied into these fields without another one.
  static constexpr std::size_t kNameSize = 260;

  // The utility object, made on first use; null when it cannot be made.
  IPixvertUtility* utility();
  // Searches for the files of the sequence `name` stands for and sets the sequence name and active
  // flag together. Asking again for the active sequence's name skips the search.
  void update_sequence(const char* name);
  // What a load of `name` reads: the name itself, or the current frame's file of the sequence it
  // names, kept in fileName_. E_INVALIDARG for a null name or one the field cannot hold.
  HRESULT resolve_load_name(const char* name);
  // Groups the five option members that GetOptions, SetOptions and the extra block calls work
  // through, so these agree on which fields are shared.
  SharedOptionFields shared_options() {
    return {loadScaleNumerator_, loadScaleDenominator_, compressionValue_, colours_, sequence_};
  }

  // What the latest accepted load reads. While it is empty, GetOptions leaves the record's frame
  // rate alone.
  char fileName_[kNameSize] = {};
  // The name under which update_sequence last found a sequence; empty whenever sequenceActive_ is
  // 0.
  char sequenceName_[kNameSize] = {};
  char saveName_[kNameSize] = {};
  BYTE editFlag_ = 0;
  // A pointer, not a copy, so a translator must give it text that lives as long as the object,
  // such as a literal.
  const char* defaultExtension_ = "Invalid";
  BYTE defaultExtensionFlag_ = 1;
  // Owns one reference, which SetStream swaps and the destructor releases.
  IPixvertStream* stream_ = nullptr;
  ColourValue colours_;
  LONG loadScaleNumerator_ = 1;
  LONG loadScaleDenominator_ = 1;
  WORD compressionValue_ = 75;
  // 1 for a single picture, or the number of files found, at least 2, for a sequence.
  LONG frameCount_ = 1;
  LONG frameRate_ = 1;
  LONG frameScale_ = 1;
  // Cut to a whole number where it is used: 2.7 would mean frame 2 both in GetFrame and when a
  // load picks its file.
  double currentFrame_ = 0;
  // Set to 1 only by update_sequence. While it is set, loading the sequence's name reads the
  // current frame's file, and loading another name clears it.
  BYTE sequenceActive_ = 0;
  SequenceOptions sequence_{};
  // Null until utility() has succeeded once, so code should call that method and test its result
  // instead of reading the field.
  IPixvertUtility* utility_ = nullptr;
};

}  // namespace pixvert
