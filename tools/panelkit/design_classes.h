#pragma once
// The classes the panel tools make children of: every control class of the library's class
// table by its name, and classes added beside them (a test's control). A class joins the tools
// by its class-table row; keys of its own (beyond the control base's) and what its streams hold
// beyond the base's join through its entry here. The dump tells a stored child's class from
// its storage: a child panel's size record makes a panel, else the stored control type.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ctlkit/control.h"
#include "ctlkit/look_block.h"
#include "win/storage.h"

namespace panelkit {

using Json = nlohmann::ordered_json;

inline constexpr char kPanelClass[] = "NorvPanel";

struct DesignClass {
  std::string name;
  // One control of the class, with one reference; null when it cannot be made.
  std::function<INorvControl*()> create;
  // For classes beside the library's: whether a stored control type (and attribute block)
  // names this class. Consulted before the library's own type numbers.
  std::function<bool(std::int32_t type, const ctlkit::LookBlock& look)> stored_as;
  // Description keys of the class's own, set on a control already in its panel, and what the
  // dump prints of them; both may be empty (the library's own keys, such as "sequence", are the
  // compiler's and the dump's).
  std::vector<std::string> keys;
  std::function<void(INorvControl* control, std::string_view key, const Json& value)> apply;
  std::function<void(INorvControl* control, Json& out)> dump;
};

// Adds a class beside the library's (replacing one of the same name).
void AddDesignClass(DesignClass added);
// The class by name: an added one, else a control class of the library's table; null for a
// name that is neither.
const DesignClass* FindDesignClass(std::string_view name);

// The class names of a --classes argument ("A,B,..."), in order.
std::vector<std::string> ClassList(const std::string& list);

// The class a child's storage stands for, or an empty text when it tells none.
std::string StoredClassOf(IStorage* child_storage);
// The control type its attribute stream records (a button's records whether it is a toggle);
// none without one.
std::optional<std::int32_t> StoredControlType(IStorage* child_storage);
// The look block its attribute stream records (the text as stored, before a string of the
// panel's table replaces it; the value controls' style flags with the orientation they were
// saved in); none without one.
std::optional<ctlkit::LookBlock> StoredLook(IStorage* child_storage);

}  // namespace panelkit
