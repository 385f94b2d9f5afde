// GetContentIcon: a content file's picture for the show tile, the storyboard and the dragged
// item, from the picon cache, else from the bin browser, else from a default picture in Config.
#include <cstring>
#include <string>
#include <vector>

#include "pixvert/manager.h"
#include "program/tellarion_program.h"
#include "rvx/ipicon_cache.h"
#include "storyboard/storyboard_pictures.h"
#include "tellarion/show_object.h"
#include "win/crt.h"
#include "win/errors.h"
#include "win/file.h"
#include "zxr/izxr.h"

namespace tellarion::app {

namespace {

enum IconSource : int { kFromCache = 0, kFromBin = 1, kFromDefault = 2, kNoIcon = 3 };

struct SplitPath {
  std::string drive, directory, name, extension;
};

SplitPath Split(const char* path) {
  char drive[260] = {}, directory[260] = {}, name[260] = {}, extension[260] = {};
  _splitpath(path, drive, directory, name, extension);
  return {drive, directory, name, extension};
}

// The file's last-write time; 0 when it cannot be opened for reading.
FILETIME LastWriteTime(const char* path) {
  FILETIME written{};
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return written;
  if (!GetFileTime(file, nullptr, nullptr, &written)) written = FILETIME{};
  CloseHandle(file);
  return written;
}

const char* DefaultIconFile(bool missing, int kind) {
  if (missing) return "Config\\MissingContent.bmp";
  switch (kind) {
    case kContentShow: return "Config\\ShowIcon.tga";
    case kContentPicture: return "Config\\DefaultImageIcon96x72.bmp";
    case kContentRecordedSound: return "Config\\Music96x72.bmp";
    case kContentSound: return "Config\\Speaker96x72.bmp";
    default: return "Config\\DefaultFileIcon96x72.bmp";
  }
}

}  // namespace

HRESULT TellarionProgram::BinItemPicture(const std::string& path, ZxrSurface* record) {
  BinBrowserPort* bin = bin_browser();
  if (bin == nullptr) return E_FAIL;
  if (!drag_.from_outside && current_bin_item >= 0 && _stricmp(current_bin_item_path.c_str(), path.c_str()) == 0)
    return bin->GetSelectedItemPicture(record);
  // The bin lists the file's folder for the lookup and then its own folder again.
  const SplitPath parts = Split(path.c_str());
  const std::string shown = bin->Folder();
  bin->SetFolder((parts.drive + parts.directory).c_str());
  bin->StartScan();
  const HRESULT result = bin->GetItemPictureByName((parts.name + parts.extension).c_str(), record);
  bin->SetFolder(shown.c_str());
  bin->StartScan();
  return result;
}

HRESULT TellarionProgram::DefaultContentIcon(const std::string& file, ZxrSurface* record) {
  IPixvertManager* manager = nullptr;
  HRESULT result = CreateFormatManager(&manager);
  if (FAILED(result) || manager == nullptr) return FAILED(result) ? result : E_FAIL;
  BYTE* picture = nullptr;
  // Read at the picture's own padded row length, and brought to the record's size.
  result = LoadPicture24(manager, zxr(), ProgramFolderFile(file.c_str()), record->width, record->height, &picture);
  manager->Release();
  if (FAILED(result) || picture == nullptr) return FAILED(result) ? result : E_FAIL;
  zxr()->FreeBuffer(record->bits);
  record->bits = picture;
  record->stride = record->width * 3;
  return S_OK;
}

int TellarionProgram::GetContentIcon(const std::string& path, int kind, ContentIconRecord* record) {
  if (record == nullptr) return kNoIcon;
  record->bits = nullptr;
  IZXR* raster = zxr();
  if (raster == nullptr || record->width <= 0 || record->height <= 0) {
    SetLastResultCode(E_INVALIDARG);
    return kNoIcon;
  }
  record->stride = record->width * 3;
  {
    const std::vector<BYTE> blank(std::size_t(record->stride) * std::size_t(record->height), 0);
    HRESULT made = raster->CreateBuffer24(blank.data(), &record->bits, record->stride, record->width,
                                          record->height, nullptr, 0);
    if (FAILED(made)) {
      record->bits = nullptr;
      SetLastResultCode(made);
      return kNoIcon;
    }
  }
  const std::string& file = path;
  const DWORD attributes = file.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(file.c_str());
  const bool missing = attributes == INVALID_FILE_ATTRIBUTES;
  int source = kNoIcon;
  if (missing) {
    SetLastResultCode(E_FAIL);
  } else {
    const SplitPath parts = Split(file.c_str());
    const bool network = parts.directory.rfind("\\\\", 0) == 0;
    if (!parts.directory.empty() && (!parts.drive.empty() || network)) {
      const std::string folder = parts.drive + parts.directory;
      if (picon_cache() != nullptr) picon_cache()->OpenCache(folder.c_str(), record->width, record->height);
      const FILETIME written = LastWriteTime(file.c_str());
      SetLastResultCode(S_OK);
      if (picon_cache() == nullptr && CreatePiconCache())
        picon_cache()->OpenCache(folder.c_str(), record->width, record->height);
      if (picon_cache() != nullptr) {
        SetLastResultCode(picon_cache()->GetPicon(file.c_str(), PICON_INTO_RECORD, record, written.dwLowDateTime,
                                                  written.dwHighDateTime));
        if (SUCCEEDED(GetLastResult())) source = kFromCache;
      }
    }
    if (source == kNoIcon) {
      SetLastResultCode(BinItemPicture(file, record));
      if (SUCCEEDED(GetLastResult())) source = kFromBin;
    }
  }
  if (source == kNoIcon) {
    SetLastResultCode(DefaultContentIcon(DefaultIconFile(missing, kind), record));
    if (SUCCEEDED(GetLastResult())) source = kFromDefault;
  }
  if (picon_cache() != nullptr) picon_cache()->CloseCache();
  return source;
}

}  // namespace tellarion::app
