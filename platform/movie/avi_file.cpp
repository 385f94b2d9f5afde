// The AVIFile calls: opening, creating and releasing AVI files and their streams, stream
// information, formats, and reading and appending samples.
#include <algorithm>
#include <cstring>

#include "movie/avi_objects.h"
#include "norv/temporary_file.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"

using norv::platform::movie::AviChunk;
using norv::platform::movie::AviStream;

namespace {

// Holds an open movie as a container of streams and chunks, and lets callers read it and append to
// it through counted handles. Opening reads the container from disk; new streams, formats and
// samples change only the container in memory and set the changed flag. The movie reaches the disk
// when the last reference goes: release_file deletes the file object, its destructor calls commit,
// and commit writes a new file and swaps it in. A stream reference counts as a file reference too,
// so a stream handle keeps its file alive. AVIFile and AVIStream calls lock the file before they
// touch the container.
std::atomic<int> g_initCount{0};

// Shared by AVIFileRelease and AVIStreamRelease. The count is taken before the delete, since the
// object is gone afterwards.
ULONG release_file(IAVIFile* file) {
  const ULONG left = --file->references;
  if (left == 0) delete file;
  return left;
}

}  // namespace

namespace norv::platform::movie {

// Writes the changed movie beside the old one and puts it in its place.
HRESULT commit(IAVIFile& file) {
  if (!file.writable || !file.changed) return AVIERR_OK;
  // Cleared before the work starts, so a second call does nothing until another edit sets the flag
  // again.
  file.changed = false;
  char full[MAX_PATH];
  char* namePart = nullptr;
  const DWORD length = GetFullPathNameA(file.name.c_str(), MAX_PATH, full, &namePart);
  // A length of MAX_PATH or more means the buffer was too small and holds no usable path; a null
  // namePart means the path ends in a directory, with no file name to replace.
  if (length == 0 || length >= MAX_PATH || namePart == nullptr) return AVIERR_FILEWRITE;
  norv::TemporaryFile temporary(full, "avi");
  if (temporary.name().empty()) return AVIERR_FILEWRITE;
  HANDLE out =
      CreateFileA(temporary.name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return AVIERR_FILEWRITE;
  HRESULT written = write_avi(file.container, file.source.get(), out);
  // Closing can still report a failed write, so it counts as one, but an earlier error is kept.
  if (CloseHandle(out) == 0 && written == AVIERR_OK) written = AVIERR_FILEWRITE;
  if (written != AVIERR_OK) return written;
  // The old file is closed before the new one takes its name; either one is open again after.
  if (file.file != nullptr) CloseHandle(file.file);
  file.file = nullptr;
  // The source reads through the handle just closed, so it has to go with it.
  file.source.reset();
  if (FAILED(temporary.replace(full))) written = AVIERR_FILEWRITE;
  // Reopened even when the replacement failed, so that chunks still on disk stay readable.
  file.file = CreateFileA(full, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file.file == INVALID_HANDLE_VALUE) file.file = nullptr;
  if (file.file != nullptr) {
    file.source = std::make_unique<FileSource>(file.file);
    if (written == AVIERR_OK) {
      // Offsets in the old container belong to the old file. Reading the new file again gives
      // offsets that match it and lets go of the chunk data held in memory. After a failed write
      // the old container stays.
      if (auto reread = read_avi(*file.source)) file.container = std::move(*reread);
    }
  }
  return written;
}

}  // namespace norv::platform::movie

IAVIFile::~IAVIFile() {
  // Must run before the handle is closed, because write_avi copies the chunks that are not in
  // memory from the old file.
  norv::platform::movie::commit(*this);
  if (file != nullptr) CloseHandle(file);
}

// Makes the stream object on first use and hands out the same one after that. The file owns it, so
// it dies with the file, whatever its own count says. `number` must be below the container's
// stream count; the callers here hold the lock.
IAVIStream* IAVIFile::stream_object(std::size_t number) {
  if (streams.size() < container.streams.size()) streams.resize(container.streams.size());
  if (!streams[number]) {
    streams[number] = std::make_unique<IAVIStream>();
    streams[number]->file = this;
    streams[number]->number = number;
  }
  return streams[number].get();
}

namespace norv::platform::movie {

// Reads from the beginning of the chunk. `out` may be shorter than the chunk, which gives its
// first bytes, but not longer. A chunk that is not in memory fails when the file has no source, as
// after OF_CREATE.
bool read_chunk(IAVIFile& file, std::size_t index, std::span<std::uint8_t> out) {
  const AviChunk& chunk = file.container.chunks[index];
  if (out.size() > chunk.size) return false;
  if (chunk.inMemory) {
    std::memcpy(out.data(), chunk.data.data(), out.size());
    return true;
  }
  return file.source && file.source->read(chunk.offset, out);
}

}  // namespace norv::platform::movie

void AVIFileInit() { ++g_initCount; }

void AVIFileExit() {
  // An exit without a matching init leaves the count at zero instead of taking it negative.
  if (g_initCount > 0) --g_initCount;
}

HRESULT AVIFileOpenA(PAVIFILE* result, LPCSTR name, UINT mode, CLSID* handler) {
  if (result == nullptr) return AVIERR_BADPARAM;
  *result = nullptr;
  // Custom handlers are refused; only the reader and writer of this layer are used.
  if (name == nullptr || handler != nullptr) return AVIERR_BADPARAM;
  auto file = std::make_unique<IAVIFile>();
  file->name = name;
  // OF_READ is zero and cannot be tested for, so a file is read-only when none of these bits is
  // set.
  file->writable = (mode & (OF_WRITE | OF_READWRITE | OF_CREATE)) != 0;
  if ((mode & OF_CREATE) != 0) {
    // The file is made (or emptied) at once, as a sign that it can be written.
    HANDLE created = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return AVIERR_FILEOPEN;
    // The handle is not kept: commit later writes a separate file and puts it under this name.
    CloseHandle(created);
    // Makes the last release write a movie even if no stream was ever added. It is set only after
    // the creation worked, so the early return above destroys the object without a commit.
    file->changed = true;
    *result = file.release();
    return AVIERR_OK;
  }
  // Opened for reading even in a writable mode, since edits gather in memory and commit writes
  // them to another file.
  file->file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file->file == INVALID_HANDLE_VALUE) {
    // The destructor closes any handle that is not null, so the invalid value must not stay here.
    file->file = nullptr;
    return AVIERR_FILEOPEN;
  }
  file->source = std::make_unique<norv::platform::movie::FileSource>(file->file);
  auto container = norv::platform::movie::read_avi(*file->source);
  if (!container) return AVIERR_BADFORMAT;
  file->container = std::move(*container);
  *result = file.release();
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) { return file != nullptr ? ++file->references : 0; }

