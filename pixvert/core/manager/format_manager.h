// The entry object of the library: finds the translator for a file by extension or by
// probing, hands out translators with its settings, lists formats and keeps the options.
#pragma once

#include "pixvert/core/com_support.h"
#include "pixvert/core/options/shared_option_fields.h"
#include "pixvert/error_text.h"
#include "pixvert/manager.h"
#include "pixvert/row_load.h"

namespace pixvert {

// One object behind several interfaces, all working on the same settings. The numbered variants of
// a method differ mainly in the translator interface they hand out: the OpenFile group runs
// through find_as and the first three LoadFile variants through load_through, while the fourth
// generation calls FindFormatForFile itself. A setting changed through one interface therefore
// affects later calls through the others.
class FormatManager final : public ComUtilsObject, public IPixvertManager, public IPixvertErrorText,
                            public IPixvertDamageText, public IPixvertRowLoad {
 public:
  FormatManager(IUnknown* outer, HRESULT* result);
  ~FormatManager() override;
  // Returns null when memory runs out, without throwing.
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // ---- IPixvertErrorText: the reason of the thread's last refusal ----
  HRESULT GetErrorText(LONG length, char* buffer) override;
  // ---- IPixvertDamageText: what was wrong with the thread's last load ----
  HRESULT GetDamageText(LONG length, char* buffer) override;
  // ---- IPixvertRowLoad: the file found and set up as LoadFile does, decoded into rows ----
  HRESULT LoadFileRows(const char* name, DWORD pixelFormat, IPixvertRowSink* sink) override;

  // With a null `name`, `text` is read as the extension to look for; on success it is overwritten
  // with the translator's extension text, unless textLength is 0.
  HRESULT OpenFile(const char* name, LONG textLength, char* text, IPixvertFormat** format) override;
  // Opens no file. `extension` comes without its dot, in either case, and is compared with the
  // first extension of an entry only.
  HRESULT GetFormatForExt(const char* extension, IPixvertFormat** format) override;
  // `format` may be null when the caller wants just the image; otherwise it is null after a failed
  // load.
  HRESULT LoadFile(const char* name, DWORD pixelFormat, IPixvertImage** image,
                   IFotrixProgress* progress, IPixvertFormat** format) override;
  // The translator is the one the image reports, not one chosen by the extension of `name`.
  HRESULT SaveFile(const char* name, IPixvertImage* image, DWORD_PTR progress) override;
  HRESULT EnumLoadFormats(IPixvertFormatEnum** out) override;
  HRESULT EnumSaveFormats(IPixvertFormatEnum** out) override;
  HRESULT SetStream(IPixvertStream* stream) override;
  // The index is stored unchecked and reaches a translator with the next search or save.
  HRESULT SetFrame(LONG index) override;
  HRESULT GetFrame(LONG* index) override;
  HRESULT GetFileInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  // Searches with request 1, where GetFileInfo uses 3, so a translator whose mode has only the
  // lowest bit can answer this call but not that one.
  HRESULT GetFrameCount(const char* name, LONG* count) override;
  HRESULT GetFrameRate(const char* name, LONG* rate, LONG* scale) override;
  HRESULT Reserved15(LONG a, LONG b) override;
  HRESULT SetFileFrameRate(const char* name, LONG a, LONG rate) override;
  HRESULT OpenFile2(const char* name, LONG textLength, char* text, IPixvertFormat2** format) override;
  HRESULT GetFormatForExt2(const char* extension, IPixvertFormat2** format) override;
  HRESULT LoadFile2(const char* name, DWORD pixelFormat, IPixvertImage** image,
                    IFotrixProgress* progress, IPixvertFormat2** format) override;
  HRESULT OpenFile3(const char* name, LONG textLength, char* text, IPixvertFormat3** format) override;
  // The translator receives the manager's stream only; GetFormatForKey4 passes on the full
  // settings.
  HRESULT GetFormatForKey(DWORD key, IPixvertFormat3** format) override;
  HRESULT LoadFile3(const char* name, DWORD pixelFormat, IPixvertImage** image,
                    IFotrixProgress* progress, IPixvertFormat3** format) override;
  HRESULT GetLoadFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) override;
  HRESULT GetSaveFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) override;
  // Zero limits a search to the translators named by the extension; any other value allows the
  // probing of the rest.
  HRESULT SetBruteForce(LONG on) override;
  HRESULT GetLoadStillFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) override;
  HRESULT GetSaveStillFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) override;
  HRESULT GetLoadMovieFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) override;
  HRESULT GetSaveMovieFormats(IPixvertFormatEnum** out, LONG* largestBlock, LONG* longestText) override;
  // `request` is a mask of the mode bits an entry must have, from 1 to 3. Other values match no
  // entry and end in E_FAIL.
  HRESULT FindFormatForFile(const char* name, LONG textLength, char* text,
                            IPixvertFormat4** format, LONG request) override;
  HRESULT GetFormatForKey4(DWORD key, IPixvertFormat4** format) override;
  HRESULT LoadFile4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                    IFotrixProgress* progress, IPixvertFormat4** format, LONG request) override;
  // The target arguments go to the translator's LoadEx as they are. When `format` is given,
  // `request` must be 1 or 3.
  HRESULT LoadFileEx4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                      IFotrixProgress* progress, IPixvertFormat4** format,
                      BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize,
                      LONG request) override;
  HRESULT SetColour1(WORD red, WORD green, WORD blue) override;
  HRESULT SetColour2(WORD red, WORD green, WORD blue) override;
  HRESULT SetExtraBlock(SequenceOptions* block) override;
  HRESULT GetExtraBlock(SequenceOptions* block) override;
  HRESULT ShowOptionsDialog(const char* panelFile, IUnknown* owner) override;
  HRESULT LoadOptions(IStream* stream) override;
  HRESULT SaveOptions(IStream* stream) override;
  HRESULT GetOptions(PixvertOptions* record) override;
  HRESULT SetOptions(PixvertOptions* record) override;
  HRESULT SetOptionWord(WORD value) override;
  HRESULT GetOptionWord(WORD* value) override;
  // Pair 1 is the frame rate and its scale, pair 2 the load scale as numerator and denominator.
  HRESULT GetOptionPair1(LONG* rate, LONG* scale) override;
  HRESULT SetOptionPair1(LONG rate, LONG scale) override;
  HRESULT SetOptionPair2(LONG numerator, LONG denominator) override;
  HRESULT GetOptionPair2(LONG* numerator, LONG* denominator) override;

 private:
  // Gives a translator the manager's colours, stream, frame, sequence options and rate.
  void copy_settings(IPixvertFormat4* format);
  // Put together anew for each call. The order of the values must match what SharedOptionFields
  // expects: two neighbours of type LONG could be swapped without a compile error.
  SharedOptionFields shared_options() {
    return {loadScaleNumerator_, loadScaleDenominator_, compressionValue_, colours_, sequence_};
  }
  // Finds with `request` and hands out the translator under `iid`.
  HRESULT find_as(const char* name, LONG textLength, char* text, LONG request, REFIID iid,
                  void** format);
  HRESULT format_for_ext(const char* extension, REFIID iid, void** format);
  // `copySettings` chooses between the full settings and the stream alone.
  HRESULT format_for_key(DWORD key, REFIID iid, bool copySettings, void** format);
  // Always searches with request 3 and leaves `*format` null if the loaded translator doesn't
  // offer `iid`.
  HRESULT load_through(const char* name, DWORD pixelFormat, IPixvertImage** image,
                       IFotrixProgress* progress, REFIID iid, void** format);
  HRESULT build_list(bool load, bool stills, bool movies, IPixvertFormatEnum** out,
                     LONG* largestBlock, LONG* longestText);

  // An owned reference, released by the destructor or when SetStream replaces it. Null if the
  // constructor could not create a stream.
  IPixvertStream* stream_ = nullptr;
  LONG loadScaleNumerator_ = 1;
  LONG loadScaleDenominator_ = 1;
  WORD compressionValue_ = 75;
  // Passed to translators together with its scale, so a change of one alone alters the ratio.
  LONG frameRate_ = 1;
  LONG frameScale_ = 1;
  // SetFrame stores a LONG, which a double holds exactly, and the value is cast back to LONG
  // wherever it is handed on.
  double currentFrame_ = 0;
  LONG bruteForce_ = 1;
  ColourValue colours_;
  // Empty only until the constructor copies in the defaults.
  SequenceOptions sequence_{};
};

// The extension the manager looks for: the text after the last '.' of the file-name part,
// upper-cased, at most 11 characters; empty when the file name has none.
std::string extension_of(const char* name);

}  // namespace pixvert
