// The strip's pictures: the ten cell pictures from the program's Config folder, pictures from
// the picture library brought to a cell's size at their real row stride, the sunken and raised
// shading, and the looks of an item's audio cell and picture cell (plain, or with the glow).
#include <algorithm>
#include <cstring>
#include <mutex>

#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "pixvert/pixel_format.h"
#include "storyboard/storyboard_ctrl.h"
#include "storyboard/storyboard_pictures.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/com.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"
#include "zxr/zxr_types.h"

namespace tellarion::app {

namespace {

// Turns picture files into raster buffers of exactly a cell's size and paints the states of a
// strip's cells with them. Files are opened through the picture library by LoadBitmap, and a
// callback copies the pixels into a raster buffer before the library's image is released. The cell
// pictures loaded at creation are shared by the items, and UpdateAudioCell picks one of them by
// sound and selection. UpdatePictureCell instead rebuilds an item's own shaded copy from its plain
// picture and blends a glow over it when the item is selected. Buffers from the loaders belong to
// the caller.
constexpr std::array<const char*, kCellPictureCount> kStoryboardFiles = {
    "Config\\SlotAudioEmptyDown.bmp",  "Config\\SlotAudioEmptyUp.bmp",        "Config\\SlotAudioFullDown.bmp",
    "Config\\MissingSlotAudioFullDown.bmp", "Config\\SlotAudioFullUp.bmp", "Config\\MissingSlotAudioFullUp.bmp",
    "Config\\SlotImageEmptyDown.bmp",  "Config\\SlotImageEmptyUp.bmp",        "Config\\SlotImageFullDown.bmp",
    "Config\\SlotImageFullUp.bmp"};
// Both tables are indexed by CellPicture, so their order must follow that enumeration: six audio
// cells first, then four picture cells. LoadCellPictures also depends on this split when it
// chooses a height.
constexpr std::array<const char*, kCellPictureCount> kShowTileFiles = {
    "Config\\ShowAudioEmptyDown.bmp",  "Config\\ShowAudioEmptyUp.bmp",        "Config\\ShowAudioFullDown.bmp",
    "Config\\MissingShowAudioFullDown.bmp", "Config\\ShowAudioFullUp.bmp", "Config\\MissingShowAudioFullUp.bmp",
    "Config\\ShowImageEmptyDown.bmp",  "Config\\ShowImageEmptyUp.bmp",        "Config\\ShowImageFullDown.bmp",
    "Config\\ShowImageFullUp.bmp"};

// Brightness steps from the outermost line inward. The shading loops run over exactly these five
// entries.
constexpr std::array<int, 5> kShadeSteps = {72, 48, 32, 16, 8};

// The bytes from one row of a picture-library bitmap to the next: rows are padded to 4 bytes.
LONG LibraryStride(const BITMAPINFOHEADER& header) {
  // Rounds the row's bits up to whole 32-bit words. A 24-bit row 10 pixels wide has 240 bits; (240
  // + 31) / 32 is 8 words, so 32 bytes where the pixels fill 30. The 64-bit product keeps a very
  // wide picture from overflowing.
  return LONG((std::int64_t(header.biWidth) * header.biBitCount + 31) / 32 * 4);
}

}  // namespace

const char* CellPictureFile(CellPicture picture, bool show_tile) {
  return (show_tile ? kShowTileFiles : kStoryboardFiles)[std::size_t(picture)];
}

BYTE* CopyOrResize24(IZXR* raster, const ContentIconRecord& picture, int width, int height, DWORD flags) {
  if (raster == nullptr || picture.bits == nullptr || picture.width <= 0 || picture.height <= 0) return nullptr;
  BYTE* out = nullptr;
  // At the right size one copy is enough; it reads the rows at the source's stride, and the flags
  // settle their order.
  if (picture.width == width && picture.height == height) {
    if (FAILED(raster->CreateBuffer24(picture.bits, &out, picture.stride, width, height, nullptr, flags)))
      return nullptr;
    return out;
  }
  // The resize is told that rows are width * 3 bytes apart and gets no row-order flag. The picture
  // is therefore first copied to a scratch buffer with tight, top-down rows: a library row of 32
  // bytes for 10 pixels becomes 30.
  BYTE* scratch = nullptr;
  if (FAILED(raster->CreateBuffer24(picture.bits, &scratch, picture.stride, picture.width, picture.height, nullptr,
                                    flags)) ||
      scratch == nullptr) {
    return nullptr;
  }
  if (FAILED(raster->ResizeImage24(scratch, &out, picture.width * 3, picture.width, picture.height, width, height, 0)))
    out = nullptr;
  raster->FreeBuffer(scratch);
  return out;
}

HRESULT CreateFormatManager(IPixvertManager** manager) {
  *manager = nullptr;
  // COM must already be initialised on the calling thread. On success the caller holds a reference
  // and has to release it.
  const HRESULT result = CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager,
                                          reinterpret_cast<void**>(manager));
  if (FAILED(result)) *manager = nullptr;
  return result;
}

