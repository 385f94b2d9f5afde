// The enumerator of a list of formats (extension block, long text and key of each).
#pragma once

#include <string>
#include <vector>

#include "pixvert/core/com_support.h"
#include "pixvert/manager.h"

namespace pixvert {

struct FormatEnumItem {
  std::vector<char> block;  // the extension block, both final NULs included
  std::string text;
  std::int32_t key = 0;
};

class FormatEnum final : public ComUtilsObject, public IPixvertFormatEnum {
 public:
  FormatEnum(IUnknown* outer, HRESULT* result);
  // A new enumerator over `items`, position 0, handed out with one reference.
  static HRESULT Make(std::vector<FormatEnumItem> items, IPixvertFormatEnum** out);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  void SetItems(std::vector<FormatEnumItem> items);

  HRESULT Next(LONG blockSize, LONG textSize, char* block, char* text) override;
  HRESULT Skip(LONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IPixvertFormatEnum** out) override;
  HRESULT NextEx(LONG blockSize, LONG textSize, char* block, char* text, DWORD* key) override;
  HRESULT Clone2(REFIID iid, void** out) override;

 private:
  std::vector<FormatEnumItem> items_;
  std::size_t position_ = 0;
  bool valid_ = false;
};

}  // namespace pixvert
