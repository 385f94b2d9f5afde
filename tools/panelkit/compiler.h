#pragma once
// The panel compiler: a panel description (JSON) made into a panel of the library, through the
// class table and the controls' and the panel's own calls, ready to be saved as a panel file.
//
// A description is an object of these keys, each optional:
//   properties    the property block's fields by name: numbers, "#rrggbb" colours, rectangles
//                 [left, top, right, bottom]; cutoutCount defaults to the number of looks
//   background    a picture: the panel's background
//   colourSource  a picture: the face's colour source
//   looks         [{"region": mask}, {"picture": p, "region": mask}, ...]: look k's picture and
//                 window shape (look 0 is the background itself and takes only a shape)
//   strings       {"id": "text", ...}: the string table
//   controls      the children, in order: {"class": name, ...}
//   streams       what pnldump lists of a file; not read
// A control takes "text", "name" (the child's name in its place, when it is not the text: the
// control has it as its text when it joins the panel), "id", "command", "stringId", "layout",
// "at" [x, y] (a fixed place),
// "hidden", "size" [w, h], "state", "attributes" {"id": number, "#rrggbb", text or [x, y]},
// "pictures" {"up"|"excited"|"down"|"ghosted"|"content"|"0x<kind>": picture}, "region" (a mask)
// and the keys of its class ("sequence" for the slider and the sequence scroll bar); a
// "NorvPanel" child takes the keys of a description with "file" (its own panel file, beside the
// output), "size", "layout", "at" and "hidden".
// A picture is a file name, or {"file": name, "name": stored name}; a sequence is a numbered
// folder (its name holds the number field of its files' names, such as "knob%02d.png"), or
// {"folder": name, "name": stored name}; files and folders are relative to the description's
// folder, and each is stored under the name as written (names compare without regard to case).
// Window shapes may be any picture (their brightness counts). A control's content picture is a
// mask: a palette or grey picture stays the 8-bit one-component picture the controls read it as.
// Faces, backgrounds, looks and the colour source show colours: a palette or grey picture is
// read at 24 bits for them.

#include <filesystem>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "design_classes.h"

namespace panelkit {

using PanelRef = ctlkit::ComRef<INorvPanel>;

// The panel the description makes; throws std::runtime_error naming the key, class or file at
// fault. Child panels with files of their own remember them in `output_folder`.
PanelRef CompilePanel(const Json& description, const std::filesystem::path& description_folder,
                      const std::filesystem::path& output_folder);

// Reads a description file and saves the panel it makes as a panel file; nothing is written
// when anything fails.
void CompilePanelFile(const std::filesystem::path& description, const std::filesystem::path& output);

}  // namespace panelkit
