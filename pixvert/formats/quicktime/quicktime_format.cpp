// The movie translator's identity, the movie toolbox's process-wide readiness, the codec choices
// and the capability table.
#include "pixvert/formats/quicktime/quicktime_format.h"

#include <mutex>
#include <new>

namespace pixvert {
namespace {

// Ties the movie translator to the host: the table row that creates it, its compression and depth
// settings, and its answers about what it can load, save and offer. toolbox_available tries the
// movie toolbox for the whole process and keeps the answer, and the reading and writing methods
// ask it before they touch a movie. The setters only record values in the object; add_frame and
// WriteMovie read them when a movie is begun. Destroying the object completes a movie still being
// built.
FormatRegistration quicktime_registration() {
  FormatRegistration row;
  row.extensions = "MOV|GIF|MPEG|MPG";
  row.longText = "Apple Quicktime";
  row.loads = 1;
  row.saves = 1;
  row.movie = 1;
  row.cache = 0;
  row.useBruteForce = 0;
  row.priority = 50;
  row.stringId = 10;
  return row;
}

// The string id 10 is also written in quicktime_registration, so a change has to be made in both
// places.
constexpr TranslatorTraits kQuickTimeTraits{
    &CLSID_QuickTimeFormat, kQuickTimeFormatKey, /*category*/ 2, /*stringId*/ 10, kQuickTimeDepthMask,
    /*paletteDepthMask*/ 0, /*infoValue7*/ S_FALSE, /*infoValue9*/ S_OK, /*infoValue10*/ S_OK,
    kQuickTimeQualityMax};

// Shared by every translator object of the process: made ready by the first that needs the
// toolbox, given up when the last one that listed its codecs goes. Locked, so that a thread
// never sees the toolbox tried but its answer not yet known.
std::mutex gToolboxLock;
int gInstances = 0;
bool gTried = false;
bool gAvailable = false;

}  // namespace

TranslatorRow quicktime_translator_row() {
  return TranslatorRow{"MOV", CLSID_QuickTimeFormat, quicktime_registration(), QuickTimeFormat::CreateObject};
}

QuickTimeFormat::QuickTimeFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kQuickTimeTraits) {
  defaultExtension_ = "MOV";
  const std::lock_guard<std::mutex> lock(gToolboxLock);
  ++gInstances;
}

QuickTimeFormat::~QuickTimeFormat() {
  // Save4, WriteMovie and open_movie all ask for the toolbox first, so an object that never asked
  // has no movie to complete or close. This runs before the process flags are cleared, while the
  // toolbox still counts as ready.
  if (triedToolbox_) {
    finish_building();
    close_movie();
  }
  const std::lock_guard<std::mutex> lock(gToolboxLock);
  // When the last object goes without having fetched the codec list, the flags stay, and the next
  // translator reuses the earlier answer.
  if (--gInstances == 0 && codecs_ != nullptr) {
    gTried = false;
    gAvailable = false;
  }
}

ComUtilsObject* QuickTimeFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) QuickTimeFormat(outer, result);
}

HRESULT QuickTimeFormat::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertMovie) return ComUtilsGetInterface(static_cast<IPixvertMovie*>(this), ppv);
  return TranslatorBase::NonDelegatingQueryInterface(iid, ppv);
}

bool QuickTimeFormat::toolbox_available() {
  // Set even when the toolbox turns out to be missing. It belongs to this object alone, so it
  // needs no lock.
  triedToolbox_ = true;
  const std::lock_guard<std::mutex> lock(gToolboxLock);
  if (!gTried) {
    gTried = true;
    gAvailable = norv::qt::movie_toolbox_ready();
  }
  return gAvailable;
}

HRESULT QuickTimeFormat::CanLoad() { return toolbox_available() ? S_OK : S_FALSE; }
HRESULT QuickTimeFormat::CanSave() { return toolbox_available() ? S_OK : S_FALSE; }

HRESULT QuickTimeFormat::SetCompression(LONG choice) {
  // Taken up when the next movie is begun; a writer already created keeps the codec it was given.
  codecType_ = static_cast<std::uint32_t>(choice);
  return S_OK;
}

HRESULT QuickTimeFormat::GetCompression(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  *choice = static_cast<LONG>(codecType_);
  return S_OK;
}

HRESULT QuickTimeFormat::CreateOptionList(IUnknown** list) {
  // The list is fetched on first use and only pointed to. The choices below borrow its strings
  // through c_str, so it must outlive the call that builds the option list.
  if (codecs_ == nullptr) codecs_ = &norv::qt::installed_codecs();
  std::vector<OptionChoice> choices;
  choices.reserve(codecs_->size());
  for (const norv::qt::CodecInfo& codec : *codecs_)
    choices.push_back(OptionChoice{codec.typeName.c_str(), codec.name.c_str(), 0, kQuickTimeDepthMask,
                                   static_cast<LONG>(codec.type)});
  return make_option_list(choices, list);
}

HRESULT QuickTimeFormat::GetCapabilities(LONG* bits) {
  if (bits == nullptr) return E_INVALIDARG;
  *bits = 1;
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT QuickTimeFormat::SetDepth(LONG flag) {
  if ((flag & kQuickTimeDepthMask) == 0) return S_FALSE;
  saveDepth_ = flag;
  return S_OK;
}

HRESULT QuickTimeFormat::SetInfoValue6(LONG value) { return value == 1 ? S_OK : S_FALSE; }

HRESULT QuickTimeFormat::SetCompressionValue(WORD value) {
  if (value > kQuickTimeQualityMax) return S_FALSE;
  // Used only as the starting quality of WriteMovie's compression dialog; frames added through
  // Save4 are written at kQualityNormal whatever is set here.
  quality_ = value;
  return S_OK;
}

HRESULT QuickTimeFormat::GetCompressionValue(WORD* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = quality_;
  return S_OK;
}

HRESULT QuickTimeFormat::CountChoices() { return S_FALSE; }

// ---- IPixvertMovie ----

HRESULT QuickTimeFormat::Reserved3() { return E_NOTIMPL; }
HRESULT QuickTimeFormat::CopyMovie(const char*, const char*) { return E_NOTIMPL; }
HRESULT QuickTimeFormat::WriteMovieEx(const char*, const char*, const char*, IFotrixProgress*) { return E_NOTIMPL; }

}  // namespace pixvert