ULONG AVIFileRelease(PAVIFILE file) { return file != nullptr ? release_file(file) : 0; }

HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size) {
  if (file == nullptr || info == nullptr || size < 0) return AVIERR_BADPARAM;
  std::lock_guard guard(file->lock);
  AVIFILEINFOA whole{};
  whole.dwStreams = static_cast<DWORD>(file->container.streams.size());
  whole.dwCaps = 1 | 2;  // can read, can write
  // The first video stream gives the movie's timing and frame size. Without one these fields stay
  // zero.
  for (const AviStream& stream : file->container.streams) {
    if (stream.info.fccType != streamtypeVIDEO) continue;
    whole.dwScale = stream.info.dwScale;
    whole.dwRate = stream.info.dwRate;
    whole.dwLength = stream.info.dwLength;
    whole.dwWidth = static_cast<DWORD>(stream.info.rcFrame.right - stream.info.rcFrame.left);
    whole.dwHeight = static_cast<DWORD>(stream.info.rcFrame.bottom - stream.info.rcFrame.top);
    break;
  }
  // One byte less than the field, so the zero from the initialisation above still ends the string.
  std::strncpy(whole.szFileType, "AVI", sizeof whole.szFileType - 1);
  // A caller with a smaller structure gets just the leading fields, and bytes beyond the structure
  // are left alone.
  std::memcpy(info, &whole, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof whole));
  return AVIERR_OK;
}

// Type 0 matches every stream, and `index` counts matching streams only. With streams video,
// audio, audio, asking for audio 1 skips stream 0, passes stream 1 as match 0 and returns stream
// 2.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index) {
  if (stream == nullptr) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (file == nullptr || index < 0) return AVIERR_BADPARAM;
  std::lock_guard guard(file->lock);
  LONG seen = 0;
  for (std::size_t i = 0; i < file->container.streams.size(); ++i) {
    if (type != 0 && file->container.streams[i].info.fccType != type) continue;
    if (seen++ != index) continue;
    *stream = file->stream_object(i);
    AVIStreamAddRef(*stream);
    return AVIERR_OK;
  }
  return AVIERR_NODATA;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info) {
  if (stream == nullptr) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (file == nullptr || info == nullptr) return AVIERR_BADPARAM;
  std::lock_guard guard(file->lock);
  if (!file->writable) return AVIERR_READONLY;
  if (file->container.streams.size() >= 100) return AVIERR_UNSUPPORTED;  // chunk ids hold two digits
  AviStream created;
  created.info = *info;
  // The length given by the caller is dropped, because AVIStreamWrite uses dwLength as the
  // position of the next sample and counts it up from zero.
  created.info.dwLength = 0;
  file->container.streams.push_back(std::move(created));
  file->changed = true;
  *stream = file->stream_object(file->container.streams.size() - 1);
  AVIStreamAddRef(*stream);
  return AVIERR_OK;
}

