#pragma once
// How much of the processor the audio render thread takes: cycle-counter reads that fit into a
// fixed time with and without sound running.

#include "audio/render_thread.h"
#include "win/types.h"

namespace vireo {

// Starts and stops audio once to learn whether it works (a failed start is the result), then,
// with `measureUsage`, compares the two counts at raised priority (0.4 s of the processor).
// `usagePercent` is at least 0; 0 when not measured.
HRESULT AudioBenchmark(audio::AudioDriver& driver, HWND window, double& usagePercent, bool measureUsage = true);

}  // namespace vireo
