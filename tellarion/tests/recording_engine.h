// An engine that records every command it is given as one line of text ("name(arg,arg)"), with
// file names cut to their last component so that the lines read the same on every machine. It
// hands out graphic and effect handles from ten slots each as the engine does, answers effect and
// fade estimates set by the test, and keeps its timer waits running until cmdAbort (bounded).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vireo/engine.h"
#include "vireo/mode_result.h"
#include "win/errors.h"

namespace tellarion::test {

// Nearly every command goes through Log, which builds the line, hands it to Note for storing and
// for on_command, and then looks up the answer. Plays may call from one thread while the test
// reads from another, so the lines and the abort flag are guarded by mutex_. The public fields are
// plain values to be set before the play; init_play_mode_result is atomic and can also be changed
// during it.
class RecordingEngine final : public IVireoEngine {
 public:
  // Effect facts that cmdEffectsGetInfo answers.
  std::uint32_t frame_count = 31;
  double ideal_seconds = 1.0;
  double estimated_seconds = 2.0;
  std::uint32_t no_source_table = 1;
  std::uint32_t source_table_flags = 0;
  // The fade estimate: the requested duration comes back as asked.
  double fade_setup_seconds = 0.0;
  // Timer waits block until cmdAbort (at most this long) when set.
  std::chrono::milliseconds timer_wait_blocks{0};
  // The display ranking per depth (8, 15, 16), the saved analysis and the audio status.
  std::array<std::uint32_t, 3> ranks = {2, 1, 1};
  // The analysis' flags per depth: present, free of emulation and fast unless a test says not.
  std::array<std::uint32_t, 3> mode_flags = {0x7, 0x7, 0x7};
  // Returned by _CheckSavedState as it stands; an entry in answers under that name has no effect.
  // The same goes for the other commands that have their own result field.
  HRESULT saved_state = 0;
  HRESULT audio_status = 0;
  HRESULT initialize_result = 0;
  // What _GetDesktopMode reads: width, height, depth and refresh rate.
  std::array<int, 4> desktop_mode = {0, 0, 0, 0};
  // What `_InitPlayMode` answers.
  std::atomic<HRESULT> init_play_mode_result{0};
  // Called on the calling thread after each recorded line.
  std::function<void(const std::string&)> on_command;
  // What a command answers, by its name (0 when not set); set before the play starts.
  std::map<std::string, HRESULT> answers;

  // Returns a copy taken under the lock, so a test can look through the lines while the play adds
  // more.
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void Note(const std::string& line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    }
    // Called after the lock is released, because a callback that reads lines() or issues another
    // command would lock mutex_ a second time and hang.
    if (on_command) on_command(line);
  }

