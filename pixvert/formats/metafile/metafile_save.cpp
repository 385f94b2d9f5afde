// Saving a picture as a metafile that draws it as one bitmap.
#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/formats/metafile/metafile_format.h"

namespace pixvert {

HRESULT MetafileFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  return save(image, save_progress_sink(progress));
}

HRESULT MetafileFormat::save(IPixvertImage2*, IFotrixProgress*) { return E_NOTIMPL; }

}  // namespace pixvert
