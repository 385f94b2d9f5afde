/*
 * Turns file facts into the strings a detail view shows: size, time, attributes and, for clip
 * files, the time codes, tape and comment. For a clip the name is tested first, then the path is
 * taken from the namespace object, the property set is loaded from the compound file at that path,
 * and its values are formatted. Each step that fails ends the work with the texts still blank.
 * Frame counts become time codes at one rate, read from the registry once per process.
 */
#include "views/detail_texts.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "win/com.h"
#include "win/nls.h"
#include "win/registry.h"
#include "win/storage.h"
#include "win/timing.h"
#include "win/video_system.h"

namespace binsrv {

namespace {

// Lets unique_ptr give up its one COM reference, so each early return below releases what was
// opened so far, the innermost object first.
struct ComReleaser {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using Com = std::unique_ptr<T, ComReleaser>;

std::string format(const char* pattern, double value) {
  // snprintf cuts a longer result to 63 characters and still ends it with a zero.
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The property set of a clip file, or null. Only the clip property-set class is ever made from
// a file: a file naming any other class is not a clip.
Com<IClipPropertySet> clip_properties(const std::u16string& path) {
  // Storages and streams inside a compound file must be opened with exclusive sharing; other modes
  // are refused.
  constexpr DWORD kMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
  // The file is read only: another program may read it at the same time.
  constexpr DWORD kFileMode = STGM_READ | STGM_SHARE_DENY_WRITE;
  IStorage* root = nullptr;
  if (StgOpenStorage(path.c_str(), nullptr, kFileMode, nullptr, 0, &root) != S_OK || root == nullptr) return nullptr;
  const Com<IStorage> file(root);
  IStorage* ui = nullptr;
  if (file->OpenStorage(u"NorvUI", nullptr, kMode, nullptr, 0, &ui) != S_OK || ui == nullptr) return nullptr;
  const Com<IStorage> folder(ui);
  IStream* raw = nullptr;
  if (folder->OpenStream(u"Properties", nullptr, kMode, 0, &raw) != S_OK || raw == nullptr) return nullptr;
  const Com<IStream> stream(raw);
  CLSID named{};
  if (ReadClassStm(stream.get(), &named) != S_OK || named != CLSID_ClipPropertySet) return nullptr;
  // ReadClassStm has moved past the class id, but OleLoadFromStream reads it again itself, so the
  // stream must go back to its start.
  LARGE_INTEGER start{};
  if (stream->Seek(start, STREAM_SEEK_SET, nullptr) != S_OK) return nullptr;
  IClipPropertySet* set = nullptr;
  if (OleLoadFromStream(stream.get(), IID_IClipPropertySet, reinterpret_cast<void**>(&set)) != S_OK) return nullptr;
  return Com<IClipPropertySet>(set);
}

std::u16string clip_path(INamespaceFolder* child) {
  if (child == nullptr) return {};
  INamespaceStorage* storage = nullptr;
  if (child->QueryInterface(IID_INamespaceStorage, reinterpret_cast<void**>(&storage)) != S_OK || storage == nullptr)
    return {};
  char path[MAX_PATH + 1] = {};
  // The store path is asked for only when the first call fails. If both fail, the path is emptied,
  // because a failed call may have left something in it.
  if (storage->GetPath(path) != S_OK && storage->GetStorePath(path) != S_OK) path[0] = '\0';
  storage->Release();
  path[MAX_PATH] = '\0';
  std::u16string wide(MAX_PATH + 1, u'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), int(wide.size()));
  // With -1 as the input length the count includes the terminating zero, hence the 1 taken off. A
  // failed conversion returns 0 and gives an empty path, which clip_texts takes as no clip.
  wide.resize(length > 0 ? std::size_t(length - 1) : 0);
  return wide;
}

}  // namespace

std::string size_text(ULONGLONG size) {
  const auto value = static_cast<LONGLONG>(size);
  if (value < 1024) {
    char text[32];
    std::snprintf(text, sizeof text, "%d Bytes", static_cast<int>(static_cast<std::int32_t>(size & 0xFFFFFFFF)));
    return text;
  }
  // Each unit starts at its exact power of 1024: 1536 gives "1.5 KB" and 1048576 gives "1.0 MB".
  // Rounding comes after the choice, so 1048575 shows as "1024.0 KB". GB is the largest unit, so
  // larger sizes just get longer numbers.
  if (value < 1048576) return format("%.1f KB", double(value) / 1024.0);
  if (value < 1073741824) return format("%.1f MB", double(value) / 1048576.0);
  return format("%.1f GB", double(value) / 1073741824.0);
}

std::string time_text(const FILETIME& written) {
  FILETIME local{};
  SYSTEMTIME time{};
  if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &time)) return "N/A";
  // The buffers start zeroed, so a format call that fails, for instance for lack of room, leaves
  // its part empty.
  char date[16] = {}, clock[16] = {};
  GetDateFormatA(LOCALE_SYSTEM_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_SYSTEM_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock);
  return std::string(date) + " " + clock;
}

std::string attribute_text(DWORD flags) {
  // The order is fixed, so a file that is read-only and hidden gives "RH", and one without these
  // flags an empty string.
  std::string letters;
  if ((flags & BIN_FLAG_READ_ONLY) != 0) letters += 'R';
  if ((flags & BIN_FLAG_ARCHIVE) != 0) letters += 'A';
  if ((flags & BIN_FLAG_HIDDEN) != 0) letters += 'H';
  return letters;
}

LONG clip_frame_rate() {
  // The lambda runs at the first call only, so a later change in the registry has no effect until
  // the process starts again.
  static const LONG rate = [] {
    HKEY key = nullptr;
    DWORD value = 1, size = sizeof value, type = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Marvane\\System\\0", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      if (RegQueryValueExA(key, "Format", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
          size != sizeof value)
        value = 1;
      RegCloseKey(key);
    }
    return value == 1 ? 30L : 25L;
  }();
  return rate;
}