ULONG AVIStreamAddRef(PAVISTREAM stream) {
  if (stream == nullptr) return 0;
  AVIFileAddRef(stream->file);
  return ++stream->references;
}

ULONG AVIStreamRelease(PAVISTREAM stream) {
  if (stream == nullptr) return 0;
  // Kept in a local because release_file may delete the file and this stream with it. No lock is
  // taken here for the same reason: the lock would be destroyed while held.
  const ULONG left = --stream->references;
  release_file(stream->file);
  return left;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
  if (stream == nullptr || info == nullptr || size < 0) return AVIERR_BADPARAM;
  std::lock_guard guard(stream->file->lock);
  std::memcpy(info, &stream->model().info, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof *info));
  return AVIERR_OK;
}

// `size` carries the buffer's size in and the full format size out. A null buffer asks for the
// size alone; a short one receives the first bytes, and the returned size shows that more exist.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, LPVOID format, LONG* size) {
  if (stream == nullptr || size == nullptr) return AVIERR_BADPARAM;
  std::lock_guard guard(stream->file->lock);
  const std::vector<std::uint8_t>& stored = stream->model().format;
  if (format != nullptr && *size > 0) {
    std::memcpy(format, stored.data(), std::min<std::size_t>(static_cast<std::size_t>(*size), stored.size()));
  }
  *size = static_cast<LONG>(stored.size());
  return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG, LPVOID format, LONG size) {
  if (stream == nullptr || format == nullptr || size <= 0) return AVIERR_BADPARAM;
  std::lock_guard guard(stream->file->lock);
  if (!stream->file->writable) return AVIERR_READONLY;
  AviStream& model = stream->model();
  const auto* bytes = static_cast<const std::uint8_t*>(format);
  std::vector<std::uint8_t> wanted(bytes, bytes + size);
  // The stored samples depend on the format, so once there are any, only the identical format is
  // accepted, as a call without effect.
  if (!model.samples.empty()) return wanted == model.format ? AVIERR_OK : AVIERR_UNSUPPORTED;
  model.format = std::move(wanted);
  if (model.info.fccType == streamtypeVIDEO && model.format.size() >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER header{};
    std::memcpy(&header, model.format.data(), sizeof header);
    // A negative height marks top-down rows; the frame rectangle takes the positive value, so -240
    // gives a bottom of 240.
    model.info.rcFrame = RECT{0, 0, header.biWidth, header.biHeight < 0 ? -header.biHeight : header.biHeight};
  }
  stream->file->changed = true;
  return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream) {
  if (stream == nullptr) return -1;
  std::lock_guard guard(stream->file->lock);
  return static_cast<LONG>(stream->model().info.dwStart);
}

LONG AVIStreamLength(PAVISTREAM stream) {
  if (stream == nullptr) return -1;
  std::lock_guard guard(stream->file->lock);
  return static_cast<LONG>(stream->model().info.dwLength);
}

