// Finding the translator for a file: by its extension first, then by letting every other
// translator that allows it probe the file.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "pixvert/core/format_base/format_list.h"
#include "pixvert/core/format_base/row_format.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/manager/format_manager.h"
#include "win/com.h"

namespace pixvert {
namespace {

// Longer extensions are cut to this length before the comparison, so an entry's extension of 12 or
// more characters can't be matched by a file search.
constexpr std::size_t kLongestExtension = 11;

bool qualifies(const FormatListEntry& entry, LONG request) {
  // Needed because request 0 would otherwise pass every entry: mode & 0 equals 0.
  if (request < 1 || request > 3) return false;
  // All requested bits must be there: mode 1 fails request 3, since 1 & 3 = 1, while mode 3 passes
  // request 1.
  return (entry.mode & request) == request;
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  // The loop ends with the shorter text, so equality needs both to be at their end: for "tif" and
  // "tiff" this compares NUL with 'f' and gives false.
  return *a == *b;
}

// Turns a failed creation into an empty pointer, so the callers test the pointer and go on with
// the next candidate.
ComPtr<IPixvertFormat4> create_translator(const CLSID& clsid) {
  ComPtr<IPixvertFormat4> format;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4,
                              format.put_void())))
    format.reset();
  return format;
}

}  // namespace

