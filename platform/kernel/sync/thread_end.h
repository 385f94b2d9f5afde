// Work other areas do when a thread the layer started ends, before the thread counts as ended
// (before its handle turns signalled), so that whoever waits for the thread sees it all done.
#pragma once

namespace norv::platform {

// Registers a hook that runs on each ending layer thread, in registration order.
void on_layer_thread_end(void (*hook)());
// Runs the hooks on the calling thread (called by the thread's end).
void run_thread_end_hooks();

}  // namespace norv::platform
