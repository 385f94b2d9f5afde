/*
 * Walks a folder with the Win32 find calls, turns each entry into an item record and gathers the
 * records in buckets, which are joined into the listing once the walk ends.
 */
#include "listing/folder_listing.h"

#include <cstring>
#include <new>

#include "listing/extension_code.h"
#include "rvx/ibin_browser.h"
#include "win/file.h"

namespace rvx {

namespace {

// Closes the search on every way out, an exception included.
struct FindHandle {
  HANDLE handle;
  ~FindHandle() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

}  // namespace

HRESULT ListFolder(const std::string& folder, FolderListing& listing) {
  WIN32_FIND_DATAA found{};
  const std::string pattern = folder + "*.*";
  FindHandle find{FindFirstFileA(pattern.c_str(), &found)};
  if (find.handle == INVALID_HANDLE_VALUE) return BIN_E_LIST_FOLDER;
  ItemBuckets buckets;
  LONG folders = 0;
  try {
    do {
      if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
      auto item = std::make_unique<BinItem>();
      item->name = found.cFileName;
      // Widened before the shift, which a 32-bit value could not take: high 1 and low 0 give
      // 4294967296.
      item->size = (std::uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      item->lastWrite = found.ftLastWriteTime;
      item->attributes = AttributesFromBits(found.dwFileAttributes);
      const bool isFolder = item->attributes.folder;
      if (isFolder) {
        ++folders;
      } else {
        item->extension = ExtensionCode(item->name, false);
      }
      buckets.Add(std::move(item), isFolder);
    } while (FindNextFileA(find.handle, &found));
    // Nothing is written to the listing before this point, so running out of memory earlier leaves
    // it whole.
    listing.items = buckets.Join();
  } catch (const std::bad_alloc&) {
    return BIN_E_OUT_OF_MEMORY;
  }
  listing.folderCount = folders;
  return S_OK;
}

}  // namespace rvx
