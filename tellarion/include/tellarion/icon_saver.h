// IconSaver: remembers where the icons of the desktop's list view stand and puts them back after
// a display mode change made the desktop rearrange them. Systems of the NT family keep the icons
// themselves: there it does nothing.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "win/types.h"

namespace tellarion {

class IconSaver {
 public:
  // `platform_id` is the system's (GetVersionExA) unless given.
  IconSaver();
  explicit IconSaver(DWORD platform_id);
  virtual ~IconSaver();
  IconSaver(const IconSaver&) = delete;
  IconSaver& operator=(const IconSaver&) = delete;

  virtual bool Save();
  virtual bool Restore();
  virtual bool SetFolder(const char* path);

  struct SavedIcon {
    std::string text;
    std::int32_t x = 0, y = 0;
  };
  const std::list<SavedIcon>& saved() const { return saved_; }
  const std::string& folder() const { return folder_; }

 private:
  class Exchange;
  bool IsNt() const;
  void FindListView();
  LRESULT ItemCount() const;

  DWORD platform_id_;
  std::string folder_ = "\\";
  HWND program_manager_ = nullptr, shell_view_ = nullptr, list_view_ = nullptr;
  std::int32_t screen_width_ = 0, screen_height_ = 0;
  std::list<SavedIcon> saved_;
};

}  // namespace tellarion
