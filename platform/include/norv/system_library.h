// A system library opened by name when a program first needs it rather than linked, for large
// libraries (with chains of their own) that many programs never call: its functions are
// resolved one by one into a table of calls by the code that uses them.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace norv {

class SystemLibrary {
 public:
  // `name` is the versioned name the library is loaded by (libfoo.so.N).
  explicit SystemLibrary(const char* name) : name_(name) {
    handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* error = dlerror();
      why_ = error != nullptr ? error : name_ + ": cannot be loaded";
    }
  }
  ~SystemLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }

  // Sets `call` to the library's function `symbol`; false (saying so in why()) when the library
  // is not loaded or has no such function.
  template <typename Call>
  bool resolve(Call& call, const char* symbol) {
    call = handle_ != nullptr ? reinterpret_cast<Call>(dlsym(handle_, symbol)) : nullptr;
    if (call == nullptr && handle_ != nullptr) why_ = name_ + ": no " + symbol;
    return call != nullptr;
  }

  // What failed, when loading or resolving did.
  const std::string& why() const { return why_; }

 private:
  std::string name_;
  void* handle_ = nullptr;
  std::string why_;
};

// A library's table of calls, complete or null: `resolve_all` fills the table from the library.
// When the library cannot be loaded or lacks a call, `without` (what cannot be done then) is said
// on stderr with the reason, once, as the table is made.
template <typename Calls>
class LoadedCalls {
 public:
  template <typename Resolve>
  LoadedCalls(const char* name, const char* without, Resolve resolve_all) : library_(name) {
    complete_ = library_.loaded() && resolve_all(library_, calls_);
    if (!complete_) std::fprintf(stderr, "norv: %s (%s)\n", without, library_.why().c_str());
  }
  const Calls* calls() const { return complete_ ? &calls_ : nullptr; }

 private:
  SystemLibrary library_;
  Calls calls_{};
  bool complete_ = false;
};

}  // namespace norv
