// The file types the control saves in: every still format of the picture library but its video
// frame stores ("MFS"), and "AVI" as the one movie type, with each type's options record and the
// filter texts of the Save As dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pixvert/manager.h"
#include "pixvert/options.h"

namespace fotrix {

class FileTypeCatalog;
// The still types, which come before the movie type.
std::uint32_t StillTypeCount(const FileTypeCatalog& catalog);

class FileTypeCatalog {
 public:
  FileTypeCatalog() = default;
  virtual ~FileTypeCatalog() = default;
  FileTypeCatalog(const FileTypeCatalog&) = delete;
  FileTypeCatalog& operator=(const FileTypeCatalog&) = delete;

  // Asks the picture library's format manager for its saveable formats; without a manager the
  // catalogue stays empty. `wallpaper_text` names the wallpaper entry of the third filter.
  void Build(std::string_view wallpaper_text);
  void Build(IPixvertManager* manager, std::string_view wallpaper_text);
  // The same from the two format lists and a maker of format objects by key.
  using FormatMaker = std::function<HRESULT(DWORD key, IPixvertFormat4** format)>;
  void Build(IPixvertFormatEnum* stills, IPixvertFormatEnum* movies, FormatMaker maker,
             std::string_view wallpaper_text);
  void Clear();

  std::uint32_t Count() const { return std::uint32_t(types_.size()); }
  // "" for an index out of range.
  const std::string& GetExt(std::uint32_t index) const;
  const std::string& GetName(std::uint32_t index) const;
  DWORD GetKey(std::uint32_t index) const { return index < Count() ? types_[index].key : 0; }
  // Null for an index out of range. A record whose size is 0 was never filled by the library.
  PixvertOptions* GetRecord(std::uint32_t index);

  // 0 found, 1 not found. The search runs from the last type to the first; extensions match
  // whatever their case.
  int FindByKey(DWORD key, std::uint32_t* index) const;
  int FindByExt(std::string_view extension, std::uint32_t* index) const;
  PixvertOptions* RecordByKey(DWORD key);
  PixvertOptions* RecordForFormat(IPixvertFormat4* format);

  // A new format object for the type (the caller releases it), or null.
  IPixvertFormat4* GetFormat(std::uint32_t index) const;

  // Zero-terminated text and pattern pairs ended by an empty text, as the file dialogs take them:
  // `stills_only` false gives every type; true with `wallpaper` false the still types; both true
  // the still types and the wallpaper entry ("*.BMP").
  const std::string& GetFilter(bool stills_only, bool wallpaper) const;

  // The type's options record to the format, or the format's options into the record. E_FAIL
  // when the format's type is not in the catalogue or its record was never filled.
  HRESULT ApplyOptions(IPixvertFormat4* format);
  HRESULT ReadOptions(IPixvertFormat4* format);

 private:
  struct FileType {
    std::string extension;
    std::string name;
    DWORD key = 0;
    PixvertOptions options{};
  };

  void AddType(const char* extension, const char* name, DWORD key, std::string* filter);

  FormatMaker maker_;
  std::vector<FileType> types_;
  std::string all_filter_, stills_filter_, wallpaper_filter_;
};

}  // namespace fotrix
