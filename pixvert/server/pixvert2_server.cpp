// The pixvert2 in-process server: one class entry for every class of the library. The
// translators' entries come from the translator table; their register callback writes
// their format-list rows.
#include <deque>

#include "core/formats/option_list.h"
#include "core/formats/translator_table.h"
#include "core/image/pix_image.h"
#include "core/translator/pix_translator.h"
#include "core/manager/format_manager.h"
#include "core/reduction/dither_settings.h"
#include "core/streams/file_stream.h"
#include "core/streams/memory_stream.h"
#include "core/streams/storage_stream.h"
#include "core/utility/pix_utility.h"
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
