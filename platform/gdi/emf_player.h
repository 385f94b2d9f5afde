// Plays the records of a checked enhanced metafile into a device context. The player keeps
// the records' own coordinate chain (emf_mapping.h) and draws into the target DC in device
// pixels; the target's state is the same afterwards as before, and objects the records created
// are deleted.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "gdi/emf_format.h"
#include "gdi/emf_mapping.h"
#include "gdi/metafile_common.h"

namespace gdi::emf {

// Plays the picture so that its frame fills `device_rect` (device pixels of `dc`).
bool play(HDC dc, const Loaded& metafile, const RECT& device_rect);

// A point in the target's device pixels before rounding.
struct DevicePoint {
  double x, y;
};

class Player {
 public:
  Player(HDC dc, const Loaded& metafile, const Affine& frame, double ppmm_x, double ppmm_y);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void record(const Record& r);

 private:
  // Logs each kind of skipped record once per play.
  void skip(const Record& r, const char* why);
  bool need(const Record& r, std::size_t size) {
    if (r.size() >= size) return true;
    skip(r, "too short");
    return false;
  }

  // State records (emf_player.cpp).
  bool state_record(const Record& r);
  void save();
  void restore(const Record& r);
  void world_transform(const Record& r, bool modify);
  void select(const Record& r);
  void create_object(const Record& r, HGDIOBJ object);
  HGDIOBJ create_pen(const Record& r);
  HGDIOBJ create_ext_pen(const Record& r);
  HGDIOBJ create_brush(const Record& r);
  HGDIOBJ create_pattern_brush(const Record& r);
  HGDIOBJ create_font(const Record& r);
  void clip_rect(const Record& r, bool exclude);
  void select_clip_region(const Record& r);
  // A region stored in a record, in logical units or the reference device's pixels; null
  // (and the record skipped) when its counts do not fit.
  HRGN region_of(const Record& r, std::span<const std::uint8_t> data, bool logical);
  void region_record(const Record& r);
  // Combines a region (which it deletes) with the clip as a clip record's mode says.
  void combine_clip(HRGN region, int mode);

  // Drawing records (emf_draw.cpp).
  bool draw_record(const Record& r);
  std::vector<DevicePoint> read_points(const Record& r, std::size_t offset, std::size_t count, bool small);
  void poly(const Record& r, bool small);
  void poly_poly(const Record& r, bool small);
  void box_shape(const Record& r);
  void curve(const Record& r);
  void move_to(const Record& r);
  void line_to(const Record& r);
  void path_record(const Record& r);
  void clip_path(const Record& r);
  void stretch_dibits(const Record& r);
  void dibits_to_device(const Record& r);
  void blit(const Record& r, bool stretch);
  void text_out(const Record& r, bool wide);

  // Figures for a shape in device pixels, whatever the transform.
  std::vector<POINT> box_outline(RECT box) const;
  std::vector<POINT> ellipse_outline(RECT box, POINT from, POINT to, bool full) const;
  void draw_or_add(std::vector<POINT> points, bool closed, bool fill);
  void add_to_path(std::span<const POINT> points, bool starts_figure);
  void add_figure(metafile::Figure figure);
  bool path_room(std::size_t points);
  void clear_path();
  DevicePoint position() const;

  HDC dc_;
  metafile::ObjectTable objects_;
  metafile::SavedStates saves_;
  Mapping map_;
  struct Saved {
    PageState page;
    bool clockwise;
  };
  std::vector<Saved> saved_pages_;
  bool clockwise_ = false;   // arc direction
  HRGN caller_clip_ = nullptr;  // the target's own clip region, which the records may only narrow
  bool in_path_ = false;
  std::vector<metafile::Figure> path_;
  std::size_t path_points_ = 0;
  std::set<std::pair<std::uint32_t, const char*>> logged_;
};

}  // namespace gdi::emf