// Reads one whole chunk for streams without a fixed sample size, or a run of samples across chunks
// for the others. A null buffer reads no data and only reports the counts. Both counts are zeroed
// first, so they hold a value on early errors too.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead) {
  if (bytes != nullptr) *bytes = 0;
  if (samplesRead != nullptr) *samplesRead = 0;
  if (stream == nullptr || start < 0 || bufferSize < 0) return AVIERR_BADPARAM;
  std::lock_guard guard(stream->file->lock);
  AviStream& model = stream->model();
  // Positions count from the stream's start, as frame positions do.
  if (static_cast<std::uint64_t>(start) < model.info.dwStart) return AVIERR_NODATA;
  const std::uint64_t position = static_cast<std::uint64_t>(start) - model.info.dwStart;
  if (position >= model.info.dwLength) return AVIERR_NODATA;
  // The chunk holding the first sample wanted.
  const auto after = std::upper_bound(model.firstSample.begin(), model.firstSample.end(), position);
  // Steps back from the first chunk that starts after the position. With first samples 0, 100 and
  // 250, position 120 finds 250 and steps back to chunk 1. This needs firstSample in ascending
  // order from 0. Of chunks with equal starts the last is taken, which passes over empty ones.
  std::size_t which = static_cast<std::size_t>(after - model.firstSample.begin()) - 1;
  const DWORD sampleSize = model.info.dwSampleSize;
  if (sampleSize == 0) {
    const AviChunk& chunk = stream->file->container.chunks[model.samples[which]];
    // Set before the size check, so a caller told that its buffer is too small knows how much to
    // allocate.
    if (bytes != nullptr) *bytes = static_cast<LONG>(chunk.size);
    if (samplesRead != nullptr) *samplesRead = 1;
    if (buffer == nullptr) return AVIERR_OK;
    if (static_cast<std::uint64_t>(bufferSize) < chunk.size) return AVIERR_BUFFERTOOSMALL;
    return norv::platform::movie::read_chunk(*stream->file, model.samples[which],
                                             std::span(static_cast<std::uint8_t*>(buffer), chunk.size))
               ? AVIERR_OK
               : AVIERR_FILEREAD;
  }
  // Fixed-size samples: as many as asked (or, for -1, as fit) from as many chunks as needed.
  std::uint64_t wanted = samples < 0 ? model.info.dwLength - position : static_cast<std::uint64_t>(samples);
  wanted = std::min<std::uint64_t>(wanted, model.info.dwLength - position);
  // Only whole samples are delivered: 1000 bytes at 16 bytes a sample give 62 samples, or 992
  // bytes.
  if (buffer != nullptr) wanted = std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(bufferSize) / sampleSize);
  // At least one sample remains at this position, so zero here means that the buffer cannot hold
  // even one.
  if (buffer != nullptr && wanted == 0 && samples != 0) return AVIERR_BUFFERTOOSMALL;
  std::uint64_t done = 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (done < wanted && which < model.samples.size()) {
    const AviChunk& chunk = stream->file->container.chunks[model.samples[which]];
    // Not zero only in the first chunk. For 200 samples from position 120, with chunks starting at
    // 0, 100 and 250, chunk 1 skips 20 and gives 130; then 120 + 130 - 250 is 0, and chunk 2 gives
    // the other 70.
    const std::uint64_t skip = position + done - model.firstSample[which];
    const std::uint64_t inChunk = chunk.size / sampleSize;
    const std::uint64_t take = std::min<std::uint64_t>(inChunk - skip, wanted - done);
    if (out != nullptr) {
      // read_chunk starts at the chunk's first byte, so the whole chunk is read and the wanted
      // part copied out.
      std::vector<std::uint8_t> data(chunk.size);
      if (!norv::platform::movie::read_chunk(*stream->file, model.samples[which], data)) return AVIERR_FILEREAD;
      std::memcpy(out + done * sampleSize, data.data() + skip * sampleSize, take * sampleSize);
    }
    done += take;
    ++which;
  }
  if (bytes != nullptr) *bytes = static_cast<LONG>(done * sampleSize);
  if (samplesRead != nullptr) *samplesRead = static_cast<LONG>(done);
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten) {
  if (samplesWritten != nullptr) *samplesWritten = 0;
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (stream == nullptr || samples < 0 || bufferSize < 0 || (buffer == nullptr && bufferSize > 0)) {
    return AVIERR_BADPARAM;
  }
  std::lock_guard guard(stream->file->lock);
  IAVIFile& file = *stream->file;
  if (!file.writable) return AVIERR_READONLY;
  AviStream& model = stream->model();
  // Samples are only ever appended.
  if (start != -1 && static_cast<DWORD>(start) != model.info.dwLength) return AVIERR_BADPARAM;
  // Without a fixed sample size one call adds one sample, whatever `samples` says. Otherwise the
  // bytes decide, and a partial sample at the end is not counted: 1001 bytes at 4 give 250.
  const std::uint64_t count = model.info.dwSampleSize == 0 ? 1 : static_cast<std::uint64_t>(bufferSize) / model.info.dwSampleSize;
  // Lengths and positions are handed out as LONG, so the total must stay within its positive
  // range.
  if (std::uint64_t{model.info.dwLength} + count > 0x7FFFFFFF) return AVIERR_BADSIZE;
  AviChunk chunk;
  chunk.id = norv::platform::movie::data_chunk_id(static_cast<int>(stream->number), model);
  chunk.flags = flags & AVIIF_KEYFRAME;
  chunk.size = static_cast<std::uint32_t>(bufferSize);
  chunk.inMemory = true;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // Copied, so the caller may reuse its buffer at once.
  chunk.data.assign(bytes, bytes + bufferSize);
  // These two lines record the old length and the old chunk count, which are the new chunk's first
  // sample and index, so they must come before the chunk is added and the length raised.
  model.firstSample.push_back(model.info.dwLength);
  model.samples.push_back(file.container.chunks.size());
  file.container.chunks.push_back(std::move(chunk));
  model.info.dwLength += static_cast<DWORD>(count);
  // Besides asking for a commit, this makes decoded_frame refuse compressed frames.
  file.changed = true;
  if (samplesWritten != nullptr) *samplesWritten = static_cast<LONG>(count);
  if (bytesWritten != nullptr) *bytesWritten = bufferSize;
  return AVIERR_OK;
}
