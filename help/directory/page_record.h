// HelpPageRecord: one page of the navigation history, its folder and file name kept apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "win/types.h"

namespace help {

// Size of the server's page path buffers, terminator included: a longer path is refused, never
// cut.
inline constexpr std::size_t kPagePathBytes = 260;
// Where a page name without a folder of its own is read from (relative to the current folder).
inline constexpr std::string_view kContentFolder = "..\\Help\\Content\\";
inline constexpr std::string_view kPageFolder = "..\\Help\\Content\\Fxd\\";

class HelpPageRecord {
 public:
  // Splits `path` (a link or page name as written) into folder and file name; '/' counts as
  // '\'. A name without a folder, or with a one-letter one, lies in the content folder. The
  // caller's text is never changed. E_FAIL for an empty path.
  HRESULT SetPath(std::string_view path);
  std::string GetFullPath() const { return folder_ + file_; }

  const std::string& File() const { return file_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

 private:
  std::string file_;
  std::string folder_;
  std::string title_ = "Untitled";
};

}  // namespace help