namespace {

// Loads a picture file in a pixel format and hands its bitmap (header and bits present) to
// `take`, which returns its buffer or null; the picture is released after.
template <typename Take>
HRESULT LoadBitmap(IPixvertManager* manager, const std::string& path, DWORD format, BYTE** out, Take&& take) {
  *out = nullptr;
  IPixvertImage* image = nullptr;
  HRESULT result = manager->LoadFile(path.c_str(), format, &image, nullptr, nullptr);
  // A call that succeeds without giving an image is reported as E_FAIL, so success from here on
  // means there is something to read.
  if (FAILED(result) || image == nullptr) return FAILED(result) ? result : E_FAIL;
  SNorvBitMap* bitmap = nullptr;
  result = image->GetSNorvBitMap(&bitmap);
  // A negative height is valid, since it marks a top-down bitmap; only zero is refused.
  if (SUCCEEDED(result) && bitmap != nullptr && bitmap->header != nullptr && bitmap->bits != nullptr &&
      bitmap->header->biWidth > 0 && bitmap->header->biHeight != 0)
    *out = take(*bitmap->header, static_cast<BYTE*>(bitmap->bits));
  // When `take` declines the bitmap or cannot make its buffer, the result becomes a failure, so
  // callers never get success with a null buffer.
  if (*out == nullptr && SUCCEEDED(result)) result = E_FAIL;
  // `take` must have copied the pixels it needs, because the image is released before the buffer
  // is returned.
  image->Release();
  return result;
}

// The sign of the height gives only the row order: -48 and 48 both mean 48 rows.
LONG Rows(const BITMAPINFOHEADER& header) { return header.biHeight < 0 ? -header.biHeight : header.biHeight; }

// A bottom-up picture (positive height) is turned top-down by the copy.
DWORD RowOrder(const BITMAPINFOHEADER& header) { return header.biHeight > 0 ? 1 : 0; }

}  // namespace

HRESULT LoadPicture24(IPixvertManager* manager, IZXR* raster, const std::string& path, int width, int height,
                      BYTE** out) {
  return LoadBitmap(manager, path, pixvert::PF_RGB24, out, [&](const BITMAPINFOHEADER& header, BYTE* bits) {
    // Other depths are refused, as the copy and resize work on 3 bytes per pixel. The null return
    // makes LoadBitmap report E_FAIL.
    if (header.biBitCount != 24) return static_cast<BYTE*>(nullptr);
    const ContentIconRecord source{bits, 1, LibraryStride(header), LONG(header.biWidth), Rows(header)};
    return CopyOrResize24(raster, source, width, height, RowOrder(header));
  });
}

// The buffer comes from CreateBuffer32 and has to be freed with FreeBuffer32, not with the call
// used for 24-bit buffers.
HRESULT LoadGlow32(IPixvertManager* manager, IZXR* raster, const std::string& path, int width, int height,
                   BYTE** out) {
  return LoadBitmap(manager, path, pixvert::PF_RGBA32, out, [&](const BITMAPINFOHEADER& header, BYTE* bits) {
    BYTE* glow = nullptr;
    // The compositing takes no source size: a glow of another size than the cell is left out.
    if (header.biBitCount == 32 && header.biWidth == width && Rows(header) == height &&
        FAILED(raster->CreateBuffer32(bits, &glow, LibraryStride(header), width, height, nullptr, RowOrder(header))))
      glow = nullptr;
    return glow;
  });
}

