// The pixvert2 in-process server: one class entry for every class of the library. The
// translators' entries come from the translator table; their register callback writes
// their format-list rows.
#include <deque>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/translator/pix_translator.h"
#include "pixvert/core/manager/format_manager.h"
#include "pixvert/core/reduction/dither_settings.h"
#include "pixvert/core/streams/file_stream.h"
#include "pixvert/core/streams/memory_stream.h"
#include "pixvert/core/streams/storage_stream.h"
#include "pixvert/core/utility/pix_utility.h"
#include "foundation/comutils.h"

namespace pixvert {
namespace {

ComUtilsClassEntry g_fileStream(&CLSID_FileStream, FileStream::CreateObject, nullptr, nullptr);
ComUtilsClassEntry g_memoryStream(&CLSID_MemoryStream, MemoryStream::CreateObject, nullptr, nullptr);
ComUtilsClassEntry g_storageStream(&CLSID_StorageStream, StorageStream::CreateObject, nullptr, nullptr);
ComUtilsClassEntry g_image(&CLSID_PixImage, PixImage::CreateObject, nullptr, nullptr);
ComUtilsClassEntry g_translator(&CLSID_PixTranslator, PixTranslator::CreateObject, nullptr, nullptr);
ComUtilsClassEntry g_utility(&CLSID_PixUtility, PixUtility::CreateObject, nullptr, nullptr);
ComUtilsClassEntry g_optionList(&CLSID_OptionList, OptionList::CreateObject, nullptr, nullptr);
ComUtilsClassEntry g_dither(&CLSID_DitherSettings, DitherSettings::CreateObject, nullptr, nullptr);
ComUtilsClassEntry g_manager(&CLSID_FormatManager, FormatManager::CreateObject, nullptr, nullptr);

// Built while the library loads, after the table (constant data) is in place.
struct TranslatorEntries {
  std::deque<ComUtilsClassEntry> entries;
  TranslatorEntries() {
    for (const TranslatorRow& row : translator_table())
      entries.emplace_back(&row.clsid, row.create, nullptr, register_translator_row);
  }
};
TranslatorEntries g_translators;

}  // namespace
}  // namespace pixvert
