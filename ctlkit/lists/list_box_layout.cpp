// The list box's layout: texts shortened to the text width, rows placed from the top row, the
// slider shown only while the items outnumber the rows, and the preferred and minimum sizes.
#include <algorithm>
#include <string>

#include "lists/norv_list_box.h"
#include "slider/norv_slider.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Works out where rows and slider go and how much of each text fits. GetPreferredSize is the
// centre: besides answering, it places the shown rows, sizes and moves the slider, and shows or
// hides it by the item count. A change of the slider's visibility changes the text width, so Refit
// shortens all texts anew, and Refit itself asks GetPreferredSize for the width. The two end their
// mutual calls because the slider's state is changed before Refit runs.
constexpr long kMinimumWidth = 75;
// The row height is measured on this text in the item font.
constexpr char kMeasureText[] = "MMMMMMMMMMMMMM";

SIZE RendererSize(INorvTextRenderer* renderer) {
  SIZE size{0, 0};
  if (renderer != nullptr) renderer->GetSize(&size);
  return size;
}

}  // namespace

bool NorvListBox::ScrollBarVisible() const { return scroll_bar_ && !(scroll_bar_->GetState() & kStateHidden); }

SIZE NorvListBox::ScrollBarPreferredSize() const {
  SIZE size{0, 0};
  if (scroll_bar_) scroll_bar_->GetSize(kSizePreferred, &size);
  return size;
}

// Expects the renderer to hold the full text on entry, since the first width is taken from it as
// it stands. Characters then go from the end until text and indent fit text_width_.
void NorvListBox::FitText(NorvListItem& item) {
  INorvTextRenderer* renderer = item.renderer.get();
  if (renderer == nullptr) return;
  std::string shown = item.text.value_or(std::string());
  const long indent = Indent();
  long width = RendererSize(renderer).cx;
  bool dropped = false;
  while (width + indent > text_width_ && !shown.empty()) {
    shown.pop_back();
    dropped = true;
    renderer->SetText(shown.c_str());
    width = RendererSize(renderer).cx;
  }
  // The dots replace the last three characters instead of adding width: "Hello wo" becomes
  // "Hello...". A rest shorter than three characters gets none.
  if (dropped && shown.size() >= 3) shown.replace(shown.size() - 3, 3, "...");
  renderer->SetText(shown.c_str());
  renderer->Render();
}

void NorvListBox::Refit() {
  SIZE preferred{};
  GetPreferredSize(&preferred);
  // Visibility is read after GetPreferredSize, which may have just changed it.
  text_width_ = preferred.cx - (ScrollBarVisible() ? ScrollBarPreferredSize().cx : 0);
  for (NorvListItem* item = items_.get(); item != nullptr; item = item->next.get()) {
    // The full text goes back first; otherwise the width of an earlier, shortened text would let
    // the full one through uncut.
    if (item->renderer) item->renderer->SetText(item->text.value_or(std::string()).c_str());
    FitText(*item);
  }
}

void NorvListBox::UpdateScrollBarForCount() {
  if (!scroll_bar_) return;
  const long count = Count(items_);
  if (count > visible_rows_) {
    // The maximum is the last useful top row: 8 items in 5 rows give 3.
    scroll_bar_->SetAttribute(kAttrMaximum, std::max(0L, count - visible_rows_));
    if (!ScrollBarVisible()) {
      scroll_bar_->SetState(0, kStateHidden);
      Refit();
      SIZE preferred{};
      GetPreferredSize(&preferred);
      const SIZE bar = ScrollBarPreferredSize();
      const POINT at{preferred.cx - bar.cx, LONG(std::max(0L, (preferred_height_ - bar.cy) / 2))};
      scroll_bar_->SetPosition(&at);
    }
  } else if (ScrollBarVisible()) {
    scroll_bar_->SetState(kStateHidden, kStateHidden);
    Refit();
  }
}

HRESULT NorvListBox::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  SIZE requested{};
  NorvControl::GetSize(kSizeHandle, &requested);
  // The requested height is a number of rows, not pixels; zero or less keeps the present count.
  if (requested.cy > 0 && requested.cy != visible_rows_) visible_rows_ = requested.cy;

  const bool bar_visible = ScrollBarVisible();
  SIZE bar = bar_visible ? ScrollBarPreferredSize() : SIZE{0, 0};

  // With a text height of 14 and 5 rows this gives (14 + 6) * 5 + 6 = 106.
  if (std::unique_ptr<NorvListItem> measure = NorvListItem::Create(kMeasureText))
    preferred_height_ = (RendererSize(measure->renderer.get()).cy + 6) * visible_rows_ + 6;

  // Only shown rows get a new top and bottom. With texts 14 high the first runs from 2 to 20 and
  // the next starts at 22.
  long y = 2;
  long index = top_;
  for (NorvListItem* item = ItemAt(items_, top_); item != nullptr; item = item->next.get(), ++index) {
    if (index >= top_ + visible_rows_) break;
    const long h = RendererSize(item->renderer.get()).cy + 4;
    item->row.top = LONG(y);
    item->row.bottom = LONG(y + h);
    y += h + 2;
  }

  const long width = std::max<long>(requested.cx, kMinimumWidth);
  for (NorvListItem* item = items_.get(); item != nullptr; item = item->next.get()) item->row.right = LONG(width - bar.cx);
  // Five such rows leave y at 102, and 102 + 4 is again 106; taller texts raise the height.
  preferred_height_ = std::max(preferred_height_, y + 4);

  if (scroll_bar_ && preferred_height_ - 2 != bar.cy) {
    bar.cy = LONG(preferred_height_ - 2);
    scroll_bar_->SetSize(kSizeHandle, &bar);
  }
  SIZE result{LONG(width), LONG(std::max<long>(preferred_height_, bar.cy))};
  if (scroll_bar_) {
    const POINT at{LONG(width - bar.cx), std::max<LONG>(0, (result.cy - bar.cy) / 2)};
    scroll_bar_->SetPosition(&at);
  }

  const long count = Count(items_);
  // Refit enters this method again, but by then the slider's state agrees with the count, so
  // neither branch is taken a second time.
  if (count > visible_rows_ && !bar_visible && scroll_bar_) {
    scroll_bar_->SetAttribute(kAttrMaximum, std::max(0L, count - visible_rows_));
    scroll_bar_->SetState(0, kStateHidden);
    Refit();
  } else if (count <= visible_rows_ && bar_visible) {
    scroll_bar_->SetState(kStateHidden, kStateHidden);
    Refit();
  }

  result.cx = std::min<LONG>(result.cx, GetSystemMetrics(SM_CXSCREEN));
  result.cy = std::min<LONG>(result.cy, GetSystemMetrics(SM_CYSCREEN));
  *out = result;
  return S_OK;
}

HRESULT NorvListBox::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  SIZE requested{}, bar{};
  NorvControl::GetSize(kSizeHandle, &requested);
  if (scroll_bar_) scroll_bar_->GetSize(kSizeHandle, &bar);
  // This is the slider's left edge as CreateWindow places it, plus the slider's width: 75 + 10 +
  // 12 + 20 = 117 with a mark 12 wide.
  const long width = text_width_ + bar.cx + 10 + (show_checks_ ? check_.width : 0);
  *out = SIZE{LONG(std::max<long>(width, requested.cx)), LONG(std::max<long>(preferred_height_, bar.cy))};
  return S_OK;
}

}  // namespace ctlkit
