#pragma once
// How much of the processor the audio render thread takes: cycle-counter reads that fit into a
// fixed time with and without sound running.

#include "audio/render_thread.h"
#include "win/types.h"

namespace vireo {

// Starts and stops audio once to learn whether it works (a failed start is the result), then
// compares the two counts at raised priority. `usagePercent` is at least 0.
HRESULT AudioBenchmark(audio::AudioDriver& driver, HWND window, double& usagePercent);

}  // namespace vireo
