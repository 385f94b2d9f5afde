/*
 * Keeps one process-wide table of the system modules the layer provides itself, with their
 * exports, hidden names, presence rules and classes. The norv::builtin functions fill and adjust
 * it, and the norv::platform::modules functions answer lookups from it. The set of modules is
 * fixed when the table is built, so finding one by name takes no lock, while whatever can change
 * later is read and written under the table's lock.
 */
#include "module/builtin_table.h"

#include <array>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "norv/builtin_modules.h"

namespace norv::platform::modules {

struct BuiltinModule {
  std::string name;
  // std::less<> lets a string_view be looked up without building a std::string.
  std::map<std::string, FARPROC, std::less<>> exports;
  // Kept apart from the exports, so a name can be hidden before it is registered and showing it
  // again brings back the same pointer.
  std::set<std::string, std::less<>> hidden;
  // Null means no rule: the module counts as present.
  bool (*present)() = nullptr;
};

namespace {

struct BuiltinTable {
  std::mutex lock;
  std::vector<std::pair<CLSID, std::string>> classes;
  // An array never moves its elements, so a BuiltinModule pointer stays valid and can serve as a
  // module handle.
  std::array<BuiltinModule, 12> modules{{{"DDRAW"}, {"DSOUND"}, {"DINPUT"}, {"MAPI32"}, {"TAPI32"}, {"VERSION"},
                                         {"MSVCRT"}, {"KERNEL32"}, {"USER32"}, {"GDI32"}, {"SHELL32"},
                                         {"VIDEOSYS"}}};
};

BuiltinTable& table() {
  static auto* instance = new BuiltinTable;  // lives until exit, like the modules it stands for
  return *instance;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

// "C:\WINNT\system32\DDraw.dll" -> "DDRAW"
std::string module_stem(std::string_view file_name) {
  auto slash = file_name.find_last_of("\\/");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  std::string name = upper(file_name);
  // Only ".DLL" is cut: "ddraw.drv" stays "DDRAW.DRV" and matches no module. A bare ".dll" is kept
  // whole, not cut to nothing.
  if (name.size() > 4 && name.ends_with(".DLL")) name.resize(name.size() - 4);
  return name;
}

BuiltinModule* find_by_name(BuiltinTable& t, std::string_view name) {
  for (auto& module : t.modules)
    if (module.name == name) return &module;
  return nullptr;
}

}  // namespace

BuiltinModule* find_builtin(std::string_view file_name) {
  return find_by_name(table(), module_stem(file_name));
}

std::string builtin_name(const BuiltinModule& module) { return module.name; }

bool builtin_present(const BuiltinModule& module) {
  bool (*present)() = nullptr;
  {
    // The rule is copied out and called after the lock is released: the mutex is not recursive, so
    // a rule that came back to this table would deadlock.
    std::lock_guard guard(table().lock);
    present = module.present;
  }
  return present == nullptr || present();
}

FARPROC builtin_export(const BuiltinModule& module, std::string_view name) {
  auto& t = table();
  std::lock_guard guard(t.lock);
  if (module.hidden.contains(name)) return nullptr;
  // Export names match by exact case, unlike module names.
  auto found = module.exports.find(name);
  return found == module.exports.end() ? nullptr : found->second;
}

}  // namespace norv::platform::modules

namespace norv::builtin {

using norv::platform::modules::BuiltinModule;

void add_exports(std::string_view module, std::initializer_list<Export> exports) {
  auto& t = norv::platform::modules::table();
  std::lock_guard guard(t.lock);
  BuiltinModule* target = norv::platform::modules::find_by_name(t, norv::platform::modules::upper(module));
  // Exports for a module outside the fixed set are dropped silently.
  if (!target) return;
  for (const auto& e : exports) target->exports[e.name] = e.proc;
}

void set_presence(std::string_view module, bool (*present)()) {
  auto& t = norv::platform::modules::table();
  std::lock_guard guard(t.lock);
  if (BuiltinModule* target = norv::platform::modules::find_by_name(t, norv::platform::modules::upper(module)))
    target->present = present;
}

void add_classes(std::string_view module, std::initializer_list<CLSID> classes) {
  auto& t = norv::platform::modules::table();
  std::lock_guard guard(t.lock);
  for (const CLSID& clsid : classes) t.classes.emplace_back(clsid, norv::platform::modules::upper(module));
}

std::string module_of_class(const CLSID& clsid) {
  auto& t = norv::platform::modules::table();
  std::lock_guard guard(t.lock);
  // The first module added for a class wins, giving for instance "DDRAW.DLL"; an unknown class
  // gives an empty string.
  for (const auto& [known, module] : t.classes)
    if (known == clsid) return module + ".DLL";
  return {};
}

void set_export_hidden(std::string_view module, std::string_view name, bool hidden) {
  auto& t = norv::platform::modules::table();
  std::lock_guard guard(t.lock);
  BuiltinModule* target = norv::platform::modules::find_by_name(t, norv::platform::modules::upper(module));
  if (!target) return;
  if (hidden) target->hidden.emplace(name);
  else if (auto found = target->hidden.find(name); found != target->hidden.end()) target->hidden.erase(found);
}

void show_all_exports() {
  auto& t = norv::platform::modules::table();
  std::lock_guard guard(t.lock);
  for (auto& module : t.modules) module.hidden.clear();
}

}  // namespace norv::builtin
