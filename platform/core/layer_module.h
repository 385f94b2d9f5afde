// The parts of the layer that need large system libraries (SDL and X for the desktop's display
// and sound, FFmpeg for movies, cairo for printing) live in modules of their own beside the
// layer, libnorv_platform_<name>.so, opened the first time one of their services is asked for.
// A program that never opens a window on the desktop, a movie or a printer maps none of them,
// which keeps every program's start-up to the libraries it uses.
#pragma once

namespace norv::platform {

// The entry `entry` of the layer's module `module`, opening the module on first use; null (with
// the reason on stderr, once) when the module cannot be opened or lacks the entry.
void* layer_module_entry(const char* module, const char* entry);

// The services that the module's entry (a function without arguments) answers; null when the
// module cannot be opened.
template <class Services>
const Services* layer_module_services(const char* module, const char* entry) {
  using Entry = const Services* (*)();
  auto function = reinterpret_cast<Entry>(layer_module_entry(module, entry));
  return function ? function() : nullptr;
}

}  // namespace norv::platform

// A module's entry: a function without arguments answering a pointer to its services.
#define NORV_LAYER_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
