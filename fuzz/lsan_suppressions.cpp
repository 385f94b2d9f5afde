// Leaks inside system libraries that the layer cannot free, for every fuzz target: fontconfig
// keeps part of the configuration it parses for the life of the process (readers that measure
// or draw text reach it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
