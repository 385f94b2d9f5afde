// DecodedPicon: the picture of IDecodedPicon, its buffer made and freed by a drawing surface
// (made on first use) bound to a bitmap surface. A borrowed picture's bits belong to someone
// else and are never freed here. The object does not count toward the module's objects.
#pragma once

#include <atomic>

#include "binsrv/decoded_picon.h"
#include "binsrv/draw_surface.h"

namespace binsrv {

class DecodedPicon final : public IDecodedPicon {
 public:
  // The class's creator: an empty picon with reference count 0; null without memory.
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Resize(LONG width, LONG height) override;
  HRESULT ConvertType(LONG type) override;
  HRESULT Clone(IDecodedPicon** picon) override;

  // Takes the picture (types 1 and 2), owning its bits unless `borrowed`; the bits held before
  // are freed unless they were borrowed. E_FAIL (nothing changed) for another type or when the
  // surfaces cannot be made.
  HRESULT SetImage(const BinImageDescriptor& image, bool borrowed);
  // Hands the picture to the caller, who owns its bits from now on, and forgets it.
  BinImageDescriptor Detach();
  const BinImageDescriptor& image() const { return image_; }
  // The drawing surface its buffers come from; null before the first picture.
  IDrawSurface* draw_surface() const { return draw_; }

 private:
  DecodedPicon() = default;
  ~DecodedPicon();
  HRESULT MakeSurfaces();
  // The new picture replaces the old, whose owned bits are freed.
  void Replace(const BinImageDescriptor& image);

  std::atomic<ULONG> refs_{0};
  IDrawSurface* draw_ = nullptr;
  IBitmapSurface* bitmap_ = nullptr;
  BinImageDescriptor image_{};
  bool borrowed_ = false;
};

}  // namespace binsrv
