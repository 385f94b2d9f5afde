/*
 * Finds the numbered files that belong with a given one and serves them by index, and also reports
 * MMX support and the depth names. SetExtraBlock changes the options that FindFiles matches with,
 * and FindFiles refills the list that GetFileCount and GetFileName read. A search must therefore
 * come before those two, and new options count only from the next search. The MMX answer is shared
 * by the whole process, while the list, the options and the path buffer belong to one object.
 */
#include "pixvert/core/utility/pix_utility.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "pixvert/core/utility/colour_depth_table.h"
#include "win/crt.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace pixvert {
namespace {

constexpr int kMmxUnknown = -1;
std::atomic<int> g_mmx{kMmxUnknown};

bool probe_mmx() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  // Bit 23 of EDX in CPUID leaf 1 is the MMX flag. It has to be tested before the emms below,
  // because an MMX instruction raises an invalid-opcode fault on a processor without MMX.
  if ((edx & (1u << 23)) == 0) return false;
  __asm__ volatile("emms");
  return true;
#else
  return false;
#endif
}

// Splits a full path into a parsed candidate.
SequenceFileName parse_path(const char* path) {
  char drive[_MAX_DRIVE] = {}, folder[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
  _splitpath(path, drive, folder, name, ext);
  return SequenceFileName::from_parts(drive, folder, name, ext);
}

}  // namespace

bool processor_has_mmx() {
  int known = g_mmx.load();
  if (known == kMmxUnknown) {
    known = probe_mmx() ? 1 : 0;
    g_mmx.store(known);  // a repeated probe stores the same answer
  }
  return known == 1;
}

PixUtility::PixUtility(IUnknown* outer, HRESULT* result)
    : ComUtilsObject(outer, result), options_(default_sequence_options()) {}

ComUtilsObject* PixUtility::CreateObject(IUnknown* outer, HRESULT* result) {
  // The nothrow form gives null when memory runs out, so no exception leaves the factory.
  return new (std::nothrow) PixUtility(outer, result);
}

HRESULT PixUtility::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertUtility) return ComUtilsGetInterface(static_cast<IPixvertUtility*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT PixUtility::HasMmx(LONG* flag) {
  if (flag == nullptr) return E_INVALIDARG;
  *flag = processor_has_mmx() ? 1 : 0;
  return S_OK;
}

HRESULT PixUtility::FindFiles(const char* name, LONG* count) {
  // Cleared before any check, so a failed call leaves an empty list and not the result of an
  // earlier search.
  files_.clear();
  if (count != nullptr) *count = 0;
  if (name == nullptr || std::strlen(name) < 3) return E_FAIL;
  char full[_MAX_PATH + 1] = {};
  // A path that cannot be made absolute counts as a search without matches: S_OK and a count of 0.
  if (_fullpath(full, name, sizeof full) == nullptr) return S_OK;
  // Only the parsed form of the name is compared, so the named file itself need not exist.
  const SequenceFileName reference = parse_path(full);

  const std::string pattern = reference.drive + reference.folder + "*.*";
  _finddata_t entry{};
  const intptr_t search = _findfirst(pattern.c_str(), &entry);
  if (search != -1) {
    do {
      // In a do-while loop, continue jumps to the _findnext test, so passing over a folder still
      // advances the search.
      if ((entry.attrib & _A_SUBDIR) != 0) continue;
      const std::string path = reference.drive + reference.folder + entry.name;
      SequenceFileName candidate = parse_path(path.c_str());
      if (candidate.hasNumber && same_sequence(reference, candidate, options_))
        files_.push_back(std::move(candidate));
    } while (_findnext(search, &entry) == 0);
    _findclose(search);
  }
  // By number; enumeration order decides between equal numbers.
  std::stable_sort(files_.begin(), files_.end(),
                   [](const SequenceFileName& a, const SequenceFileName& b) { return a.number < b.number; });
  // A single match is no sequence and is reported as 0 here, although it stays in the list and
  // GetFileCount then gives 1.
  if (count != nullptr) *count = files_.size() >= 2 ? static_cast<LONG>(files_.size()) : 0;
  return S_OK;
}

HRESULT PixUtility::GetFileCount(LONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = static_cast<LONG>(files_.size());
  return S_OK;
}

HRESULT PixUtility::GetFileName(LONG index, const char** path) {
  if (path == nullptr) return E_INVALIDARG;
  *path = nullptr;
  if (index < 0 || static_cast<std::size_t>(index) >= files_.size()) return E_INVALIDARG;
  const std::string full = files_[static_cast<std::size_t>(index)].full_path();
  // The buffer holds 260 bytes with the terminating zero, so the longest path that fits has 259
  // characters.
  if (full.size() >= sizeof path_) return E_INVALIDARG;
  // The caller receives a pointer into this object, valid until the next successful call
  // overwrites the text or the object goes away.
  std::memcpy(path_, full.c_str(), full.size() + 1);
  *path = path_;
  return S_OK;
}

HRESULT PixUtility::SetExtraBlock(SequenceOptions* block) {
  if (block == nullptr) return E_INVALIDARG;
  // The caller must fill in size before the call; 10 to 50 is accepted, both ends included.
  if (const std::int32_t size = block->size; size < 10 || size > 50) return E_FAIL;
  // Fields beyond the copied length keep the values they had.
  std::memcpy(&options_, block, sequence_copy_size(options_, *block));
  return S_OK;
}

HRESULT PixUtility::GetDepthNames(const ColourDepthEntry** table, LONG* count, LONG* longest) {
  if (table == nullptr || count == nullptr || longest == nullptr) return E_INVALIDARG;
  *table = colour_depth_table().data();
  *count = static_cast<LONG>(colour_depth_table().size());
  *longest = colour_depth_longest_name();
  return S_OK;
}

}  // namespace pixvert
