// NorvStringBox2: the two-row old string box. Its text sits in the lower row; a text wider than
// the box wraps its beginning into the upper row, at a space where one is near. Each row is drawn
// on a translucent rectangle.
#pragma once

#include <cstdint>

#include "stringbox/norv_old_string_box.h"

namespace ctlkit {

// How far the break between the rows, or the lower row's start, moves back or on at a time.
inline constexpr std::uint32_t kRowBreakStep = 7;

class NorvStringBox2 final : public NorvOldStringBox {
 public:
  NorvStringBox2(IUnknown* outer, HRESULT* hr);
  ~NorvStringBox2() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetSize(long which, SIZE* out) override;
  HRESULT SetSize(long which, const SIZE* size) override;

  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  HRESULT GetPreferredSize(SIZE* out) override;
  BOOL HitTest(POINT point) override;
  HRESULT GetMinimumSize(SIZE* out) override;
  std::uint32_t CharIndexFromPoint(LONG x) override;
  void PlaceCaret(long index) override;

  // Works out the rows as painting does.
  void UpdateRows();
  bool wrapped() const { return wrapped_ != 0; }
  std::uint32_t lower_start() const { return lower_start_; }
  std::uint32_t lower_length() const { return lower_length_; }
  std::uint32_t width_in_characters() const { return width_in_characters_; }

 private:
  struct Row {
    std::uint32_t start, count;
  };
  // The row the caret stands in (and sets the caret row).
  Row CaretRow();
  Row RowOf(std::int32_t row) const;
  LONG MeasureUpper(std::uint32_t count) const;
  LONG RowStart(LONG origin_x, LONG row_width) const;

  ComRef<INorvTextRenderer> upper_renderer_;
  std::int32_t wrapped_ = 0;
  std::int32_t caret_row_ = 1;
  std::uint32_t lower_start_ = 0;
  std::uint32_t lower_length_ = 0;
  SIZE box_size_{0, 0};
};

}  // namespace ctlkit
