// IStream::CopyTo, shared by every stream of the layer: reads from the source at its position
// and writes to the target in pieces, holding no lock across the target's write (the target
// may be a stream of the same file or block).
#pragma once

#include "win/storage.h"

namespace norv::platform::storage {

HRESULT copy_between_streams(IStream* source, IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                             ULARGE_INTEGER* pcbWritten);

}  // namespace norv::platform::storage
