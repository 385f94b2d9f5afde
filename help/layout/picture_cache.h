// The pictures of help pages and the bevelled frames they are drawn in, shared between the
// items of a page and between pages shown one after another. A picture is loaded once by its
// name (case ignored) through the picture library; a bevel image is made once per size, colours
// and picture. Both live while a layout holds them and go when the last holder lets go.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "ctlkit/com_ref.h"
#include "ctlkit/render_engine.h"
#include "foundation/dib.h"
#include "pixvert/image.h"
#include "win/types.h"

namespace help {

// A loaded picture: the image object keeps the bits the Dib wraps.
struct HelpPicture {
  ctlkit::ComRef<IPixvertImage> image;
  std::unique_ptr<Dib> dib;
};

class HelpPictureCache {
 public:
  // More different pictures than this on one page get none.
  static constexpr std::size_t kLargestCount = 128;

  static HelpPictureCache& Instance();

  // The picture of `name` (a path as the page gives it), loaded on first use; null when the
  // picture library cannot load it or too many pictures are held.
  std::shared_ptr<const HelpPicture> Get(const std::string& name);
  std::size_t Count();

 private:
  std::mutex lock_;
  std::map<std::string, std::weak_ptr<const HelpPicture>> pictures_;
};

// How bevels are lit: the UI library's render engine with its light from (-200, -200, 200). The
// engine's edge frame is the lit bevel: a border kEdge pixels deep (narrower on small frames),
// lit in the bevel's second colour over the fill of its first, the inside left as filled, where
// the picture goes. Without the engine bevels stay plain fills.
class HelpBevelStyle {
 public:
  static constexpr LONG kLight[3] = {-200, -200, 200};
  static constexpr LONG kEdge = 5;

  // Makes the engine and builds its light; E_FAIL (and plain bevels) without the UI library.
  HRESULT Make();
  bool Lit() const { return static_cast<bool>(engine_); }
  // Lights the border of `dib` in `colour`.
  HRESULT Light(Dib& dib, COLORREF colour) const;

 private:
  ctlkit::ComRef<INorvRenderEngine> engine_;
};

class BevelCache {
 public:
  static constexpr std::size_t kLargestCount = 128;

  static BevelCache& Instance();

  // The bevel image of `width` x `height` in `first` and `second` colour, lit by `style` (none:
  // a plain fill), with `picture` copied in at (`marginX`, `marginY`) (no picture: the bare
  // bevel). Null for an empty size or when too many are held.
  std::shared_ptr<const Dib> Get(long width, long height, COLORREF first, COLORREF second,
                                 const std::shared_ptr<const HelpPicture>& picture, long marginX, long marginY,
                                 const HelpBevelStyle* style = nullptr);
  std::size_t Count();

 private:
  // A bevel keeps its picture, so the picture's address in the key stays its own.
  struct Bevel {
    Bevel(int width, int height, std::shared_ptr<const HelpPicture> kept) : dib(width, height), picture(std::move(kept)) {}
    Dib dib;
    std::shared_ptr<const HelpPicture> picture;
  };
  using Key = std::tuple<long, long, COLORREF, COLORREF, const HelpPicture*, long, long, bool>;
  std::mutex lock_;
  std::map<Key, std::weak_ptr<const Dib>> bevels_;
};

}  // namespace help
