// The stream form of a sequence: a 6-byte header (version, frame count, header size), the
// name's length with its terminator, the scrambled name, then each frame as its class
// identifier and compact-picture stream. Streams come from panel files: every size is
// checked before use, and the frames must be compact pictures.
#include <array>
#include <cstring>
#include <new>

#include "ctlkit/picture_list.h"
#include "ctlkit/picture_sequence.h"
#include "streams/stream_io.h"

namespace ctlkit {
namespace {


std::uint16_t FromLittleEndian16(const BYTE* bytes) { return std::uint16_t(bytes[0] | bytes[1] << 8); }

}  // namespace

HRESULT PictureSequence::Save(IStream* stream) const {
  if (stream == nullptr) return E_INVALIDARG;
  if (frames_.empty() || frames_.size() > 0xFFFF || !name_) return E_FAIL;
  // A name the scrambler would cut, or one the reader refuses, is not written.
  if (!NameSurvivesScrambling(*name_)) return E_INVALIDARG;
  if (name_->size() + 1 >= std::size_t(kSequenceNameLimit)) return E_FAIL;

  std::string scrambled = *name_;
  FlipHighBits(scrambled.data());
  const std::uint16_t count = std::uint16_t(frames_.size());
  const std::array<BYTE, 6> header{BYTE(kSequenceStreamVersion), 0, BYTE(count), BYTE(count >> 8),
                                   BYTE(kSequenceHeaderSize), 0};
  HRESULT hr = WriteExact(stream, header.data(), ULONG(header.size()));
  if (SUCCEEDED(hr)) hr = WriteExact(stream, LittleEndian32(std::uint32_t(scrambled.size() + 1)).data(), 4);
  if (SUCCEEDED(hr)) hr = WriteExact(stream, scrambled.c_str(), ULONG(scrambled.size() + 1));
  for (std::size_t i = 0; i < frames_.size() && SUCCEEDED(hr); ++i) {
    IPersistStream* persist = nullptr;
    hr = frames_[i]->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
    if (FAILED(hr)) break;
    hr = OleSaveToStream(persist, stream);
    persist->Release();
  }
  return FAILED(hr) ? hr : S_OK;
}

PictureSequence::PictureSequence(IStream* stream, HRESULT* result) {
  HRESULT hr = E_OUTOFMEMORY;
  try {
    hr = stream == nullptr ? E_INVALIDARG : Read(stream);
  } catch (const std::bad_alloc&) {
  }
  if (FAILED(hr)) {
    frames_.clear();
    name_.reset();
  }
  if (result != nullptr) *result = hr;
}

HRESULT PictureSequence::Read(IStream* stream) {
  ULARGE_INTEGER start{};
  HRESULT hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &start);
  if (FAILED(hr)) return hr;
  std::array<BYTE, 6> header{};
  if (hr = ReadAll(stream, header.data(), ULONG(header.size())); FAILED(hr)) return hr;
  if (FromLittleEndian16(&header[0]) > kSequenceStreamVersion) return E_INVALIDARG;
  const std::uint16_t count = FromLittleEndian16(&header[2]);
  // A longer header of a later writer is skipped.
  if (const std::uint16_t size = FromLittleEndian16(&header[4]); size != kSequenceHeaderSize) {
    LARGE_INTEGER to{};
    to.QuadPart = std::int64_t(start.QuadPart) + size;
    if (hr = stream->Seek(to, STREAM_SEEK_SET, nullptr); FAILED(hr)) return hr;
  }

  std::array<BYTE, 4> word{};
  if (hr = ReadAll(stream, word.data(), 4); FAILED(hr)) return hr;
  const std::int32_t length = std::int32_t(FromLittleEndian32(word.data()));
  if (length <= 0 || length >= kSequenceNameLimit) return E_FAIL;
  // The name must lie within the stream before room is made for it.
  ULARGE_INTEGER here{}, end{};
  if (hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &here); FAILED(hr)) return hr;
  if (hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end); FAILED(hr)) return hr;
  LARGE_INTEGER back{};
  back.QuadPart = std::int64_t(here.QuadPart);
  if (hr = stream->Seek(back, STREAM_SEEK_SET, nullptr); FAILED(hr)) return hr;
  if (end.QuadPart < here.QuadPart || end.QuadPart - here.QuadPart < std::uint64_t(length)) return E_FAIL;
  std::string name(std::size_t(length), '\0');
  if (hr = ReadAll(stream, name.data(), ULONG(length)); FAILED(hr)) return hr;
  // The name ends at its terminator, or where a stored byte turns into one.
  name.resize(std::strlen(name.c_str()));
  FlipHighBits(name.data());
  name.resize(std::strlen(name.c_str()));

  // Frames are added as they arrive, so a count the stream does not back costs nothing.
  std::vector<Frame> frames;
  for (std::uint16_t i = 0; i < count; ++i) {
    CLSID clsid{};
    if (hr = ReadClassStm(stream, &clsid); FAILED(hr)) return hr;
    // Only compact pictures are frames: a stream never chooses which class is made.
    if (clsid != CLSID_NorvBitmap) return E_FAIL;
    Frame frame;
    if (hr = NewFrame(&frame); FAILED(hr)) return hr;
    IPersistStream* persist = nullptr;
    if (hr = frame->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)); FAILED(hr)) return hr;
    hr = persist->Load(stream);
    persist->Release();
    if (FAILED(hr)) return hr;
    frames.push_back(std::move(frame));
  }
  frames_ = std::move(frames);
  name_ = std::move(name);
  return S_OK;
}

}  // namespace ctlkit
