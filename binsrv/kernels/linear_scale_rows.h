// The linear scalers of 24-bit pictures worked on whole rows of bytes: each destination row mixes
// its two source rows sixteen bytes at a time (SSE2), then each pixel mixes its two columns in a
// plain loop without the scaling engine's per-byte dispatch. They give exactly the engine's
// bytes for the same walks and forms; the engine stays the reference, and NORV_VECTOR=0 (or
// norv::use_vector_paths(false)) runs it instead.
#pragma once

#include "kernels/linear_scale.h"
#include "zxr/kernels/scale_walk.h"

namespace binsrv {

// Rows by the table's vertical form, then pixels by the difference form when `mixPixels`, or the
// tap's own pixel when not.
void linear_rows_24(KernelTable table, const zxr::BlendTable& t, ConstPlane<Px24> src, Plane<Px24> dst,
                    const zxr::Taps& x, const zxr::Taps& y, bool mixPixels);

// The 2 x 2 box average of binsrv2's 24-bit reduction (the floor of the mean), by rows of bytes.
void halve_box_24(ConstPlane<Px24> src, Plane<Px24> dst);

}  // namespace binsrv
