// The translator interfaces: one format object per file format, found through the format
// list and driven through IPixvertFormat (one table for versions 1 to 4).
#pragma once

#include "pixvert/image.h"
#include "pixvert/options.h"
#include "pixvert/stream.h"

// Declares the abstract tables through which a client drives a file-format translator; nothing is
// implemented here. A client obtains an IPixvertFormat, gives it a stream and any settings, then
// loads or saves by file name, with pictures passing through as IPixvertImage objects. Settings
// such as the frame and the compression have calls of their own and are not arguments of a load or
// save. Further tables cover save depths and compression values, whole movies, and the list of
// named choices that GetOptionList hands out.
struct IStream;
struct IPixvertOptionList;

// The declaration order is the binary contract: clients call by slot number, and the version names
// below are aliases of this one table. Inserting, removing or moving a method shifts the slots
// after it for every client already built, so additions belong at the end.
struct IPixvertFormat : IUnknown {
  virtual HRESULT Open(const char* name) = 0;
  // CanLoad, CanSave and HasLayers have no out-parameter, so the answer lies in the HRESULT alone.
  // Compare it with S_OK; SUCCEEDED would accept S_FALSE as well.
  virtual HRESULT CanLoad() = 0;
  virtual HRESULT CanSave() = 0;
  virtual HRESULT GetExtensionText(LONG length, char* buffer) = 0;
  virtual HRESULT GetResourceText(LONG length, char* buffer) = 0;
  // Comes before a load or save: WpgFormat, for one, answers E_UNEXPECTED while it has no stream.
  virtual HRESULT SetStream(IPixvertStream* stream) = 0;
  virtual HRESULT Load(const char* name, DWORD pixelFormat, IPixvertImage** image,
                       IFotrixProgress* progress) = 0;
  // A save's third argument carries its progress sink (an IFotrixProgress*, or 0), pointer-sized
  // so that it can hold one.
  virtual HRESULT Save(const char* name, IPixvertImage* image, DWORD_PTR progress) = 0;
  // Load takes no frame index, so a frame other than the current one has to be chosen here first.
  virtual HRESULT SetFrame(LONG index) = 0;
  virtual HRESULT GetFrame(LONG* index) = 0;
  virtual HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) = 0;
  virtual HRESULT GetFrameCount(const char* name, LONG* count) = 0;
  // A pair of whole numbers can state a rate that a single one cannot, such as 30000 over 1001.
  virtual HRESULT GetFrameRate(const char* name, LONG* rate, LONG* scale) = 0;
  virtual HRESULT SetFrameRate(LONG rate, LONG scale) = 0;
  virtual HRESULT SetFileFrameRate(const char* name, LONG ignored, LONG rate) = 0;
  virtual HRESULT GetOptionList(IPixvertOptionList** list) = 0;
  virtual HRESULT SetCompression(LONG choice) = 0;
  virtual HRESULT GetCompression(LONG* choice) = 0;
  // Returns a pointer and not an HRESULT, so FAILED and SUCCEEDED do not apply to it.
  virtual const CLSID* GetClassId() = 0;
  virtual HRESULT SetLoadScale(LONG numerator, LONG denominator) = 0;
  // Version 2.
  virtual HRESULT GetLayerCount(const char* name, LONG* count) = 0;
  virtual HRESULT GetLayerInfo(const char* name, LONG layer, BITMAPINFOHEADER* header,
                               DWORD* pixelFormat) = 0;
  virtual HRESULT LoadLayer(const char* name, LONG layer, DWORD pixelFormat,
                            IPixvertImage** image, IFotrixProgress* progress) = 0;
  // (property, length of the buffer, unused, buffer) and (property, unused, buffer).
  virtual HRESULT GetLayerProperty(LONG property, LONG length, LONG reserved, void* buffer) = 0;
  virtual HRESULT SetLayerProperty(LONG property, LONG reserved, const void* buffer) = 0;
  virtual HRESULT HasLayers() = 0;
  // Only this call of the three takes the file name, so the translator has to remember the save
  // between calls: BeginLayerSave, then SaveLayer, then EndLayerSave, which is itself handed a
  // picture.
  virtual HRESULT BeginLayerSave(const char* name, LONG a, LONG b) = 0;
  virtual HRESULT SaveLayer(IPixvertImage* image, LONG a) = 0;
  virtual HRESULT EndLayerSave(IPixvertImage* image, LONG a) = 0;
  // Version 3.
  virtual HRESULT GetFormatKey(DWORD* key) = 0;
  // Version 4.
  virtual HRESULT LoadEx(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                         IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                         void* targetBits, DWORD* targetSize) = 0;
  // LoadEx without the caller's own header, pixel memory and size.
  virtual HRESULT Load4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                        IFotrixProgress* progress) = 0;
  // IPixvertImage2 is an alias of IPixvertImage, so this has the same parameter types as Save. It
  // still fills a slot of its own, and a translator has to implement both.
  virtual HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) = 0;
  virtual HRESULT SetColour1(WORD red, WORD green, WORD blue) = 0;
  virtual HRESULT SetColour2(WORD red, WORD green, WORD blue) = 0;
  // The options travel through the system's IStream, not the IPixvertStream given to SetStream;
  // the two are unrelated types.
  virtual HRESULT LoadOptions(IStream* stream) = 0;
  virtual HRESULT SaveOptions(IStream* stream) = 0;
  virtual HRESULT GetOptions(PixvertOptions* record) = 0;
  virtual HRESULT SetOptions(PixvertOptions* record) = 0;
  virtual HRESULT ShowOptionsDialog(const char* panelFile, IPixvertImage* image, LONG mode,
                                    IUnknown* owner) = 0;
  virtual HRESULT GetFileName(char** name) = 0;
  virtual HRESULT GetFileName2(char** name) = 0;
  virtual HRESULT SetExtraBlock(SequenceOptions* block) = 0;
  virtual HRESULT GetExtraBlock(SequenceOptions* block) = 0;
  virtual HRESULT CreateOptionList(IUnknown** list) = 0;
  virtual HRESULT SetEditFlag(LONG flag) = 0;
  virtual HRESULT GetCapabilities(LONG* bits) = 0;
  virtual HRESULT GetKindFlag(LONG* value) = 0;
  virtual HRESULT GetLayerCount4(const char* name, LONG* count) = 0;
  virtual HRESULT GetLayerInfo4(const char* name, LONG layer, BITMAPINFOHEADER* header,
                                DWORD* pixelFormat) = 0;
  virtual HRESULT LoadLayer4(const char* name, LONG layer, DWORD pixelFormat,
                             IPixvertImage2** image, IFotrixProgress* progress) = 0;
  virtual HRESULT BeginLayerSave4(const char* name, LONG a, LONG b) = 0;
  virtual HRESULT SaveLayer4(IPixvertImage2* image, LONG a) = 0;
  virtual HRESULT EndLayerSave4(IPixvertImage2* image, LONG a) = 0;
  virtual HRESULT GetExtensionFlag(LONG* value) = 0;
  virtual HRESULT GetSpaceSaved(const char* name, float* percent) = 0;
  virtual HRESULT GetStoredSize(const char* name, DWORD* bytes) = 0;
  virtual HRESULT GetExtraValue(LONG* value) = 0;
};
using IPixvertFormat2 = IPixvertFormat;
using IPixvertFormat3 = IPixvertFormat;
using IPixvertFormat4 = IPixvertFormat;

