/*
 * Turns panel rows into live controls while tracking which creation references are still to be
 * released. Build fills two arrays indexed by row: one keeps plain pointers for links, the other
 * the references the builder still owes a release. A reference leaves the second array when the
 * keep callback takes it over or when the links of its release row are done. The label texts must
 * be set before Build, because ApplyCall reads them when it reaches their calls.
 */
#include "panelbuild/row_builder.h"

#include <vector>

#include "ctlkit/control.h"

namespace tellarion::app {

void PanelRowBuilder::ApplyCall(INorvControl* control, const RowCall& call) {
  switch (call.kind) {
    case RowCall::kAttribute: control->SetAttribute(call.id, call.value); break;
    case RowCall::kSize: {
      const SIZE size{LONG(call.value), LONG(call.value2)};
      control->SetSize(ctlkit::kSizeHandle, &size);
      break;
    }
    case RowCall::kState: control->SetState(DWORD(call.value), DWORD(call.id)); break;
    case RowCall::kInt: control->SetInt(call.value); break;
    case RowCall::kDouble: control->SetDouble(call.real); break;
    case RowCall::kSink: control->SetNotify(sink_); break;
    case RowCall::kFilePath:
      control->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(file_path_.c_str()));
      break;
    case RowCall::kText: control->SetText(call.text); break;
    case RowCall::kStringAttribute: control->SetAttribute(call.id, reinterpret_cast<LONG_PTR>(call.text)); break;
    case RowCall::kSoundName:
      // Without a sound name the row's own caption stays.
      if (sound_name_.has_value()) {
        control->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(sound_name_->c_str()));
      }
      break;
  }
}

void PanelRowBuilder::Build(std::span<const PanelRow> rows, const Keep& keep,
                            const std::function<void(HRESULT)>& on_result) {
  // The program's creation reference of each row until it lets go (null once released, kept
  // elsewhere, or never made); links use the pointers while the panel holds the controls.
  std::vector<INorvControl*> held(rows.size(), nullptr);
  std::vector<INorvControl*> made(rows.size(), nullptr);
  // Called after each row's links. A row 2 with release_after 5 stays held while done is 2 to 4
  // and is released at 5; with -1 it goes at its own index.
  auto let_go = [&](std::size_t done) {
    for (std::size_t k = 0; k <= done && k < rows.size(); ++k) {
      const std::size_t until = rows[k].release_after < 0 ? k : std::size_t(rows[k].release_after);
      if (held[k] != nullptr && until <= done) {
        held[k]->Release();
        held[k] = nullptr;
      }
    }
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PanelRow& row = rows[i];
    INorvControl* control = nullptr;
    const HRESULT created = create_(ClassIdOf(row.type), &control);
    on_result(created);
    if (SUCCEEDED(created) && control != nullptr) {
      // The caption goes first so that a file-path or sound-name call can replace it.
      if (row.caption != nullptr) control->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(row.caption));
      if (row.id != 0) control->SetAttribute(ctlkit::kAttrControlId, row.id);
      bool sink_given = false;
      for (const RowCall& call : row.calls) {
        ApplyCall(control, call);
        sink_given = sink_given || call.kind == RowCall::kSink;
      }
      if (row.sink && !sink_given) control->SetNotify(sink_);
      panel_->AddControl(control, row.add_flag);
      made[i] = control;
      held[i] = control;
      // kKeptByProgram is not kNoSlot, so such a row is offered to the callback too.
      if (row.slot != kNoSlot && keep && keep(row, control)) held[i] = nullptr;
    }
    for (const RowLink& link : row.links) {
      INorvControl* from = made[std::size_t(link.from)];
      INorvControl* to = made[std::size_t(link.to)];
      if (from != nullptr && to != nullptr) from->SetLink(to, link.cookie);
    }
    let_go(i);
  }
  // Releases what is left when a release_after points past the last row.
  for (INorvControl*& control : held) {
    if (control != nullptr) control->Release();
    control = nullptr;
  }
}

// "C:\Pics\a.bmp" gives "a.bmp" and "C:a.bmp" gives the same; a path ending in a separator gives
// an empty name.
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tellarion::app
