// Builds a panel's rows in order: each control is created by its class, captioned, given its id
// and its calls, handed the program's sink and added; links are made right after the row that
// closes them, and the program lets go of each control once no later link needs it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "panelbuild/panel_rows.h"

struct INorvPanel;
struct INorvControl;
struct IUnknown;

namespace tellarion::app {

class PanelRowBuilder {
 public:
  using Create = std::function<HRESULT(const CLSID& clsid, INorvControl** control)>;
  // Called for each row with a slot once the control is added: true when it took the creation
  // reference over, false when the slot holds the pointer without one.
  using Keep = std::function<bool(const PanelRow& row, INorvControl* control)>;

  PanelRowBuilder(INorvPanel* panel, IUnknown* sink, Create create) : panel_(panel), sink_(sink), create_(std::move(create)) {}

  // The texts of the file-name and sound-name labels; a sound name only when the record has one.
  void set_file_path(std::string path) { file_path_ = std::move(path); }
  void set_sound_name(std::optional<std::string> name) { sound_name_ = std::move(name); }

  // Every row, in order; each creation's result goes to `on_result`. A row whose control cannot
  // be created is skipped and the next one is built.
  void Build(std::span<const PanelRow> rows, const Keep& keep, const std::function<void(HRESULT)>& on_result);

 private:
  void ApplyCall(INorvControl* control, const RowCall& call);

  INorvPanel* panel_;
  IUnknown* sink_;
  Create create_;
  std::string file_path_;
  std::optional<std::string> sound_name_;
};

// The name and extension of a Windows or Linux path, without its folder.
std::string FileNamePart(const std::string& path);

}  // namespace tellarion::app