// What a translator can save and how its compression is chosen (answered by translators).
struct IPixvertFormatInfo : IUnknown {
  // IUnknown fills slots 0 to 2, which makes this slot 3. The numbers in GetInfoValue5 to
  // GetInfoValue10 are their slot numbers counted the same way, a quick check that the order is
  // intact.
  virtual HRESULT GetDepthMask(LONG* mask) = 0;
  virtual HRESULT SetDepth(LONG flag) = 0;
  virtual HRESULT GetInfoValue5(LONG* value) = 0;
  virtual HRESULT SetInfoValue6(LONG value) = 0;
  virtual HRESULT GetInfoValue7() = 0;
  virtual HRESULT GetPaletteDepthMask(LONG* mask) = 0;
  virtual HRESULT GetInfoValue9() = 0;
  virtual HRESULT GetInfoValue10() = 0;
  // The compression value is a WORD, at most 65535, unlike the LONG choice that
  // IPixvertFormat::SetCompression takes.
  virtual HRESULT GetCompressionMax(WORD* value) = 0;
  virtual HRESULT SetCompressionValue(WORD value) = 0;
  virtual HRESULT GetCompressionValue(WORD* value) = 0;
  // With no out-parameter, a count can only come back in the HRESULT itself.
  virtual HRESULT CountChoices() = 0;
};
using IPixvertFormatInfo2 = IPixvertFormatInfo;

// Whole-movie operations of the multi-frame translators: copies, recompressions (with an
// optional sound track) into a new movie.
struct IPixvertMovie : IUnknown {
  // Holds slot 3, the first after IUnknown; removing it would move CopyMovie and both writers down
  // by one.
  virtual HRESULT Reserved3() = 0;
  // The destination comes before the source, here and in both writers. Both are plain strings, so
  // the compiler will not notice them swapped.
  virtual HRESULT CopyMovie(const char* destination, const char* source) = 0;
  virtual HRESULT WriteMovie(const char* destination, const char* source, IFotrixProgress* progress) = 0;
  virtual HRESULT WriteMovieEx(const char* destination, const char* source, const char* sound,
                               IFotrixProgress* progress) = 0;
};

// Named compression choices of a translator.
inline constexpr int kOptionNameSize = 16;
// Next is given bare pointers without lengths, so the caller's two buffers have to be sized from
// this constant and kOptionNameSize.
inline constexpr int kOptionDescriptionSize = 128;
struct IPixvertOptionList : IUnknown {
  // Follows the COM enumerator pattern: the position lives in the object, so two readers sharing
  // one list disturb each other unless one of them works on a Clone.
  virtual HRESULT Next(char* name, char* description, LONG* a, LONG* b, LONG* c) = 0;
  virtual HRESULT Skip(LONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IPixvertOptionList** list) = 0;
  // Takes ownership of the arrays and strings, all allocated with CoTaskMemAlloc.
  virtual HRESULT SetItems(char** names, char** descriptions, LONG* valuesA, LONG* valuesB,
                           LONG* valuesC, LONG count) = 0;
};
using IPixvertOptionList2 = IPixvertOptionList;
