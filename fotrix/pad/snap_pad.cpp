/*
 * Runs the snap pad: it files processed pictures as snaps beside their raw frames, lists them, and
 * deletes, reopens or saves them. list_ holds the pad's own view and entries_ the view shared with
 * the namespace folder, both under the same ids. FilePicture picks the raw file and variant and
 * writes the snap; Reopen loads a raw frame back and blocks filing until PictureHandled. A save
 * run is a chain: StartSave reopens the first selected snap, then PictureHandled has the picture
 * saved and the next one reopened.
 */
#include "pad/snap_pad.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "binsrv/binsrv_ids.h"
#include "binsrv/bitmap_surface.h"
#include "files/path_parts.h"
#include "files/whole_file.h"
#include "norv/whole_file.h"
#include "pad/pad_files.h"
#include "pad/snap_file.h"
#include "pad/virtual_space_folder.h"
#include "win/com.h"
#include "win/file.h"
#include "win/timing.h"
#include "win/user.h"

namespace fotrix {
namespace {

std::atomic<SnapPad*> g_open_pad{nullptr};

// Raw frame files are a header and the frame's lines: far below this.
constexpr std::size_t kLargestRawFile = std::size_t(64) << 20;
constexpr std::size_t kDibHeaderBytes = 40;

std::string WithSeparator(std::string path) {
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path;
}

// The part after the last separator.
std::string NameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::int32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::int32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

}  // namespace

SnapPad::SnapPad(HWND control_window, SnapPadSite& site, const std::string& install_path)
    : control_window_(control_window), site_(site), folder_(WithSeparator(install_path) + "snappad\\") {
  // The drawing surface also gives the picons' buffers, so the entries are made with it.
  CoCreateInstance(CLSID_DrawSurface, nullptr, CLSCTX_INPROC_SERVER, IID_IDrawSurface, draw_.put_void());
  entries_ = std::make_shared<SnapEntries>(draw_.get());
  if (!PathExists(folder_)) CreateDirectoryA(folder_.c_str(), nullptr);
  ListFolder();
  // Published last and with release order, so whoever gets the pad from Open() finds its entries
  // and list already filled.
  g_open_pad.store(this, std::memory_order_release);
}

SnapPad::~SnapPad() {
  // The pointer is cleared only if it still names this pad; a pad opened later keeps its place.
  SnapPad* self = this;
  g_open_pad.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  CloseWindows();
  // The folder's picon requests may still hold the entries; they no longer reach this pad.
  entries_.reset();
  draw_.reset();
}

SnapPad* SnapPad::Open() { return g_open_pad.load(std::memory_order_acquire); }

void SnapPad::ListFolder() {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((folder_ + "*.spd").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& name : names) List(name);
}

LONG SnapPad::List(const std::string& file_name) {
  // A short file lists with what it holds; one that cannot be read lists black.
  std::vector<std::uint8_t> thumbnail(kThumbnailBytes, 0);
  if (const auto bytes = ReadFileStart(folder_ + file_name, kSnapFileBytes + 1); bytes && bytes->size() > 54) {
    // The pixels start at byte 54, after the two BMP headers, and the copy stops after 36864 bytes
    // so that the record behind them is not taken for pixels.
    const std::size_t have = std::min(bytes->size() - 54, kThumbnailBytes);
    std::memcpy(thumbnail.data(), bytes->data() + 54, have);
  }
  const LONG id = entries_->Append(file_name, SnapCaption(file_name), thumbnail);
  list_.push_back(Entry{id, file_name});
  return id;
}

SnapPad::Entry* SnapPad::FindEntry(LONG id) {
  const auto found = std::ranges::find_if(list_, [id](const Entry& entry) { return entry.id == id; });
  return found != list_.end() ? &*found : nullptr;
}

std::vector<SnapPad::Listed> SnapPad::Snaps() const {
  std::vector<Listed> snaps;
  for (const Entry& entry : list_) snaps.push_back({entry.id, entry.file_name, entry.selected});
  return snaps;
}

void SnapPad::Select(LONG id, bool selected) {
  if (Entry* entry = FindEntry(id)) entry->selected = selected;
}

std::optional<std::string> SnapPad::NewRawFileName() {
  const std::optional<int> number = NewRawNumber(folder_);
  if (!number) return std::nullopt;
  current_raw_ = *number;
  raw_file_name_ = RawFileName(current_raw_);
  return folder_ + raw_file_name_;
}

// A current variant of -1 gives variant 0, the raw frame's first snap.
std::string SnapPad::NewSnapFileName() const { return folder_ + SnapFileName(current_raw_, current_variant_ + 1); }

void SnapPad::ScanVariants() {
  if (const std::optional<int> highest = HighestVariant(folder_, current_raw_)) current_variant_ = *highest;
}

void SnapPad::FilePicture(std::span<const std::uint8_t> dib) {
  // Reopen clears this flag so that a picture made from a stored raw frame is not filed as another
  // snap.
  if (!accept_new_snaps_) return;
  SnapSettingsRecord record{};
  site_.FillSnapRecord(record);
  // The power preview names the raw file of a new snap and writes it through its own device;
  // when that failed the file is written here.
  if (raw_file_saved_ && current_variant_ == -1 && !PathExists(folder_ + raw_file_name_)) raw_file_saved_ = false;
  if (!raw_file_saved_) {
    // A snap without its raw frame could never be reopened: none is written then.
    const std::optional<std::string> raw = NewRawFileName();
    if (!raw || !site_.SaveRawFile(*raw)) return;
    // Here -1 says the new raw frame has no snap yet; the branch below then uses variant 0 without
    // a search.
    current_variant_ = -1;
    raw_file_saved_ = true;
  }
  std::string path;
  if (current_variant_ == -1) {
    path = NewSnapFileName();
    current_variant_ = 0;
  } else {
    // The folder decides the number: with variants 0 and 1 there, the scan gives 1 and the new
    // snap gets 2. Processing a snap reopened from variant 0 thus does not overwrite variant 1.
    ScanVariants();
    path = NewSnapFileName();
  }
  WriteSnapFile(dib, path, record);
}

void SnapPad::PictureHandled() {
  accept_new_snaps_ = true;
  // During a save run this is where the run goes on, now that the reopened picture has come.
  if (save_entry_) ContinueSaving();
}

bool SnapPad::WriteSnapFile(std::span<const std::uint8_t> dib, const std::string& path,
                            const SnapSettingsRecord& record) {
  if (!accept_new_snaps_) return false;
  // The grey stays when the picture is too short, has no usable size or cannot be scaled; the snap
  // is written all the same.
  std::vector<std::uint8_t> thumbnail(kThumbnailBytes, kThumbnailGrey);
  if (dib.size() >= kDibHeaderBytes) {
    const int width = Read32(dib, 4);
    // A negative height marks rows stored top first; the size needs only the count.
    const int height = std::abs(Read32(dib, 8));
    // Rows are padded to four bytes: a width of 5 takes 15 bytes and has a stride of 16.
    const std::size_t stride = (std::size_t(std::max(width, 0)) * 3 + 3) & ~std::size_t{3};
    const ThumbnailLayout layout = ThumbnailFor(width, height);
    const std::span<const std::uint8_t> pixels = dib.subspan(kDibHeaderBytes);
    if (layout.width > 0 && pixels.size() >= stride * std::size_t(height)) {
      ComRef<IBitmapSurface> surface;
      if (CoCreateInstance(CLSID_BitmapSurface, nullptr, CLSCTX_INPROC_SERVER, IID_IBitmapSurface,
                           surface.put_void()) == S_OK) {
        BYTE* scaled = nullptr;
        if (surface->ResizeImage24(pixels.data(), &scaled, LONG(stride), width, height, layout.width, layout.height,
                                   0) == S_OK) {
          if (scaled != nullptr) {
            thumbnail = ComposeThumbnail({scaled, std::size_t(layout.width) * 3 * std::size_t(layout.height)}, layout);
            ::operator delete(scaled);
          } else {
            // Already the thumbnail's size: its own rows, without their padding.
            std::vector<std::uint8_t> packed;
            for (int row = 0; row < height; ++row) {
              const auto line = pixels.subspan(std::size_t(row) * stride, std::size_t(width) * 3);
              packed.insert(packed.end(), line.begin(), line.end());
            }
            thumbnail = ComposeThumbnail(packed, layout);
          }
        }
      }
    }
  }
  // The qualified name reaches the free function, which the member of the same name hides.
  if (!fotrix::WriteSnapFile(path, thumbnail, record)) return false;
  const BinChildId id = List(NameOf(path));
  // The snap is listed first, so its entry can already be found under the id reported here.
  if (folder_node_ != nullptr) folder_node_->ReportAdded(&id, 1);
  return true;
}

// This is a plain switch, not a count: one Busy(false) ends however many Busy(true) calls came
// before.
void SnapPad::Busy(bool busy) {
  for (const int id : {kScroll, kClose, kSaveAs, kQuickSave, kDelete, kDeleteAll})
    if (controls_[std::size_t(id)]) controls_[std::size_t(id)]->SetState(busy ? ctlkit::kStateDisabled : 0, ctlkit::kStateDisabled);
  pointer_input_ = !busy;
  site_.SetPadBusy(busy);
}

int SnapPad::DeleteSelected() {
  int result = 0;
  // The index moves on only past snaps that stay, since an erase brings the next one to the same
  // place.
  for (std::size_t index = 0; index < list_.size();) {
    Entry& entry = list_[index];
    if (!entry.selected) {
      ++index;
      continue;
    }
    // A snap whose file stays keeps its place on the strip.
    if (!DeleteFileA((folder_ + entry.file_name).c_str())) {
      result = 1;
      ++index;
      continue;
    }
    if (entry.item != nullptr) {
      BinItemRecord record{};
      record.mask = BIN_ITEM_NODE;
      if (entry.item->GetInfo(&record) == S_OK && record.node != nullptr) record.node->DeleteChild(record.child, nullptr);
    }
    // Taken before the erase, after which `entry` no longer refers to this snap.
    const int raw = RawNumberOf(entry.file_name);
    entries_->Remove(entry.id);
    list_.erase(list_.begin() + std::ptrdiff_t(index));
    // The raw file goes with its last snap: while S002A0001.spd is listed, deleting S002A0000.spd
    // leaves S002A.fud in place.
    if (std::ranges::none_of(list_, [raw](const Entry& other) { return RawNumberOf(other.file_name) == raw; }))
      DeleteFileA((folder_ + RawFileName(raw)).c_str());
  }
  return result;
}

void SnapPad::Reopen(LONG id) {
  if (site_.IsAcquiring()) return;
  const Entry* entry = FindEntry(id);
  if (entry == nullptr) return;
  const std::string snap_path = folder_ + entry->file_name;
  accept_new_snaps_ = false;
  // Later processing of this frame then adds variants to the same raw file instead of naming a new
  // one.
  raw_file_saved_ = true;
  current_raw_ = RawNumberOf(entry->file_name);
  current_variant_ = VariantOf(entry->file_name);
  raw_file_name_ = RawFileName(current_raw_);
  const std::optional<std::string> block = norv::read_whole_text(folder_ + raw_file_name_, kLargestRawFile);
  if (!block || block->empty()) {
    // No picture will come back: the next one is a new snap again, and a save run cannot go on
    // with this entry (it would save whatever picture came next under its place).
    accept_new_snaps_ = true;
    save_entry_.reset();
    return;
  }
  site_.ShowAdjustPage();
  // The settings go in before the raw block, so that they are in place when the picture is made
  // from it. When no record can be read, none are applied and the block is loaded all the same.
  if (std::optional<SnapSettingsRecord> record = ReadSnapRecord(snap_path)) {
    int max_width = 0, max_height = 0;
    site_.GetMaxCrop(max_width, max_height);
    SanitizeSnapRecord(*record, max_width, max_height);
    site_.ApplySnapRecord(*record);
  }
  // `block` ends with this method, so the site must have used or copied the bytes by the time the
  // call returns.
  site_.LoadRawBlock({reinterpret_cast<const std::uint8_t*>(block->data()), block->size()});
}

void SnapPad::StartSave(bool quick) {
  quick_ = quick;
  const auto first = std::ranges::find_if(list_, [](const Entry& entry) { return entry.selected; });
  if (first == list_.end()) return;
  // Set before Reopen, which clears it again when the raw file cannot be read.
  save_entry_ = first->id;
  Reopen(first->id);
}

bool SnapPad::QuickSaveCurrentPicture() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[32];
  // Each part from year to second takes two digits, so 9:05:07 on 3 January ends in 0103090507 and
  // names sort by time within a century.
  std::snprintf(stamp, sizeof stamp, "%02u%02u%02u%02u%02u%02u", unsigned(now.wYear % 100), unsigned(now.wMonth),
                unsigned(now.wDay), unsigned(now.wHour), unsigned(now.wMinute), unsigned(now.wSecond));
  std::string extension = ".";
  extension += site_.SaveFileType();
  const std::optional<std::string> name = QuickSaveName(stamp, extension, [](const std::string& taken) {
    return GetFileAttributesA(taken.c_str()) != INVALID_FILE_ATTRIBUTES;
  });
  return name && site_.SavePictureAs(*name);
}