// For "C:\pics.old\scan.tiff" the folders are cut off first, leaving "scan.tiff", and the result
// is "TIFF". "pics.old\scan" gives an empty text, and so does a name that ends in a dot.
std::string extension_of(const char* name) {
  if (name == nullptr) return {};
  std::string_view text(name);
  // Only the file-name part counts: a dot in a folder name is no extension.
  const std::size_t slash = text.find_last_of("\\/");
  if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
  const std::size_t dot = text.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(text.substr(dot + 1, kLongestExtension));
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

// Works in two passes over the list. The first opens the file with translators that list its
// extension, the second with the remaining ones that allow probing. In both, list order decides,
// and the first translator whose Open returns S_OK wins. `*format` then receives the only
// reference to it.
HRESULT FormatManager::FindFormatForFile(const char* name, LONG textLength, char* text,
                                         IPixvertFormat4** format, LONG request) {
  if (format == nullptr) return E_INVALIDARG;
  *format = nullptr;
  // The reason is read again after the first pass, so one left by an earlier call must not survive
  // until then.
  clear_refusal();
  const FormatList& list = FormatList::instance();
  const std::size_t count = list.count();
  // One flag per entry for the second pass. The first pass clears it for a translator that has
  // already refused the file.
  std::vector<bool> mayProbe(count);
  for (std::size_t i = 0; i < count; ++i) mayProbe[i] = list.entry(i).useBruteForce != 0;

  std::string extension;
  // A given name takes precedence: even if it has no extension, `text` is not consulted.
  if (name != nullptr) {
    extension = extension_of(name);
  } else if (text != nullptr) {
    // strnlen stays within textLength, so the buffer needs no final NUL. A length of 0 or less
    // gives an empty extension, and the first pass is skipped.
    const std::size_t limit = textLength > 0 ? static_cast<std::size_t>(textLength) : 0;
    extension.assign(text, strnlen(text, limit));
    if (extension.size() > kLongestExtension) extension.resize(kLongestExtension);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }

  ComPtr<IPixvertFormat4> found;
  if (!extension.empty()) {
    for (std::size_t i = 0; i < count && !found; ++i) {
      const FormatListEntry& entry = list.entry(i);
      mayProbe[i] = entry.useBruteForce != 0;
      // The extensions lie end to end, each with its NUL, and an empty one ends the block. With
      // "JPG", "JPEG" the pointer moves on by 4, then by 5, and stops at the empty text.
      for (const char* ext = entry.first_extension(); *ext != '\0'; ext += std::strlen(ext) + 1) {
        // An exact comparison: the wanted extension has been upper-cased, so the list's extensions
        // must be upper case to match.
        if (extension != ext || !qualifies(entry, request)) continue;
        ComPtr<IPixvertFormat4> candidate = create_translator(entry.clsid);
        if (!candidate) continue;  // try the entry's next extension
        // Has to precede Open, which is the first call to deal with the file and may need the
        // stream and the frame.
        copy_settings(candidate.get());
        // Only S_OK accepts. S_FALSE is a success code for SUCCEEDED but counts as a refusal here.
        if (candidate->Open(name) == S_OK) {
          found = candidate;
        } else {
          mayProbe[i] = false;  // refused once: not probed again
        }
        // The entry has had its one Open in this pass, so its further extensions are not looked
        // at. The outer loop goes on only if nothing was found.
        break;
      }
    }
  }
  // Why the translators named by the extension refused the file says most; the probes of the
  // others only say that it is not theirs.
  const std::string extensionRefusal = last_refusal();
  if (!found && bruteForce_ != 0) {
    for (std::size_t i = 0; i < count && !found; ++i) {
      // The mode is checked again, as the flags tell only about probing and not about what the
      // caller requested.
      if (!mayProbe[i] || !qualifies(list.entry(i), request)) continue;
      ComPtr<IPixvertFormat4> candidate = create_translator(list.entry(i).clsid);
      if (!candidate) continue;
      copy_settings(candidate.get());
      if (candidate->Open(name) == S_OK) found = candidate;
    }
  }
  if (!found) {
    // Replaces whatever reason the probes left behind. The general text is used when the first
    // pass gave no reason, for example because no entry lists the extension.
    set_refusal(!extensionRefusal.empty() ? extensionRefusal.c_str() : "no translator recognises this file");
    return E_FAIL;
  }
  // A refusal by an earlier candidate no longer matters once another one has accepted, so
  // GetErrorText shouldn't report it.
  clear_refusal();
  // `text` may be the buffer the extension was read from; it is written only now, when the search
  // no longer needs it.
  if (text != nullptr && textLength != 0) found->GetExtensionText(textLength, text);
  *format = found.detach();
  return S_OK;
}

// The search's own reference is dropped on return; the caller's comes from QueryInterface, whose
// failure code is returned if the translator lacks `iid`.
HRESULT FormatManager::find_as(const char* name, LONG textLength, char* text, LONG request,
                               REFIID iid, void** format) {
  if (format == nullptr) return E_INVALIDARG;
  *format = nullptr;
  ComPtr<IPixvertFormat4> found;
  const HRESULT hr = FindFormatForFile(name, textLength, text, found.put(), request);
  if (FAILED(hr)) return hr;
  return found->QueryInterface(iid, format);
}

HRESULT FormatManager::OpenFile(const char* name, LONG textLength, char* text, IPixvertFormat** format) {
  return find_as(name, textLength, text, 3, IID_IPixvertFormat, reinterpret_cast<void**>(format));
}
HRESULT FormatManager::OpenFile2(const char* name, LONG textLength, char* text, IPixvertFormat2** format) {
  return find_as(name, textLength, text, 3, IID_IPixvertFormat2, reinterpret_cast<void**>(format));
}
HRESULT FormatManager::OpenFile3(const char* name, LONG textLength, char* text, IPixvertFormat3** format) {
  return find_as(name, textLength, text, 3, IID_IPixvertFormat3, reinterpret_cast<void**>(format));
}

HRESULT FormatManager::format_for_ext(const char* extension, REFIID iid, void** format) {
  if (extension == nullptr || format == nullptr) return E_INVALIDARG;
  *format = nullptr;
  const FormatList& list = FormatList::instance();
  for (std::size_t i = 0; i < list.count(); ++i) {
    const FormatListEntry& entry = list.entry(i);
    // An entry without extensions ends the search, so entries behind it are not reached.
    // format_for_key follows the same rule.
    if (!entry.has_extensions()) return E_FAIL;
    // Only the first extension counts: an entry with "JPG" and "JPEG" is found by "jpg" but not by
    // "jpeg". FindFormatForFile, by contrast, goes through all of them.
    if (!equal_ignoring_case(entry.first_extension(), extension)) continue;
    ComPtr<IPixvertFormat> created;
    const HRESULT hr = CoCreateInstance(entry.clsid, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IPixvertFormat, created.put_void());
    // A translator that matches but can't be created ends the call with its error; later entries
    // with the same extension are not tried.
    if (FAILED(hr)) return hr;
    created->SetStream(stream_);
    return created->QueryInterface(iid, format);
  }
  return E_FAIL;
}

HRESULT FormatManager::GetFormatForExt(const char* extension, IPixvertFormat** format) {
  return format_for_ext(extension, IID_IPixvertFormat, reinterpret_cast<void**>(format));
}
HRESULT FormatManager::GetFormatForExt2(const char* extension, IPixvertFormat2** format) {
  return format_for_ext(extension, IID_IPixvertFormat2, reinterpret_cast<void**>(format));
}

HRESULT FormatManager::format_for_key(DWORD key, REFIID iid, bool copySettings, void** format) {
  if (format == nullptr) return E_INVALIDARG;
  *format = nullptr;
  const FormatList& list = FormatList::instance();
  for (std::size_t i = 0; i < list.count(); ++i) {
    const FormatListEntry& entry = list.entry(i);
    if (!entry.has_extensions()) return E_FAIL;
    if (static_cast<DWORD>(entry.formatKey) != key) continue;
    ComPtr<IPixvertFormat4> created;
    const HRESULT hr = CoCreateInstance(entry.clsid, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IPixvertFormat4, created.put_void());
    if (FAILED(hr)) return hr;
    // Version 4 callers get a translator set up like one from a file search. For the older
    // interface just the stream is set, and the rest stays at the translator's own values.
    if (copySettings) {
      copy_settings(created.get());
    } else {
      created->SetStream(stream_);
    }
    return created->QueryInterface(iid, format);
  }
  return E_FAIL;
}

HRESULT FormatManager::GetFormatForKey(DWORD key, IPixvertFormat3** format) {
  return format_for_key(key, IID_IPixvertFormat3, false, reinterpret_cast<void**>(format));
}
HRESULT FormatManager::GetFormatForKey4(DWORD key, IPixvertFormat4** format) {
  return format_for_key(key, IID_IPixvertFormat4, true, reinterpret_cast<void**>(format));
}

HRESULT FormatManager::load_through(const char* name, DWORD pixelFormat, IPixvertImage** image,
                                    IFotrixProgress* progress, REFIID iid, void** format) {
  // Cleared before the search, so the caller never finds a stale pointer after a failure.
  if (format != nullptr) *format = nullptr;
  ComPtr<IPixvertFormat4> found;
  HRESULT hr = FindFormatForFile(name, 0, nullptr, found.put(), 3);
  if (FAILED(hr)) return hr;
  // The search has set these already, but before Open. Repeating it makes the load start from the
  // manager's settings even if Open changed some of them.
  copy_settings(found.get());
  hr = found->Load(name, pixelFormat, image, progress);
  // The result is not checked: the image is loaded, so a missing interface leaves `*format` null
  // without turning the success into a failure.
  if (SUCCEEDED(hr) && format != nullptr) found->QueryInterface(iid, format);
  return hr;
}

// Searches and sets up like load_through, but the pixels go to `sink` and no image is made.
HRESULT FormatManager::LoadFileRows(const char* name, DWORD pixelFormat, IPixvertRowSink* sink) {
  if (name == nullptr || sink == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertFormat4> found;
  HRESULT hr = FindFormatForFile(name, 0, nullptr, found.put(), 3);
  if (FAILED(hr)) return hr;
  copy_settings(found.get());
  ComPtr<IPixvertFormatRows> rows;
  // The find succeeded and cleared the reason, so one is set here. The separate code lets a caller
  // tell this case from a failed decode and turn to LoadFile; nothing falls back by itself.
  if (FAILED(found->QueryInterface(IID_IPixvertFormatRows, rows.put_void())) || !rows) {
    set_refusal("the file's translator does not load by rows");
    return PIXVERT_E_ROWS_NOT_OFFERED;
  }
  return rows->LoadRows(name, pixelFormat, sink);
}

HRESULT FormatManager::LoadFile(const char* name, DWORD pixelFormat, IPixvertImage** image,
                                IFotrixProgress* progress, IPixvertFormat** format) {
  return load_through(name, pixelFormat, image, progress, IID_IPixvertFormat,
                      reinterpret_cast<void**>(format));
}
HRESULT FormatManager::LoadFile2(const char* name, DWORD pixelFormat, IPixvertImage** image,
                                 IFotrixProgress* progress, IPixvertFormat2** format) {
  return load_through(name, pixelFormat, image, progress, IID_IPixvertFormat2,
                      reinterpret_cast<void**>(format));
}
HRESULT FormatManager::LoadFile3(const char* name, DWORD pixelFormat, IPixvertImage** image,
                                 IFotrixProgress* progress, IPixvertFormat3** format) {
  return load_through(name, pixelFormat, image, progress, IID_IPixvertFormat3,
                      reinterpret_cast<void**>(format));
}

HRESULT FormatManager::LoadFile4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                 IFotrixProgress* progress, IPixvertFormat4** format, LONG request) {
  // The null target arguments leave LoadFileEx4 with an ordinary load into `image`.
  return LoadFileEx4(name, pixelFormat, image, progress, format, nullptr, nullptr, nullptr, request);
}

HRESULT FormatManager::LoadFileEx4(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                   IFotrixProgress* progress, IPixvertFormat4** format,
                                   BITMAPINFOHEADER* targetInfo, void* targetBits,
                                   DWORD* targetSize, LONG request) {
  if (format != nullptr) {
    // Checked only if a translator is wanted: request 2 is refused together with `format` but goes
    // on to the search without it. On this refusal `*format` is not written.
    if (request != 1 && request != 3) return E_INVALIDARG;
    *format = nullptr;
  }
  ComPtr<IPixvertFormat4> found;
  HRESULT hr = FindFormatForFile(name, 0, nullptr, found.put(), request);
  if (FAILED(hr)) return hr;
  copy_settings(found.get());
  hr = found->LoadEx(name, pixelFormat, image, progress, targetInfo, targetBits, targetSize);
  // The search already delivers the version 4 interface, so its reference is passed on without a
  // query. After a failed load `*format` stays null.
  if (SUCCEEDED(hr) && format != nullptr) *format = found.detach();
  return hr;
}

HRESULT FormatManager::GetFileInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  ComPtr<IPixvertFormat3> found;
  // Goes through OpenFile3 and so asks for mode 3, and the translator has the manager's settings
  // before GetInfo runs.
  const HRESULT hr = OpenFile3(name, 0, nullptr, found.put());
  if (FAILED(hr)) return hr;
  return found->GetInfo(name, header, pixelFormat);
}

