// The picture site of the value controls' sequence tests, and their "Sequence" streams.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ctlkit/bitmap.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "ctlkit/picture_list.h"
#include "norv/test_support.h"
#include "streams/stream_io.h"

namespace sequence_test {

// The panel's picture site: knows the sequences of `lengths` (their frames, when given, are
// compact pictures), and logs each call ("length:NAME", "get:NAME:INDEX", "addref:NAME",
// "release:NAME").
class SequenceSite final : public INorvPanelSite {
 public:
  // Each entry of frames carries one reference that the site gives back here, so a test that adds
  // a picture hands its reference over and must not release it again.
  ~SequenceSite() {
    for (INorvBitmap* frame : frames) frame->Release();
  }
  // Unlike the usual COM rule, a successful query takes no reference. ppv must not be null,
  // because it is cleared before the identifier is looked at.
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_INorvPanelSite) return E_NOINTERFACE;
    *ppv = static_cast<INorvPanelSite*>(this);
    return S_OK;
  }
  // The counts are constants: the site is not kept alive by references and is never deleted by
  // Release. It belongs to the test that declares it and must outlive each control that still
  // points to it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetPicture(const char*, IPixvertImage**, INorvBitmap**) override { return E_FAIL; }
  HRESULT AddRefPicture(const char*) override { return E_FAIL; }
  HRESULT ReleasePicture(const char*) override { return E_FAIL; }
  HRESULT ReloadPicture(const char*) override { return S_FALSE; }
  HRESULT GetSequence(const char* name, long index, INorvBitmap** picture) override {
    *picture = nullptr;
    calls.push_back("get:" + std::string(name) + ":" + std::to_string(index));
    // The index is checked against the frames present, not against the stated length. A sequence
    // with length 5 and no frames therefore answers GetSequenceLength but fails for each frame.
    // The failed request is already in the log by then.
    if (!lengths.contains(name) || index < 0 || index >= long(frames.size())) return E_FAIL;
    // The caller gets a reference of its own and has to release it; the site keeps the one it had.
    frames[std::size_t(index)]->AddRef();
    *picture = frames[std::size_t(index)];
    return S_OK;
  }
  HRESULT GetSequenceLength(const char* name, long* count) override {
    calls.push_back("length:" + std::string(name));
    const auto known = lengths.find(name);
    if (known == lengths.end()) return E_FAIL;
    // A caller that only asks whether the sequence exists may pass null; the call is logged and
    // succeeds all the same.
    if (count != nullptr) *count = known->second;
    return S_OK;
  }
  HRESULT AddRefSequence(const char* name) override { return Note("addref:", name); }
  HRESULT ReleaseSequence(const char* name) override { return Note("release:", name); }
  HRESULT ReloadSequence(const char*) override { return E_FAIL; }

  // The calls that count uses, without the frames fetched.
  std::vector<std::string> uses() const {
    std::vector<std::string> counted;
    for (const std::string& call : calls)
      if (call.rfind("get:", 0) != 0) counted.push_back(call);
    return counted;
  }
  // The frame index asked for last; -1 when none was.
  long last_frame_asked() const {
    // Searched from the newest call back. The index is what follows the last colon, so
    // "get:KNOB:3" gives 3, and a name with a colon in it does no harm.
    for (auto call = calls.rbegin(); call != calls.rend(); ++call)
      if (call->rfind("get:", 0) == 0) return std::stol(call->substr(call->rfind(':') + 1));
    return -1;
  }

  std::map<std::string, long> lengths;
  std::vector<INorvBitmap*> frames;
  std::vector<std::string> calls;

 private:
  // Succeeds for unknown names too, so the log shows the calls made and not whether they were
  // balanced.
  HRESULT Note(const char* what, const char* name) {
    calls.push_back(what + std::string(name));
    return S_OK;
  }
};

inline void PutInSite(INorvControl* control, SequenceSite& site) {
  // The attribute carries the pointer as an integer, which loses its type. Casting to IUnknown
  // first fixes which base's address is stored.
  control->SetAttribute(ctlkit::kAttrPanel, reinterpret_cast<LONG_PTR>(static_cast<IUnknown*>(&site)));
}

// A fresh compound file in the test's folder.
inline ctlkit::ComRef<IStorage> Storage(const char* name) {
  // The path is widened one char at a time, which is exact for ASCII paths.
  const std::string path = (norv::test::fresh_dir(name) / "panel.pnl").string();
  const std::u16string wide(path.begin(), path.end());
  ctlkit::ComRef<IStorage> root;
  EXPECT_EQ(StgCreateDocfile(wide.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, root.put()), S_OK);
  return root;
}

// Writes a 32-bit little-endian number and then the bytes as given. The number is not compared
// with the size of the bytes, so a test can state more or less than the stream holds.
inline void WriteSequenceStream(IStorage* storage, std::uint32_t stated, const std::string& bytes) {
  ctlkit::ComRef<IStream> stream;
  ASSERT_EQ(ctlkit::CreateStreamIn(storage, u"Sequence", &stream), S_OK);
  const auto length = ctlkit::LittleEndian32(stated);
  ASSERT_EQ(ctlkit::WriteExact(stream.get(), length.data(), 4), S_OK);
  ASSERT_EQ(ctlkit::WriteExact(stream.get(), bytes.data(), ULONG(bytes.size())), S_OK);
}

// Takes the name by value: the copy is changed in place and returned, and the caller's text stays
// as it was.
inline std::string Scrambled(std::string name) {
  ctlkit::FlipHighBits(name.data());
  return name;
}

}  // namespace sequence_test