std::string time_code(LONG frames) {
  const LONG rate = clip_frame_rate();
  // At 30 frames a second, 108125 frames are 3604 seconds and 5 frames, shown as "1:00:04:05"; at
  // 25 the same count is "1:12:05:00".
  const LONG seconds = frames / rate;
  char text[48];
  std::snprintf(text, sizeof text, "%d:%02d:%02d:%02d", int(seconds / 60 / 60), int((seconds / 60) % 60),
                int(seconds % 60), int(frames % rate));
  return text;
}

ClipTexts clip_texts(const char* name, INamespaceFolder* child) {
  ClipTexts texts;
  const std::size_t length = name != nullptr ? std::strlen(name) : 0;
  // Tested before the file is opened, since opening is costly. "a.lcp" has the shortest length
  // accepted, and the comparison is case-sensitive.
  if (length < 5 || std::strcmp(name + length - 3, "lcp") != 0) return texts;
  const std::u16string path = clip_path(child);
  if (path.empty()) return texts;
  const Com<IClipPropertySet> set = clip_properties(path);
  if (set == nullptr) return texts;
  char display[256] = {};
  const bool named = set->GetString("NLRClipDisplayName", display, sizeof display) == S_OK;
  display[sizeof display - 1] = '\0';
  LONG offset = 0, clipLength = 0, sourceIn = 0;
  // The offset is read only if there is a display name; otherwise it stays 0.
  if (named && set->GetLong("NLRClipSrcIn", &offset) != S_OK) offset = 0;
  const bool hasLength = set->GetLong("Length", &clipLength) == S_OK;
  const bool hasIn = set->GetLong("SourceIn", &sourceIn) == S_OK;
  if (!hasLength) clipLength = 0;
  if (!hasIn) sourceIn = 0;
  if (hasLength) texts.length = time_code(clipLength);
  if (hasIn) texts.sourceIn = time_code(sourceIn + offset);
  // With SourceIn 100, offset 50 and Length 300 at 30 frames a second, the length is 0:00:10:00,
  // the in point 0:00:05:00 and the out point 0:00:15:00. A missing value counts as 0 here.
  texts.sourceOut = time_code(sourceIn + clipLength + offset);
  char tape[256] = {};
  if (set->GetString("SourceTape", tape, sizeof tape) == S_OK) {
    tape[sizeof tape - 1] = '\0';
    texts.tape = tape;
  }
  if (named) {
    const char* colon = std::strrchr(display, ':');
    // The comment is what follows the last colon, so "a:b:c" gives "c"; without a colon it is the
    // whole display name.
    texts.comment = colon != nullptr ? colon + 1 : display;
  }
  return texts;
}

}  // namespace binsrv
