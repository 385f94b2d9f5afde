// Three small translators for the tests of the format base, the format list and the format
// manager. Their files: a 4-byte signature, the width and height (little-endian int32) and the
// 24-bit bottom-up rows of the picture.
#pragma once

#include "pixvert/core/format_base/format_base.h"
#include "pixvert/core/format_base/format_registration.h"

namespace pixvert::test {

struct TestFormatDescription {
  const char* name;
  CLSID clsid;
  char signature[5];
  const char* extension;  // the default extension text
  FormatRegistration registration;
  DWORD key;
  LONG category;
  LONG stringId;
  bool saves;
};

// Alpha loads and saves ("ALP|AL2|SHR"); Beta only loads ("BET|SHR"); Gamma is a movie
// format of five frames that takes no part in probing ("GAM"); Delta registers the same
// string id as Alpha, so format lists offer the two once.
const TestFormatDescription& alpha_format();
const TestFormatDescription& beta_format();
const TestFormatDescription& gamma_format();
const TestFormatDescription& delta_format();
const TestFormatDescription* find_test_format(REFCLSID clsid);

class TestTranslator final : public FormatBase {
 public:
  TestTranslator(const TestFormatDescription& description, IUnknown* outer, HRESULT* result);
  static ComUtilsObject* Create(const TestFormatDescription& description, IUnknown* outer, HRESULT* result);

  // Counts of the probes and loads of every test translator in this process.
  static int probes();
  static int loads();

  HRESULT Open(const char* name) override;
  HRESULT CanLoad() override;
  HRESULT CanSave() override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  const CLSID* GetClassId() override;
  HRESULT GetFormatKey(DWORD* key) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;
  HRESULT GetStoredSize(const char* name, DWORD* bytes) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;
  LONG GetCategory() override;
  LONG GetStringId() override;

  // Options the test translator keeps beyond the record: one int32 after it in a stream.
  HRESULT SaveExtraOptions(IStream* stream) override;
  HRESULT LoadExtraOptions(IStream* stream) override;
  LONG extra_value = 7;

 private:
  // Opens the stream for reading and reads the header; the stream stays open on success.
  HRESULT read_header(const char* name, LONG* width, LONG* height);

  const TestFormatDescription& description_;
  LONG compressionChoice_ = 0;
};

}  // namespace pixvert::test
