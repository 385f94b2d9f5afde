// State shared by the COM runtime's files.
#pragma once

namespace norv::platform::com {

// Whether the calling thread is initialised, or some thread runs the multithreaded model.
bool thread_may_use_com();

}  // namespace norv::platform::com