int SnapPad::ContinueSaving() {
  int result = 0;
  bool go_on = true;
  if (!quick_) {
    result = site_.SaveAs();
    // An answer other than 0 asks the user whether to go on; cancelling ends the run.
    if (result != 0)
      go_on = site_.AskUser(result == 1 ? kContinueQuestion : kSaveErrorQuestion, kQuestionStyle) != kAnswerCancel;
  } else if (site_.HasSaveFormat() && !QuickSaveCurrentPicture()) {
    go_on = site_.AskUser(kSaveErrorQuestion, kQuestionStyle) != kAnswerCancel;
  }
  std::optional<LONG> next;
  if (go_on && save_entry_) {
    // The place is looked up by id, because positions shift when snaps are deleted. If the entry
    // is gone, the run ends.
    auto at = std::ranges::find_if(list_, [this](const Entry& entry) { return entry.id == *save_entry_; });
    if (at != list_.end()) {
      const auto following = std::find_if(at + 1, list_.end(), [](const Entry& entry) { return entry.selected; });
      if (following != list_.end()) next = following->id;
    }
  }
  save_entry_ = next;
  if (next) Reopen(*next);
  Busy(false);
  return result;
}

void SnapPad::OnCommand(int id) {
  switch (id) {
    // The message is posted, not sent, so that it is handled after this method has returned and
    // not while the pad is still in use.
    case kClose:
      // The control's handler of this message closes the pad; its window stays.
      PostMessageA(control_window_, WM_DESTROY, 0, 0);
      break;
    case kQuickSave:
    case kSaveAs:
      Busy(true);
      // This only reopens the first selected snap; the others follow from PictureHandled.
      StartSave(id == kQuickSave);
      Busy(false);
      break;
    case kDelete:
      Busy(true);
      if (site_.AskUser(kDeleteQuestion, kQuestionStyle) != kAnswerCancel) DeleteSelected();
      Busy(false);
      break;
    case kDeleteAll:
      Busy(true);
      if (site_.AskUser(kDeleteAllQuestion, kQuestionStyle) != kAnswerCancel) {
        // The browser reports each item it selects, which gives the entries their items.
        if (current_folder_) current_folder_->SelectAll();
        // This also marks entries that the browser did not report.
        for (Entry& entry : list_) entry.selected = true;
        DeleteSelected();
      }
      Busy(false);
      break;
    default: break;
  }
}

}  // namespace fotrix