// The area is not checked against the buffer, so callers must keep it inside. Clamping stops bytes
// from wrapping: 250 + 72 gives 255, and 30 - 72 gives 0.
void AdjustBrightness(BYTE* bits, int stride, int x0, int y0, int x1, int y1, int delta) {
  for (int y = y0; y < y1; ++y) {
    BYTE* pixel = bits + std::ptrdiff_t(y) * stride + std::ptrdiff_t(x0) * 3;
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c, ++pixel) *pixel = BYTE(std::clamp(int(*pixel) + delta, 0, 255));
  }
}

// Darkens the top five rows and then the left five columns, strongest at the edge. The corner gets
// both passes: a byte of 200 at the very corner drops by 72 twice, to 56. The far bounds do not
// limit the five lines, so the area must be at least 5 x 5.
void StoryboardCtrl::ShadeSunken(BYTE* bits, int stride, int x0, int y0, int x1, int y1) {
  if (bits == nullptr) return;
  for (int i = 0; i < 5; ++i) AdjustBrightness(bits, stride, x0, y0 + i, x1, y0 + i + 1, -kShadeSteps[i]);
  for (int i = 0; i < 5; ++i) AdjustBrightness(bits, stride, x0 + i, y0, x0 + i + 1, y1, -kShadeSteps[i]);
}

// Lightens the top and left edges and darkens the bottom and right ones. Where a light and a dark
// edge cross, clamping makes the order count: at the top right corner 200 rises to 255 and then
// falls to 183, while at the bottom left it falls to 128 and returns to 200.
void StoryboardCtrl::ShadeRaised(BYTE* bits, int stride, int x0, int y0, int x1, int y1) {
  if (bits == nullptr) return;
  for (int i = 0; i < 5; ++i) AdjustBrightness(bits, stride, x0, y0 + i, x1, y0 + i + 1, kShadeSteps[i]);
  for (int i = 0; i < 5; ++i) AdjustBrightness(bits, stride, x0, y1 - 1 - i, x1, y1 - i, -kShadeSteps[i]);
  for (int i = 0; i < 5; ++i) AdjustBrightness(bits, stride, x1 - 1 - i, y0, x1 - i, y1, -kShadeSteps[i]);
  for (int i = 0; i < 5; ++i) AdjustBrightness(bits, stride, x0 + i, y0, x0 + i + 1, y1, kShadeSteps[i]);
}

// Returns true even when pictures are missing; the latest failure is kept in last_result_. Each
// cell is loaded on its own, so one bad file leaves just that cell without bits, and users of
// cells_ have to test for that.
bool StoryboardCtrl::LoadCellPictures() {
  IPixvertManager* manager = nullptr;
  HRESULT result = CreateFormatManager(&manager);
  if (FAILED(result) || manager == nullptr) {
    last_result_ = FAILED(result) ? result : E_FAIL;
    return true;
  }
  IZXR* raster = host_->raster();
  const std::string folder = host_->program_folder();
  for (int i = 0; i < kCellPictureCount; ++i) {
    ContentIconRecord& cell = cells_[std::size_t(i)];
    if (cell.bits != nullptr && raster != nullptr) raster->FreeBuffer(cell.bits);
    // The record is cleared before the load, so a failed load leaves a null pointer and not one to
    // the buffer just freed.
    cell = ContentIconRecord{};
    const int height = i < kImageEmptyDown ? layout_.audio_height : layout_.picture_height;
    BYTE* bits = nullptr;
    const std::string path = folder + CellPictureFile(CellPicture(i), show_tile_layout_);
    result = raster == nullptr ? E_POINTER : LoadPicture24(manager, raster, path, layout_.picture_width, height, &bits);
    if (FAILED(result) || bits == nullptr) {
      last_result_ = FAILED(result) ? result : E_FAIL;
      continue;
    }
    cell = ContentIconRecord{bits, 1, layout_.row_bytes, layout_.picture_width, height};
  }
  manager->Release();
  return true;
}

