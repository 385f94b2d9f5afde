// The pixel translator object.
#pragma once

#include "pixvert/core/com_support.h"
#include "pixvert/translator.h"

namespace pixvert {

// IPixvertTranslator and ComUtilsObject are separate bases, so pointers to the two sides of one
// object can hold different addresses. Convert between them with static_cast or QueryInterface,
// not by reinterpreting the pointer.
class PixTranslator final : public ComUtilsObject, public IPixvertTranslator {
 public:
  PixTranslator(IUnknown* outer, HRESULT* result);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT MergeAlpha(IPixvertImage* picture, IPixvertImage* key) override;
  void RgbToYuv422(BYTE* destination, BOOL destinationKey, const BYTE* source, BOOL sourceKey,
                   LONG count) override;
  void ConvertVideo(BYTE* destination, BOOL destinationKey, const BYTE* source, BOOL sourceKey,
                    LONG count) override;
  // The source comes first here, while RgbToYuv422 and ConvertVideo take the destination first.
  // Two non-const BYTE pointers passed in the wrong order still compile, so check the order at
  // each call.
  void RgbToYuv(const BYTE* source, BYTE* destination, LONG count) override;
  HRESULT ConvertMode3(IPixvertImage* picture, IPixvertImage** result, LONG width,
                       LONG height) override;
  HRESULT ConvertByFormat(IPixvertImage* picture, IPixvertImage** result, LONG whichField) override;
  HRESULT ConvertEx(IPixvertImage* picture, IPixvertImage** result, LONG width, LONG height,
                    LONG flags) override;
  HRESULT SetColours(const PixvertOptions* options) override;
  HRESULT Scale(IPixvertImage2* picture, IPixvertImage** result, LONG width, LONG height,
                LONG flags) override;
  HRESULT Compare(IPixvertImage* destination, IPixvertImage* source) override;

 private:
  // Held by value in each object, so two translators can carry different colours at the same time.
  ColourValue colours_;
};

// A new pixel translator (one reference, held by the caller), for the library's own use.
HRESULT NewPixTranslator(IPixvertTranslator5** out);

// Scales a picture into a new one (the body of PixTranslator::Scale).
HRESULT scale_picture(IPixvertImage* picture, IPixvertImage** result, LONG width, LONG height,
                      LONG flags);

}  // namespace pixvert
