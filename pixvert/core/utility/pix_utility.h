// The utility object: MMX support, colour-depth names and numbered file sequences.
#pragma once

#include <vector>

#include "pixvert/core/com_support.h"
#include "pixvert/core/utility/sequence_file_name.h"
#include "pixvert/utility.h"

namespace pixvert {

class PixUtility final : public ComUtilsObject, public IPixvertUtility {
 public:
  PixUtility(IUnknown* outer, HRESULT* result);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT HasMmx(LONG* flag) override;
  HRESULT FindFiles(const char* name, LONG* count) override;
  HRESULT GetFileCount(LONG* count) override;
  HRESULT GetFileName(LONG index, const char** path) override;
  HRESULT SetExtraBlock(SequenceOptions* block) override;
  HRESULT GetDepthNames(const ColourDepthEntry** table, LONG* count, LONG* longest) override;

 private:
  char path_[260] = {};
  std::vector<SequenceFileName> files_;
  SequenceOptions options_;
};

// Whether the processor runs MMX instructions; determined once per process.
bool processor_has_mmx();

}  // namespace pixvert
