// The value controls' picture-sequence name: the site's use count kept in step and the
// "Sequence" stream.
#include "control/sequence_name.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ctlkit/picture_list.h"
#include "ctlkit/picture_sequence.h"
#include "streams/stream_io.h"

namespace ctlkit {

namespace {

// Keeps a sequence name together with one use counted for it at the panel's site. Use and Load
// take that use with AddRefSequence and Drop gives it back, so the counts match only if the same
// panel is passed each time. Destruction gives nothing back, so Drop has to come first. Save and
// Load carry the name through a storage stream with its high bits flipped.
constexpr const OLECHAR* kSequenceStream = u"Sequence";

// A null panel and one without the interface both give an empty reference, which callers test
// before use.
ComRef<INorvPanelSite> SiteOf(IUnknown* panel) {
  ComRef<INorvPanelSite> site;
  if (panel != nullptr && FAILED(panel->QueryInterface(IID_INorvPanelSite, site.put_void()))) site.reset();
  return site;
}

}  // namespace

long SequenceName::Length(IUnknown* panel) const {
  if (name_.empty()) return 0;
  ComRef<INorvPanelSite> site = SiteOf(panel);
  long count = 0;
  if (!site || FAILED(site->GetSequenceLength(name_.c_str(), &count))) return 0;
  // A negative count from the site reads as 0.
  return std::max(count, 0L);
}

ComRef<INorvBitmap> SequenceName::Frame(IUnknown* panel, long index) const {
  ComRef<INorvBitmap> frame;
  if (name_.empty()) return frame;
  ComRef<INorvPanelSite> site = SiteOf(panel);
  if (site && FAILED(site->GetSequence(name_.c_str(), index, frame.put()))) frame.reset();
  return frame;
}

bool SequenceName::FirstFrameSize(IUnknown* panel, SIZE* out) const {
  ComRef<INorvBitmap> first = Frame(panel, 0);
  long width = 0, height = 0;
  DWORD format = 0;
  if (!first || FAILED(first->GetInfo(&width, &height, &format))) return false;
  *out = SIZE{LONG(width), LONG(height)};
  return true;
}

bool SequenceName::Drop(IUnknown* panel) {
  if (name_.empty()) return false;
  if (ComRef<INorvPanelSite> site = SiteOf(panel)) site->ReleaseSequence(name_.c_str());
  name_.clear();
  return true;
}

bool SequenceName::Use(IUnknown* panel, const char* name) {
  ComRef<INorvPanelSite> site = SiteOf(panel);
  long count = 0;
  // Everything is checked before Drop, so a refused name leaves the present one and its use
  // untouched.
  if (name == nullptr || *name == '\0' || !site || FAILED(site->GetSequenceLength(name, &count))) return false;
  // Copied first because name may point into name_, which Drop clears.
  std::string kept = name;
  Drop(panel);
  name_ = std::move(kept);
  site->AddRefSequence(name_.c_str());
  return true;
}

HRESULT SequenceName::Save(IStorage* storage) const {
  if (name_.empty()) {
    // The result is ignored, since there may be no stream to remove.
    storage->DestroyElement(kSequenceStream);
    return S_OK;
  }
  if (!NameSurvivesScrambling(name_)) return E_INVALIDARG;
  ComRef<IStream> stream;
  if (const HRESULT hr = CreateStreamIn(storage, kSequenceStream, &stream); FAILED(hr)) return hr;
  std::string scrambled = name_;
  FlipHighBits(scrambled.data());
  // The length counts the terminator: a four-letter name stores 5, then four flipped bytes and a
  // plain 0.
  const auto length = LittleEndian32(std::uint32_t(scrambled.size() + 1));
  if (const HRESULT hr = WriteExact(stream.get(), length.data(), 4); FAILED(hr)) return hr;
  return WriteExact(stream.get(), scrambled.c_str(), ULONG(scrambled.size() + 1));
}

bool SequenceName::Load(IStorage* storage, IUnknown* panel) {
  ComRef<IStream> stream;
  if (FAILED(OpenStreamIn(storage, kSequenceStream, &stream))) return Drop(panel);
  BYTE length_bytes[4] = {};
  if (ReadExact(stream.get(), length_bytes, 4) != S_OK) return false;
  // The stated length bounds the name, and so do the bytes the stream holds.
  const ULONG stated = std::min<std::uint32_t>(FromLittleEndian32(length_bytes), kSequenceNameLimit);
  std::vector<BYTE> bytes(stated);
  // Shrinks to what was really read: if 12 bytes are stated and 5 are left, only those 5 are
  // searched for the terminator.
  bytes.resize(ReadUpTo(stream.get(), bytes.data(), stated));
  std::string name(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE(0)));
  FlipHighBits(name.data());
  // A stored 0x80 comes back as a terminator: the name ends there.
  name.resize(std::strlen(name.c_str()));
  ComRef<INorvPanelSite> site = SiteOf(panel);
  long count = 0;
  if (name.empty() || !site || FAILED(site->GetSequenceLength(name.c_str(), &count))) return false;
  // Drop must run while name_ still holds the old name, because that is the name whose use it
  // gives back.
  Drop(panel);
  name_ = std::move(name);
  site->AddRefSequence(name_.c_str());
  return true;
}

}  // namespace ctlkit