void StoryboardCtrl::UpdateAudioCell(int index) {
  if (show_ == nullptr) return;
  StoryboardItem* item = Item(index);
  if (item == nullptr || item->audio_sprite == nullptr) return;
  // The show tile takes its sound from the show's own object, whatever the index; the storyboard
  // takes it from the object at the item's index.
  ShowObject* object = show_tile_layout_ ? show_->GetShowObject() : show_->GetObject(index);
  bool has_sound = false;
  bool present = false;
  std::string sound;
  if (object != nullptr && object->GetStringProperty(property::kSoundFilename, &sound)) {
    // Only a non-empty stem counts as a sound. "snd\a.wav" leaves "a", while "snd\" and ".wav"
    // both leave nothing and give the empty cell.
    const std::size_t slash = sound.find_last_of("\\/:");
    std::string stem = slash == std::string::npos ? sound : sound.substr(slash + 1);
    const std::size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos) stem.resize(dot);
    has_sound = !stem.empty();
  }
  if (has_sound) {
    // The file is checked only while its status is unknown; otherwise the status stored in the
    // object is used.
    if (object->sound_file_status == kStatusUnknown) object->CheckSoundFileStatus();
    present = object->sound_file_status == kStatusPresent;
  }
  const bool down = has_selection_ && audio_cell_selected_ && selected_index_ == index;
  CellPicture picture = down ? kAudioEmptyDown : kAudioEmptyUp;
  if (has_sound && present) picture = down ? kAudioFullDown : kAudioFullUp;
  if (has_sound && !present) picture = down ? kAudioMissingDown : kAudioMissingUp;
  IWMX* display = host_->display();
  if (display == nullptr) return;
  std::lock_guard lock(host_->display_lock());
  const ContentIconRecord& cell = cells_[std::size_t(picture)];
  // A cell picture that could not be loaded leaves the sprite as it is.
  if (cell.bits != nullptr) display->SetSpriteBits(item->audio_sprite, 1, cell.bits, layout_.row_bytes);
}

// Returns false only when the picture library cannot be started for a selected item. A missing
// item, a missing raster object or an unusable glow file still gives true, the last leaving the
// plain shaded look.
bool StoryboardCtrl::UpdatePictureCell(int index) {
  StoryboardItem* item = Item(index);
  IZXR* raster = host_->raster();
  IWMX* display = host_->display();
  if (item == nullptr || raster == nullptr) return true;
  const int width = layout_.picture_width, height = layout_.picture_height;
  {
    std::lock_guard lock(host_->display_lock());
    // The shown copy is rebuilt from the plain picture on each call, because shading and glow are
    // painted into the pixels and would otherwise add up. The lock is held from this free until
    // the sprite is given the new buffer.
    if (item->shown.bits != nullptr) raster->FreeBuffer(item->shown.bits);
    item->shown.bits = nullptr;
    BYTE* bits = nullptr;
    if (item->normal.bits != nullptr &&
        SUCCEEDED(raster->CreateBuffer24(item->normal.bits, &bits, item->normal.stride, width, height, nullptr, 0))) {
      item->shown.bits = bits;
      ShadeSunken(bits, item->shown.stride, 0, 0, width, height);
    }
    if (display != nullptr && item->picture_sprite != nullptr && item->shown.bits != nullptr)
      display->SetSpriteSource(item->picture_sprite, &item->shown);
    host_->RedrawShowArea();
  }
  // An unselected item is finished here; what follows only adds the glow.
  if (!(has_selection_ && selected_index_ == index)) return true;
  IPixvertManager* manager = nullptr;
  if (FAILED(CreateFormatManager(&manager)) || manager == nullptr) return false;
  const std::string glow_file =
      host_->program_folder() + (show_tile_layout_ ? "config\\ShowImageGlow.tga" : "config\\TLImageGlowDown.tga");
  BYTE* glow = nullptr;
  std::lock_guard lock(host_->display_lock());
  const HRESULT result = LoadGlow32(manager, raster, glow_file, width, height, &glow);
  if (SUCCEEDED(result) && glow != nullptr && item->shown.bits != nullptr) {
    // One width and height serve both pictures, which is why LoadGlow32 insists on the exact cell
    // size. The glow's rows are taken as tight, 4 bytes per pixel.
    const ZxrBlitBlock block{item->shown.bits, item->shown.stride, width, height, glow, width * 4, 0, 0, 0, 0};
    raster->AlphaBlit32(&block);
    // The edges are shaded a second time, over the glow, so a selected cell has darker edges than
    // an unselected one.
    ShadeSunken(item->shown.bits, item->shown.stride, 0, 0, width, height);
    if (display != nullptr && item->picture_sprite != nullptr)
      display->SetSpriteSource(item->picture_sprite, &item->shown);
  }
  if (glow != nullptr) raster->FreeBuffer32(glow);
  manager->Release();
  return true;
}

}  // namespace tellarion::app