  // Every interface id gets this same object, without reference counting.
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = this;
    return 0;
  }
  // The count is constant and Release deletes nothing: whoever created the engine owns it and must
  // keep it alive until the play has finished with it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT InitializeAll(HWND) override {
    Log("InitializeAll");
    // The value of Log is dropped here, so only initialize_result decides the outcome.
    return initialize_result;
  }
  HRESULT UninitializeAll() override { return Log("UninitializeAll"); }
  HRESULT _CheckPlayMode(int depth, double*) override { return Log("_CheckPlayMode", depth); }
  HRESULT _InitPlayMode(int depth, int*) override {
    Log("_InitPlayMode", depth);
    return init_play_mode_result;
  }
  HRESULT PlayBuffer(void*, int) override { return Log("PlayBuffer"); }
  HRESULT PlayFile(const char* file) override { return Log("PlayFile", Name(file)); }
  HRESULT StopPlayMode(int hide) override { return Log("StopPlayMode", hide); }
  HRESULT cmdGraphicsSetBackgroundColor(int r, int g, int b) override {
    return Log("cmdGraphicsSetBackgroundColor", r, g, b);
  }
  HRESULT cmdGraphicsLoadFile(const char* file, double scale, double x, double y, int flags, int* gfx) override {
    *gfx = Take(&graphics_);
    // The handle given out is recorded after an arrow, as in
    // "cmdGraphicsLoadFile(a.jpg,1,0.5,0.5,0,->,1)". The slot is taken even when answers makes the
    // command fail.
    return Log("cmdGraphicsLoadFile", Name(file), scale, x, y, flags, "->", *gfx);
  }
  HRESULT cmdGraphicsLoadColor(int r, int g, int b, int* gfx) override {
    *gfx = Take(&graphics_);
    return Log("cmdGraphicsLoadColor", r, g, b, "->", *gfx);
  }
  // Log runs as an argument, before Give is entered, so on_command still sees the slot as taken.
  // The slot is freed whatever the answer is.
  HRESULT cmdGraphicsFree(int gfx) override { return Give(&graphics_, gfx, Log("cmdGraphicsFree", gfx)); }
  HRESULT cmdEffectsCutToGraphic(int gfx) override { return Log("cmdEffectsCutToGraphic", gfx); }
  HRESULT cmdEffectsCutToColor(int r, int g, int b) override { return Log("cmdEffectsCutToColor", r, g, b); }
  HRESULT cmdEffectsLoadFile(const char* file, int* efx) override {
    *efx = Take(&effects_);
    // Effects have their own slots, so an effect and a graphic can both have handle 1 at the same
    // time.
    return Log("cmdEffectsLoadFile", Name(file), "->", *efx);
  }
  HRESULT cmdEffectsPlay(int efx, int gfx, int forward) override { return Log("cmdEffectsPlay", efx, gfx, forward); }
  HRESULT cmdEffectsFree(int efx) override { return Give(&effects_, efx, Log("cmdEffectsFree", efx)); }
  HRESULT cmdEffectsCrossFade(int gfx, double seconds) override { return Log("cmdEffectsCrossFade", gfx, seconds); }
  HRESULT cmdEffectsFadeToColor(int r, int g, int b, double seconds) override {
    return Log("cmdEffectsFadeToColor", r, g, b, seconds);
  }
  HRESULT cmdEffectsFadeFromColor(int gfx, int r, int g, int b, double seconds) override {
    return Log("cmdEffectsFadeFromColor", gfx, r, g, b, seconds);
  }
  HRESULT cmdAudioGetMasterSettings(double* volume, double* balance) override {
    *volume = master_volume;
    *balance = master_balance;
    return Log("cmdAudioGetMasterSettings");
  }
  // The values are kept, so a later cmdAudioGetMasterSettings returns what was last set.
  HRESULT cmdAudioSetMasterSettings(double volume, double balance) override {
    master_volume = volume;
    master_balance = balance;
    return Log("cmdAudioSetMasterSettings", volume, balance);
  }
  HRESULT cmdAudioPlayBackground(const char* file, double volume, double balance, int flags) override {
    return Log("cmdAudioPlayBackground", Name(file), volume, balance, flags);
  }
  HRESULT cmdAudioPlayOverlay(const char* file, double volume, double balance, double delay) override {
    return Log("cmdAudioPlayOverlay", Name(file), volume, balance, delay);
  }
  HRESULT cmdAudioWaitForOverlay() override { return Log("cmdAudioWaitForOverlay"); }
  HRESULT cmdAudioFadeOut(double seconds) override { return Log("cmdAudioFadeOut", seconds); }
  HRESULT cmdTimerStart() override { return Log("cmdTimerStart"); }
  HRESULT cmdTimerWait(double seconds) override {
    // The line is recorded before the wait, so a test can see that the play has reached the timer
    // and then abort it.
    HRESULT result = Log("cmdTimerWait", seconds);
    std::unique_lock lock(mutex_);
    // The requested seconds are only recorded; the real limit is timer_wait_blocks. With 5000 ms
    // set and cmdAbort after 20 ms, the wait ends at about 20 ms. With the default of zero, or
    // once aborted_ is set, it returns at once.
    wait_ended_.wait_for(lock, timer_wait_blocks, [&] { return aborted_; });
    return result;
  }
  HRESULT cmdAbort() override {
    {
      std::lock_guard lock(mutex_);
      // Set under the same mutex the wait uses; otherwise the abort could fall between the
      // waiter's check and its sleep and go unnoticed.
      aborted_ = true;
    }
    // The lock must be free again by now, since the woken waiter needs it and so does the Log call
    // below.
    wait_ended_.notify_all();
    return Log("cmdAbort");
  }
  HRESULT cmdEffectsLoadFileWithSources(const char* file, const char** sources, int count, int* efx) override {
    *efx = Take(&effects_);
    // The source names are joined with a plus sign to stay one argument: two sources read as
    // "a.jpg+b.jpg,2".
    std::string names;
    for (int i = 0; i < count; ++i) {
      if (i) names += '+';
      names += Name(sources[i]);
    }
    return Log("cmdEffectsLoadFileWithSources", Name(file), names, count, "->", *efx);
  }
  HRESULT CommandLine(const char* text) override { return Log("CommandLine", text); }
  HRESULT _GetDesktopMode(int* width, int* height, int* depth, int* refresh) override {
    *width = desktop_mode[0];
    *height = desktop_mode[1];
    *depth = desktop_mode[2];
    *refresh = desktop_mode[3];
    return Log("_GetDesktopMode");
  }
  // The display-mode change is not built into the engine: it is recorded and refused.
  HRESULT Reserved34(DWORD width, DWORD height, DWORD depth, DWORD refresh) override {
    // Text has no overload for DWORD, and the choice between int and double would be ambiguous,
    // hence the casts.
    Log("Reserved34", int(width), int(height), int(depth), int(refresh));
    return E_NOTIMPL;
  }
  HRESULT cmdEffectsLoadMemory(void*, int, int*) override { return Log("cmdEffectsLoadMemory"); }
  HRESULT cmdEffectsLoadMemoryWithSources(void*, int, const char**, int, int*) override {
    return Log("cmdEffectsLoadMemoryWithSources");
  }
  HRESULT cmdEffectsGetInfo(int efx, vireo::EffectInfo* info) override {
    *info = vireo::EffectInfo{};
    // The structure is cleared first, so fields that are not set here read as zero.
    info->size = sizeof *info;
    info->frameCount = frame_count;
    info->idealSeconds = ideal_seconds;
    info->estimatedSeconds = estimated_seconds;
    info->noSourceTable = no_source_table;
    info->sourceTableFlags = source_table_flags;
    return Log("cmdEffectsGetInfo", efx);
  }
  // Not recorded. The pointer is nulled, so a caller that ignores the failure does not use a stale
  // object.
  HRESULT cmdEffectsGetObject(int, void** effect) override {
    *effect = nullptr;
    return E_NOTIMPL;
  }
  HRESULT cmdEffectsStepBegin(int efx, int gfx) override { return Log("cmdEffectsStepBegin", efx, gfx); }
  HRESULT cmdEffectsStepFrame(int efx, int frame, double*) override { return Log("cmdEffectsStepFrame", efx, frame); }
  HRESULT cmdEffectsStepEnd(int efx) override { return Log("cmdEffectsStepEnd", efx); }
  HRESULT _SetLoadDepth(int depth) override { return Log("_SetLoadDepth", depth); }
  HRESULT cmdEffectsSetSource(int efx, int gfx, int index) override { return Log("cmdEffectsSetSource", efx, gfx, index); }
  HRESULT cmdGraphicsMakeIcon(const char* file, int width, int height) override {
    return Log("cmdGraphicsMakeIcon", Name(file), width, height);
  }
  HRESULT _GetAudioStatus() override {
    Log("_GetAudioStatus");
    return audio_status;
  }
  HRESULT _GetModeResults(int depth, vireo::ModeResult* result) override {
    // Any depth other than 8 or 15 uses the third entry, the one for 16.
    std::size_t index = depth == 8 ? 0 : depth == 15 ? 1 : 2;
    result->rank = ranks[index];
    result->flags = mode_flags[index];
    result->depth = std::uint16_t(depth);
    // Pixels of depth 15 occupy 16 bits, so a request for 15 reports depth 15 with modeBits 16.
    result->modeBits = std::uint16_t(depth == 8 ? 8 : 16);
    result->measuredRefresh = 60.0;
    result->refreshRating = 3;  // ideal
    return Log("_GetModeResults", depth);
  }
  HRESULT cmdAudioPlayBackgroundEx(const char* file, double volume, double balance, double delay,
                                   int flags) override {
    return Log("cmdAudioPlayBackgroundEx", Name(file), volume, balance, delay, flags);
  }
  HRESULT cmdGetColorFadeFXinfo(double duration, vireo::FadeFXInfo* info) override {
    *info = vireo::FadeFXInfo{};
    info->size = sizeof *info;
    info->requestedDuration = duration;
    // The estimate equals the request, so fade_setup_seconds is the only part of the timing a test
    // can shift.
    info->estimatedDuration = duration;
    info->setupDuration = fade_setup_seconds;
    return Log("cmdGetColorFadeFXinfo", duration);
  }
  HRESULT cmdGetCrossFadeFXinfo(double duration, vireo::FadeFXInfo*) override {
    return Log("cmdGetCrossFadeFXinfo", duration);
  }
  // This call and the next one are refused without leaving a line.
  HRESULT GetRJVinfo(const char*, vireo::RJVFileInfo*) override { return E_NOTIMPL; }
  HRESULT LoadRJVstream(const char*, const char*, void**, int*) override { return E_NOTIMPL; }
  HRESULT _CheckSavedState() override {
    Log("_CheckSavedState");
    return saved_state;
  }
  HRESULT About() override { return 0; }

  double master_volume = 1.0;
  double master_balance = 0.5;

 private:
  // Both kinds of slash count: "C:\Show\a.jpg" gives "a.jpg". A null path gives empty text, and a
  // name without a slash is kept whole.
  static std::string Name(const char* path) {
    std::string text = path == nullptr ? "" : path;
    std::size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? text : text.substr(slash + 1);
  }
  static std::string Text(const std::string& value) { return value; }
  static std::string Text(const char* value) { return value; }
  static std::string Text(int value) { return std::to_string(value); }
  // %g drops trailing zeros, so 1.0 is written as "1" and 0.5 as "0.5". A whole double therefore
  // looks the same as an int in the line.
  static std::string Text(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
  }
  template <typename... Args>
  HRESULT Log(const char* name, const Args&... args) {
    // The arguments are appended from left to right, with a comma before each but the first: a
    // call with 1 and 2 ends in "(1,2)", one without arguments in "()".
    std::string line = std::string(name) + "(";
    bool first = true;
    ((line += (first ? "" : ",") + Text(args), first = false), ...);
    Note(line + ")");
    // Looked up after Note, so an on_command callback can still set the answer for the very
    // command it was told about. The key is the bare name, so all calls of a command share one
    // answer.
    const auto answer = answers.find(name);
    return answer == answers.end() ? 0 : answer->second;
  }
  // Hands out the lowest free slot, counted from 1. With 1, 2 and 3 taken and 2 freed, the next
  // handle is 2. When all ten are taken the answer is 0, which is never a valid handle.
  static int Take(std::array<bool, 10>* slots) {
    for (std::size_t i = 0; i < slots->size(); ++i)
      if (!(*slots)[i]) {
        (*slots)[i] = true;
        return int(i) + 1;
      }
    return 0;
  }
  // Handles outside 1 to 10, including the 0 of a full table, free nothing. The result is only
  // passed through, so that the callers fit on one line.
  static HRESULT Give(std::array<bool, 10>* slots, int handle, HRESULT result) {
    if (handle >= 1 && handle <= 10) (*slots)[std::size_t(handle - 1)] = false;
    return result;
  }

  std::mutex mutex_;
  std::condition_variable wait_ended_;
  // Never cleared again, so after one cmdAbort this engine no longer blocks in timer waits; a test
  // that needs another blocking play needs a new engine.
  bool aborted_ = false;
  std::vector<std::string> lines_;
  std::array<bool, 10> graphics_{};
  std::array<bool, 10> effects_{};
};

}  // namespace tellarion::test
