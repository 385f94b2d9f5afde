// mmio: RIFF files read and written chunk by chunk over the layer's files.
#include <array>
#include <cstring>

#include "mm/wave_device.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"

namespace norv::mm {
namespace {

// mmioOpenA passes these through wErrorRet, since its return value holds only the handle or null.
inline constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
inline constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;

// Owns the file handle. Each call holds a shared pointer from the table while it works, so a close
// on another thread does not shut the file under it.
struct MmioFile {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~MmioFile() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

DeviceTable<MmioFile>& files() {
  static DeviceTable<MmioFile> table;
  return table;
}

LONG position(HANDLE file) { return LONG(SetFilePointer(file, 0, nullptr, FILE_CURRENT)); }
bool seek(HANDLE file, LONG offset) { return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }

// ReadFile succeeds with fewer bytes at the end of the file, so the count is compared too; a
// cut-off header counts as a failure.
bool read_exact(HANDLE file, void* buffer, DWORD bytes) {
  DWORD read = 0;
  return ReadFile(file, buffer, bytes, &read, nullptr) && read == bytes;
}
bool write_exact(HANDLE file, const void* buffer, DWORD bytes) {
  DWORD written = 0;
  return WriteFile(file, buffer, bytes, &written, nullptr) && written == bytes;
}

bool is_container(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

// Reads the chunk header at the current position.
bool read_chunk(HANDLE file, MMCKINFO& chunk) {
  std::array<DWORD, 2> header{};
  LONG at = position(file);
  if (!read_exact(file, header.data(), 8)) return false;
  chunk.ckid = header[0];
  chunk.cksize = header[1];
  chunk.fccType = 0;
  // The data starts right after id and length even for RIFF and LIST, whose type is then the first
  // 4 bytes of the data. A RIFF header at 0 gives offset 8 and leaves the file at 12, where the
  // first inner chunk begins.
  chunk.dwDataOffset = DWORD(at + 8);
  chunk.dwFlags = 0;
  if (is_container(chunk.ckid) && !read_exact(file, &chunk.fccType, 4)) return false;
  return true;
}

}  // namespace
}  // namespace norv::mm

using norv::mm::files;
using norv::mm::MmioFile;

// Returns a handle, or null with the reason in info if the caller gave one.
HMMIO mmioOpenA(LPSTR name, LPMMIOINFO info, DWORD flags) {
  auto fail = [&](MMRESULT error) -> HMMIO {
    if (info) info->wErrorRet = error;
    return nullptr;
  };
  if (!name) return fail(MMSYSERR_INVALPARAM);
  DWORD access = (flags & MMIO_READWRITE) ? GENERIC_READ | GENERIC_WRITE
                 : (flags & MMIO_WRITE)   ? GENERIC_WRITE
                                          : GENERIC_READ;
  DWORD share = (flags & MMIO_DENYWRITE) ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  // CREATE_ALWAYS empties a file that already exists.
  DWORD disposition = (flags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
  auto file = std::make_shared<MmioFile>();
  file->file = CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file->file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return fail(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? norv::mm::MMIOERR_FILENOTFOUND
                                                                                : norv::mm::MMIOERR_CANNOTOPEN);
  }
  if (info) info->wErrorRet = MMSYSERR_NOERROR;
  return static_cast<HMMIO>(files().add(std::move(file)));
}

MMRESULT mmioClose(HMMIO handle, UINT) {
  if (!files().find(handle)) return MMSYSERR_INVALHANDLE;
  files().remove(handle);
  return MMSYSERR_NOERROR;
}

// Returns the bytes read, which may be fewer than asked and are 0 at the end of the file; -1 means
// an error.
LONG mmioRead(HMMIO handle, char* buffer, LONG bytes) {
  auto file = files().find(handle);
  if (!file || !buffer || bytes < 0) return -1;
  DWORD read = 0;
  if (!ReadFile(file->file, buffer, DWORD(bytes), &read, nullptr)) return -1;
  return LONG(read);
}

LONG mmioWrite(HMMIO handle, const char* buffer, LONG bytes) {
  auto file = files().find(handle);
  if (!file || !buffer || bytes < 0) return -1;
  DWORD written = 0;
  if (!WriteFile(file->file, buffer, DWORD(bytes), &written, nullptr)) return -1;
  return LONG(written);
}

LONG mmioSeek(HMMIO handle, LONG offset, int origin) {
  auto file = files().find(handle);
  if (!file) return -1;
  // Origins 0, 1 and 2 count from the start, the current position and the end; 0xFFFFFFFF marks
  // any other value, refused below.
  DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : origin == 2 ? FILE_END : 0xFFFFFFFF;
  if (method == 0xFFFFFFFF) return -1;
  DWORD at = SetFilePointer(file->file, offset, nullptr, method);
  return at == INVALID_SET_FILE_POINTER ? -1 : LONG(at);
}

// Walks chunk headers from the current position, stepping over whole chunks without looking inside
// containers. On a match the file stands after the header (and after a container's type); on
// failure the caller's chunk is unchanged, though the file position may have moved.
MMRESULT mmioDescend(HMMIO handle, LPMMCKINFO chunk, const MMCKINFO* parent, UINT flags) {
  auto file = files().find(handle);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  // The search ends at the parent's end (its data, padded), or at the end of the file.
  std::uint64_t end = parent ? std::uint64_t(parent->dwDataOffset) + parent->cksize : UINT64_MAX;
  FOURCC wanted_id = chunk->ckid;
  FOURCC wanted_type = chunk->fccType;
  if (flags & MMIO_FINDRIFF) wanted_id = FOURCC_RIFF;
  if (flags & MMIO_FINDLIST) wanted_id = FOURCC_LIST;
  bool by_type = (flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
  bool searching = by_type || (flags & MMIO_FINDCHUNK);
  for (;;) {
    LONG at = norv::mm::position(file->file);
    // A header needs 8 bytes: with the parent's end at 100, the last place one can start is 92.
    if (std::uint64_t(at) + 8 > end) return MMIOERR_CHUNKNOTFOUND;
    MMCKINFO found{};
    // Running out of file ends a search as "not found"; with no search flag, the caller wanted the
    // very next chunk, so it is a read error.
    if (!norv::mm::read_chunk(file->file, found)) return searching ? MMIOERR_CHUNKNOTFOUND : MMIOERR_CANNOTREAD;
    if (!searching || (found.ckid == wanted_id && (!by_type || found.fccType == wanted_type))) {
      *chunk = found;
      return MMSYSERR_NOERROR;
    }
    // Chunks start at even distances, so odd data is followed by a pad byte: offset 20 and length
    // 5 lead to 26. The 64-bit sum cannot wrap, and the next line refuses what a LONG cannot hold.
    std::uint64_t next = std::uint64_t(found.dwDataOffset) + found.cksize + (found.cksize & 1);
    if (next > 0x7FFFFFFF || !norv::mm::seek(file->file, LONG(next))) return MMIOERR_CHUNKNOTFOUND;
  }
}

// Leaves the file just past the chunk and its pad byte. Inner chunks must be ascended before their
// container, as the container's length is taken from the position reached.
MMRESULT mmioAscend(HMMIO handle, LPMMCKINFO chunk, UINT) {
  auto file = files().find(handle);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  if (chunk->dwFlags & MMIO_DIRTY) {
    // A chunk being written takes the length of what was written into it.
    LONG at = norv::mm::position(file->file);
    // The current position is taken as the end of the data, so the caller must stand there. With
    // data from 20 and the file at 25 the length is 5; it is written at 16, the length field, and
    // the file returns to 25.
    DWORD size = DWORD(at) - chunk->dwDataOffset;
    if (size != chunk->cksize) {
      chunk->cksize = size;
      if (!norv::mm::seek(file->file, LONG(chunk->dwDataOffset - 4)) ||
          !norv::mm::write_exact(file->file, &size, 4) || !norv::mm::seek(file->file, at))
        return MMIOERR_CANNOTWRITE;
    }
    // The pad byte is written but not counted in the length.
    if (size & 1) {
      char pad = 0;
      if (!norv::mm::write_exact(file->file, &pad, 1)) return MMIOERR_CANNOTWRITE;
    }
    // Cleared so that a second ascend does not measure the chunk again from a later position.
    chunk->dwFlags &= ~MMIO_DIRTY;
  }
  std::uint64_t next = std::uint64_t(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
  if (next > 0x7FFFFFFF || !norv::mm::seek(file->file, LONG(next))) return MMIOERR_CANNOTSEEK;
  return MMSYSERR_NOERROR;
}

// Writes a header with the caller's length as a first guess; mmioAscend corrects it if the data
// turns out different.
MMRESULT mmioCreateChunk(HMMIO handle, LPMMCKINFO chunk, UINT flags) {
  auto file = files().find(handle);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (!chunk) return MMSYSERR_INVALPARAM;
  if (flags & MMIO_CREATERIFF) chunk->ckid = FOURCC_RIFF;
  if (flags & MMIO_CREATELIST) chunk->ckid = FOURCC_LIST;
  LONG at = norv::mm::position(file->file);
  std::array<DWORD, 3> header{chunk->ckid, chunk->cksize, chunk->fccType};
  // A container's type is written with the header but counts as data, so a RIFF chunk with nothing
  // in it ends with length 4.
  DWORD bytes = norv::mm::is_container(chunk->ckid) ? 12 : 8;
  if (!norv::mm::write_exact(file->file, header.data(), bytes)) return MMIOERR_CANNOTWRITE;
  chunk->dwDataOffset = DWORD(at + 8);
  chunk->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}
