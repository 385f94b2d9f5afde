/*
 * Builds the short item list that a preview plays. A picture or colour becomes a single item that
 * waits for input; an effect or fade is put between two placeholder pictures, so that the
 * transition has something to leave and something to reach. The file name alone chooses between
 * wipe and full placeholders here, and the file statuses are checked as each item is made.
 */
#include "play/preview_items.h"

namespace tellarion {

namespace {

ShowObject Item(const std::string& file, int kind) {
  ShowObject item(file.c_str());
  item.type = kind;
  item.CheckFileStatus();
  item.CheckSoundFileStatus();
  return item;
}

std::string ConfigFolder(const std::string& program_folder) {
  std::string folder = program_folder;
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  if (!folder.empty() && folder.back() == '"') folder.pop_back();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder + "Config\\";
}

// A wipe effect is shown between the wipe pictures, anything else between the full pictures.
bool IsWipe(const std::string& file) {
  std::size_t slash = file.find_last_of("\\/");
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start < file.size() && (file[start] == 'W' || file[start] == 'w');
}

}  // namespace

bool MakePreviewItems(int kind, const std::string& file, const std::string& program_folder,
                      std::list<ShowObject>* items) {
  items->clear();
  if (kind == kContentPicture || kind == kContentColour) {
    items->push_back(Item(file, kind));
    items->back().WaitForInput = true;
    return true;
  }
  if (kind != kContentEffect && kind != kContentFade) return false;
  const bool wipe = kind == kContentEffect && IsWipe(file);
  const std::string config = ConfigFolder(program_folder);
  const std::string a = config + (wipe ? "AWipe.jpg" : "ADVE.jpg");
  const std::string b = config + (wipe ? "BWipe.jpg" : "BDVE.jpg");
  // Checked before anything is added, so a refusal leaves the list empty.
  if (b.size() > kMaxFileText || a.size() > kMaxFileText) return false;
  items->push_back(Item(a, kContentPicture));
  items->back().Duration = 0.5;
  items->push_back(Item(file, kind));
  items->push_back(Item(b, kContentPicture));
  items->back().Duration = 0.5;
  return true;
}

}  // namespace tellarion