HRESULT FormatManager::GetFrameCount(const char* name, LONG* count) {
  ComPtr<IPixvertFormat4> found;
  // Request 1 is enough here, so translators with mode 1 or 3 both qualify.
  const HRESULT hr = FindFormatForFile(name, 0, nullptr, found.put(), 1);
  if (FAILED(hr)) return hr;
  return found->GetFrameCount(name, count);
}

HRESULT FormatManager::GetFrameRate(const char* name, LONG* rate, LONG* scale) {
  ComPtr<IPixvertFormat4> found;
  const HRESULT hr = FindFormatForFile(name, 0, nullptr, found.put(), 1);
  if (FAILED(hr)) return hr;
  return found->GetFrameRate(name, rate, scale);
}

HRESULT FormatManager::SetFileFrameRate(const char* name, LONG a, LONG rate) {
  ComPtr<IPixvertFormat4> found;
  const HRESULT hr = FindFormatForFile(name, 0, nullptr, found.put(), 3);
  if (FAILED(hr)) return hr;
  return found->SetFileFrameRate(name, a, rate);
}

// Saving starts from the image: its own translator writes the file, and the extension of `name`
// plays no part in the choice.
HRESULT FormatManager::SaveFile(const char* name, IPixvertImage* image, DWORD_PTR progress) {
  if (image == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertFormat> source;
  image->GetFormat(source.put());
  // The pointer is tested, not the result of GetFormat. An image without a translator can't be
  // saved this way.
  if (!source) return E_INVALIDARG;
  // Compared with S_OK itself, so S_FALSE also means that the translator can't save.
  if (source->CanSave() != S_OK) return E_NOTIMPL;
  ComPtr<IPixvertFormat2> current;
  // The newer interface is preferred because it takes frame and rate as well. A translator without
  // it saves at the end with the settings it already has.
  if (SUCCEEDED(source->QueryInterface(IID_IPixvertFormat2, current.put_void())) && current) {
    // Unlike copy_settings, this passes on neither colours nor sequence options; those remain as
    // the image's translator holds them.
    current->SetStream(stream_);
    current->SetFrame(static_cast<LONG>(currentFrame_));
    current->SetFrameRate(frameRate_, frameScale_);
    return current->Save(name, image, progress);
  }
  return source->Save(name, image, progress);
}

}  // namespace pixvert
