// The format manager, the library's entry object, and its format enumerators.
#pragma once

#include "pixvert/format.h"

// Declares the library's entry object and the enumerators that list its formats. A client asks the
// manager for a translator by file, extension or key, or has it load or save a file directly; most
// loading calls also hand back the translator along with the picture. The stream, frame and
// options are set on the manager by calls of their own. As in the translator interface, later
// versions extend one table, so the order of the methods is fixed.
struct IPixvertFormatEnum : IUnknown {
  // Both sizes come first, then both buffers in the same order. GetLoadFormats and its relatives
  // report the largest block and longest text, so a caller can allocate once before the first
  // Next.
  virtual HRESULT Next(LONG blockSize, LONG textSize, char* block, char* text) = 0;
  virtual HRESULT Skip(LONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IPixvertFormatEnum** out) = 0;
  // Version 2.
  virtual HRESULT NextEx(LONG blockSize, LONG textSize, char* block, char* text, DWORD* key) = 0;
  // The out-pointer is untyped, so the identifier passed must match the pointer's real type; the
  // compiler cannot check it.
  virtual HRESULT Clone2(REFIID iid, void** out) = 0;
};
using IPixvertFormatEnum2 = IPixvertFormatEnum;

// One table for versions 1 to 4.
struct IPixvertManager : IUnknown {
  // Gives two results, a text in the caller's buffer and the translator; textLength is the size of
  // that buffer.
  virtual HRESULT OpenFile(const char* name, LONG textLength, char* text,
                           IPixvertFormat** format) = 0;
  virtual HRESULT GetFormatForExt(const char* extension, IPixvertFormat** format) = 0;
  // Hands out both the picture and the translator, each through its own pointer and each a COM
  // reference for the caller to release.
  virtual HRESULT LoadFile(const char* name, DWORD pixelFormat, IPixvertImage** image,
                           IFotrixProgress* progress, IPixvertFormat** format) = 0;
  // The third argument is the save's progress sink (an IFotrixProgress*, or 0).
  virtual HRESULT SaveFile(const char* name, IPixvertImage* image, DWORD_PTR progress) = 0;
  virtual HRESULT EnumLoadFormats(IPixvertFormatEnum** out) = 0;
  virtual HRESULT EnumSaveFormats(IPixvertFormatEnum** out) = 0;
  virtual HRESULT SetStream(IPixvertStream* stream) = 0;
  virtual HRESULT SetFrame(LONG index) = 0;
  virtual HRESULT GetFrame(LONG* index) = 0;
  virtual HRESULT GetFileInfo(const char* name, BITMAPINFOHEADER* header,
                              DWORD* pixelFormat) = 0;
  virtual HRESULT GetFrameCount(const char* name, LONG* count) = 0;
  virtual HRESULT GetFrameRate(const char* name, LONG* rate, LONG* scale) = 0;
  // Slot 15, counting IUnknown's three methods as 0 to 2. It has to stay, or SetFileFrameRate and
  // everything after it would move.
  virtual HRESULT Reserved15(LONG a, LONG b) = 0;
  virtual HRESULT SetFileFrameRate(const char* name, LONG a, LONG rate) = 0;
  // Version 2.
  virtual HRESULT OpenFile2(const char* name, LONG textLength, char* text,
                            IPixvertFormat2** format) = 0;
  // Same parameter types as GetFormatForExt, since IPixvertFormat2 is an alias. The slot remains
  // for clients built against version 2, and the other numbered repeats are there on the same
  // terms.
  virtual HRESULT GetFormatForExt2(const char* extension, IPixvertFormat2** format) = 0;
  virtual HRESULT LoadFile2(const char* name, DWORD pixelFormat, IPixvertImage** image,
                            IFotrixProgress* progress, IPixvertFormat2** format) = 0;
  // Version 3.
  virtual HRESULT OpenFile3(const char* name, LONG textLength, char* text,
                            IPixvertFormat3** format) = 0;
  // The key is a DWORD like the one NextEx delivers beside each format, so a client can remember a
  // format by number instead of by extension.
  virtual HRESULT GetFormatForKey(DWORD key, IPixvertFormat3** format) = 0;
  virtual HRESULT LoadFile3(const char* name, DWORD pixelFormat, IPixvertImage** image,
                            IFotrixProgress* progress, IPixvertFormat3** format) = 0;
  // Returns the two buffer sizes together with the enumerator, which spares a first pass over the
  // list just to measure it. The still and movie variants below share this shape.
  virtual HRESULT GetLoadFormats(IPixvertFormatEnum** out, LONG* largestBlock,
                                 LONG* longestText) = 0;
  virtual HRESULT GetSaveFormats(IPixvertFormatEnum** out, LONG* largestBlock,
                                 LONG* longestText) = 0;
  virtual HRESULT SetBruteForce(LONG on) = 0;
  virtual HRESULT GetLoadStillFormats(IPixvertFormatEnum** out, LONG* largestBlock,
                                      LONG* longestText) = 0;
  virtual HRESULT GetSaveStillFormats(IPixvertFormatEnum** out, LONG* largestBlock,
                                      LONG* longestText) = 0;
  virtual HRESULT GetLoadMovieFormats(IPixvertFormatEnum** out, LONG* largestBlock,
                                      LONG* longestText) = 0;
  virtual HRESULT GetSaveMovieFormats(IPixvertFormatEnum** out, LONG* largestBlock,
                                      LONG* longestText) = 0;
  // Version 4.
  virtual HRESULT FindFormatForFile(const char* name, LONG textLength, char* text,
                                    IPixvertFormat4** format, LONG request) = 0;
  virtual HRESULT GetFormatForKey4(DWORD key, IPixvertFormat4** format) = 0;
  virtual HRESULT LoadFile4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                            IFotrixProgress* progress, IPixvertFormat4** format,
                            LONG request) = 0;
  // The three target pointers have the same types and order as in IPixvertFormat::LoadEx and let
  // the caller provide the picture's memory. For a plain load, LoadFile4 leaves them out.
  virtual HRESULT LoadFileEx4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                              IFotrixProgress* progress, IPixvertFormat4** format,
                              BITMAPINFOHEADER* targetInfo, void* targetBits,
                              DWORD* targetSize, LONG request) = 0;
  virtual HRESULT SetColour1(WORD red, WORD green, WORD blue) = 0;
  virtual HRESULT SetColour2(WORD red, WORD green, WORD blue) = 0;
  virtual HRESULT SetExtraBlock(SequenceOptions* block) = 0;
  virtual HRESULT GetExtraBlock(SequenceOptions* block) = 0;
  virtual HRESULT ShowOptionsDialog(const char* panelFile, IUnknown* owner) = 0;
  // Takes the COM IStream, which format.h only declares by name; code that calls its methods must
  // include the full definition.
  virtual HRESULT LoadOptions(IStream* stream) = 0;
  virtual HRESULT SaveOptions(IStream* stream) = 0;
  virtual HRESULT GetOptions(PixvertOptions* record) = 0;
  // The record is not const, so the signature does not promise that it comes back unchanged.
  virtual HRESULT SetOptions(PixvertOptions* record) = 0;
  virtual HRESULT SetOptionWord(WORD value) = 0;
  virtual HRESULT GetOptionWord(WORD* value) = 0;
  // Here the getter precedes the setter, while in SetOptionWord and SetOptionPair2 the setter
  // comes first. Putting them in a uniform order would swap slots and make existing clients call
  // the wrong method.
  virtual HRESULT GetOptionPair1(LONG* rate, LONG* scale) = 0;
  virtual HRESULT SetOptionPair1(LONG rate, LONG scale) = 0;
  virtual HRESULT SetOptionPair2(LONG numerator, LONG denominator) = 0;
  virtual HRESULT GetOptionPair2(LONG* numerator, LONG* denominator) = 0;
};
using IPixvertManager2 = IPixvertManager;
using IPixvertManager3 = IPixvertManager;
using IPixvertManager4 = IPixvertManager;
