/*
 * Collects the link rectangles of a laid-out page and turns a click on one into work for the
 * panel. FindAt picks the anchor under a point, and OnClick passes the list's directory and panel
 * on to it. Picon names go to the panel inside the message itself; for other links the target is
 * first stored in the directory and a message without data follows.
 */
#include "display/anchors.h"

#include <array>
#include <cstring>
#include <string>

#include "help/help_messages.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

// Link targets and picon names travel in buffers of this size, terminator included.
constexpr std::size_t kLinkBufferBytes = 256;

}  // namespace

HelpLinkKind AnchorKindFor(std::int32_t elementLink) {
  switch (elementLink) {
    case kLinkHref: return HelpLinkKind::Href;
    case kLinkPicon: return HelpLinkKind::Picon;
    case kLinkView: return HelpLinkKind::View;
    case kLinkProgram: return HelpLinkKind::Program;
    default: return HelpLinkKind::None;
  }
}

void CAnchorList::Add(const AnchorRect& rect, HelpLinkKind kind, const HtmlElement* element) {
  anchors_.push_back({rect, kind, element});
}

const CAnchorItem* CAnchorList::FindAt(long x, long y) const {
  // Edges count as inside, so runs spanning 0 to 50 and 50 to 90 both hold x = 50; the one added
  // first answers.
  for (const CAnchorItem& anchor : anchors_) {
    if (anchor.rect.Holds(x, y)) return &anchor;
  }
  return nullptr;
}

LRESULT CAnchorList::OnClick(const CAnchorItem& anchor, UINT mouseMessage) const {
  return anchor.OnClick(mouseMessage, directory_, panel_);
}

LRESULT CAnchorItem::OnClick(UINT mouseMessage, HelpLinkHost* directory, HWND panel) const {
  if (kind == HelpLinkKind::None || element == nullptr) return 0;
  const std::string target = element->target.value_or("");
  // 255 characters still fit with their terminator; 256 are refused.
  if (target.size() >= kLinkBufferBytes) return 0;
  if (kind == HelpLinkKind::Picon) {
    const UINT message = mouseMessage == WM_LBUTTONDOWN     ? HSM_PICONCLICK
                         : mouseMessage == WM_LBUTTONDBLCLK ? HSM_PICONDBLCLK
                                                            : 0;
    if (message == 0) return 0;
    // Valid only during the call: the host copies what it wants to keep.
    std::array<char, kLinkBufferBytes> name{};
    std::memcpy(name.data(), target.c_str(), target.size() + 1);
    // Sent, not posted, because `name` lives on this stack frame and is gone once the function
    // returns.
    SendMessageA(panel, message, 0, reinterpret_cast<LPARAM>(name.data()));
    return 0;
  }
  if (directory == nullptr) return 0;
  // These kinds do not look at `mouseMessage`: whichever message the caller passes on triggers
  // them.
  switch (kind) {
    case HelpLinkKind::Href:
      directory->LoadPage(target);
      // Posted only after the directory has been given the path, since the message itself carries
      // none.
      PostMessageA(panel, HSM_SHOWPAGE, 0, 0);
      break;
    case HelpLinkKind::View:
      directory->SetLinkTarget(target);
      PostMessageA(panel, HSM_OPENVIEWER, 0, 0);
      break;
    case HelpLinkKind::Program:
      directory->SetLinkTarget(target);
      PostMessageA(panel, HSM_RUNPROGRAM, 0, 0);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace help
