// The stream form of the options record: the tag "Norv", the int32 record size and the record.
#pragma once

#include "pixvert/options.h"

struct IStream;

namespace pixvert {

// Writes the tag, the size 90 and the 90-byte record; E_FAIL unless every byte is written.
HRESULT write_options_stream(IStream* stream, const PixvertOptions& record);

// Reads a stored record over `record`: fields the stored record holds replace those in
// `record`, and a record stored longer than 90 bytes is skipped past so the stream stays
// aligned for what follows. E_FAIL for a wrong tag, a size outside 0..999 or a short read;
// the stream is then left wherever reading stopped (callers seek back).
HRESULT read_options_stream(IStream* stream, PixvertOptions* record);

// The current position of an IStream, and a seek back to it.
HRESULT stream_position(IStream* stream, ULARGE_INTEGER* position);
HRESULT seek_stream_to(IStream* stream, const ULARGE_INTEGER& position);

}  // namespace pixvert
