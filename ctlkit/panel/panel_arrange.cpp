// The arrangement of a panel built in code: the children flow into rows inside the host's client
// area, each row's spare width goes evenly between its controls, the controls of a row line up
// vertically, and the spare height goes between the groups of rows. Hidden children keep their
// places; a child with a stored position keeps every child where it is.
#include <algorithm>

#include "panel/norv_panel.h"
#include "win/user.h"

namespace ctlkit {
namespace {

using Entries = std::vector<std::unique_ptr<PanelEntry>>;

// (a / b) truncated towards zero, 0 when negative.
LONG Share(LONG a, LONG b) { return std::max<LONG>(0, a / b); }

struct Row {
  std::size_t first;
  std::size_t end;
  LONG height;  // the tallest entry's height
};

// The rows the first pass made: an entry that is not hidden with the entries after it at its y
// (hidden ones included when their stored y matches).
std::vector<Row> RowsOf(const Entries& entries) {
  std::vector<Row> rows;
  for (std::size_t i = 0; i < entries.size();) {
    if (entries[i]->hidden()) {
      ++i;
      continue;
    }
    Row row{i, i + 1, entries[i]->position.height};
    while (row.end < entries.size() && entries[row.end]->position.y == entries[i]->position.y) {
      row.height = std::max(row.height, entries[row.end]->position.height);
      ++row.end;
    }
    rows.push_back(row);
    i = row.end;
  }
  return rows;
}

// Spreads the row's spare width between its controls and lines them up vertically.
void SpreadRow(const Entries& entries, const Row& row, LONG client_width, LONG margin) {
  long counted = 0;
  for (std::size_t i = row.first; i < row.end; ++i) {
    const PanelPositionInfo& p = entries[i]->position;
    if (p.width != 0 && !(p.layoutFlags & kLayoutNoGap)) ++counted;
  }
  const PanelPositionInfo& last = entries[row.end - 1]->position;
  const LONG gap = Share(client_width - 2 * margin - last.x - last.width, LONG(counted + 1));
  LONG moved = 0;
  const PanelPositionInfo* previous = nullptr;
  for (std::size_t i = row.first; i < row.end; ++i) {
    if (entries[i]->hidden() || entries[i]->fixed()) continue;
    PanelPositionInfo& p = entries[i]->position;
    if (!(p.layoutFlags & kLayoutNoGap)) moved += gap;
    p.x += moved;
    if (p.layoutFlags & kLayoutAlignBottom) {
      p.y = previous != nullptr ? previous->y + previous->height - p.height : p.y + row.height - p.height;
    } else if (!(p.layoutFlags & kLayoutAlignTop)) {
      p.y += (row.height - p.height) / 2;
    }
    previous = &p;
  }
}

// Spreads the spare height between the groups of rows (a group starts at a row flag).
void SpreadGroups(const Entries& entries, LONG vgap) {
  LONG moved = 0;
  bool in_group = false;
  for (const auto& entry : entries) {
    PanelPositionInfo& p = entry->position;
    const bool starts = !in_group || (p.layoutFlags & kLayoutNewRow);
    if (starts) {
      if (entry->hidden()) {
        in_group = false;  // passed over; the next shown entry starts the group
        continue;
      }
      in_group = true;
      if (!(p.layoutFlags & kLayoutUncountedRow)) moved += vgap;
    }
    if (!entry->fixed()) p.y += moved;
  }
}

}  // namespace

long NorvPanel::Arrange() {
  HWND hwnd = host();
  if (children_.empty() || hwnd == nullptr) return 0;
  const bool kept = std::any_of(children_.begin(), children_.end(), [](const auto& e) { return e->fixed() && !e->hidden(); });
  if (kept) {
    arranging_ = FALSE;
    for (const auto& entry : children_) entry->control->SetRedraw(TRUE);
    return 0;
  }

  RECT client{};
  GetClientRect(hwnd, &client);
  const LONG cw = client.right - client.left;
  const LONG ch = client.bottom - client.top;
  set_stored_size(SIZE{cw, ch});
  const LONG margin = properties_.outerMargin;
  const LONG inner = margin + properties_.bevelWidth;
  LONG x = inner;
  LONG y = properties_.insetY > 0 && properties_.insetY < ch / 2 ? inner + properties_.insetY : inner;
  LONG row_height = 0;
  long row_count = 0;
  children_.front()->position.width = 0;
  children_.front()->position.height = 0;
  arranging_ = TRUE;

  for (const auto& entry : children_) {
    if (entry->hidden()) continue;
    PanelPositionInfo& p = entry->position;
    SIZE preferred{0, 0};
    entry->control->GetSize(kSizePreferred, &preferred);
    p.width = preferred.cx;
    p.height = preferred.cy;
    if ((p.layoutFlags & kLayoutNewRow) || (p.layoutFlags == 0 && x + p.width + inner > cw)) {
      x = inner;
      y += row_height;
      row_height = 0;
      if (!(p.layoutFlags & kLayoutUncountedRow)) ++row_count;
    }
    p.x = x;
    p.y = y;
    row_height = std::max(row_height, p.height);
    x += p.width;
  }

  const std::vector<Row> rows = RowsOf(children_);
  for (const Row& row : rows) SpreadRow(children_, row, cw, margin);
  LONG vgap = 0;
  if (!rows.empty()) {
    const PanelPositionInfo& last = children_[rows.back().end - 1]->position;
    vgap = Share(ch - 2 * inner - last.y - rows.back().height, LONG(row_count + 1));
  }
  SpreadGroups(children_, vgap);

  for (const auto& entry : children_) entry->control->SetRedraw(FALSE);
  for (const auto& entry : children_) {
    if (entry->hidden() || entry->fixed()) continue;
    const POINT at{entry->position.x, entry->position.y};
    entry->control->SetPosition(&at);
  }
  arranging_ = FALSE;
  for (const auto& entry : children_) entry->control->SetRedraw(TRUE);
  return 1;
}

}  // namespace ctlkit
