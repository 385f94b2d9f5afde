/*
 * Checks the binary contract a compiled client relies on: the text of the class and interface
 * identifiers, and the position of methods in the IVireoEngine table. A stub engine gives each
 * method its own slot number as result. The second test then takes function pointers straight from
 * the table and compares each answer with the index it came from, so a method that moved shows up
 * as a wrong number.
 */
#include <gtest/gtest.h>

#include <utility>

#include "vireo/engine.h"

namespace vireo {
namespace {

TEST(EngineInterface, IdentifiersHaveTheirRegisteredText) {
  // A client passes its own copies of both identifiers when it asks for the class and the
  // interface, so a changed digit in either would make that request miss. The two differ only in
  // their first group.
  EXPECT_EQ(norv::guid_to_string(CLSID_VireoEngine), "{C5006890-AB3B-11CE-8468-0000B468276B}");
  EXPECT_EQ(norv::guid_to_string(IID_IVireoEngine), "{8335E710-AB3B-11CE-8468-0000B468276B}");
}

// Answers the slot number from every method a client can call without arguments, so a call
// through the raw table shows where each method sits.
class SlotEcho final : public IVireoEngine {
 public:
  // The base interface's declaration order fixes the table, not the order of these overrides. Each
  // number therefore has to follow the method's place in IVireoEngine.
  HRESULT QueryInterface(REFIID, void**) override { return 0; }
  ULONG AddRef() override { return 1; }
  // No count is kept and nothing is deleted, which lets the test hold the object on the stack.
  ULONG Release() override { return 2; }
  HRESULT InitializeAll(HWND) override { return 3; }
  HRESULT UninitializeAll() override { return 4; }
  HRESULT _CheckPlayMode(int, double*) override { return 5; }
  HRESULT _InitPlayMode(int, int*) override { return 6; }
  HRESULT PlayBuffer(void*, int) override { return 7; }
  HRESULT PlayFile(const char*) override { return 8; }
  HRESULT StopPlayMode(int) override { return 9; }
  HRESULT cmdGraphicsSetBackgroundColor(int, int, int) override { return 10; }
  HRESULT cmdGraphicsLoadFile(const char*, double, double, double, int, int*) override { return 11; }
  HRESULT cmdGraphicsLoadColor(int, int, int, int*) override { return 12; }
  HRESULT cmdGraphicsFree(int) override { return 13; }
  HRESULT cmdEffectsCutToGraphic(int) override { return 14; }
  HRESULT cmdEffectsCutToColor(int, int, int) override { return 15; }
  HRESULT cmdEffectsLoadFile(const char*, int*) override { return 16; }
  HRESULT cmdEffectsPlay(int, int, int) override { return 17; }
  HRESULT cmdEffectsFree(int) override { return 18; }
  HRESULT cmdEffectsCrossFade(int, double) override { return 19; }
  HRESULT cmdEffectsFadeToColor(int, int, int, double) override { return 20; }
  HRESULT cmdEffectsFadeFromColor(int, int, int, int, double) override { return 21; }
  HRESULT cmdAudioGetMasterSettings(double*, double*) override { return 22; }
  HRESULT cmdAudioSetMasterSettings(double, double) override { return 23; }
  HRESULT cmdAudioPlayBackground(const char*, double, double, int) override { return 24; }
  HRESULT cmdAudioPlayOverlay(const char*, double, double, double) override { return 25; }
  HRESULT cmdAudioWaitForOverlay() override { return 26; }
  HRESULT cmdAudioFadeOut(double) override { return 27; }
  HRESULT cmdTimerStart() override { return 28; }
  HRESULT cmdTimerWait(double) override { return 29; }
  HRESULT cmdAbort() override { return 30; }
  // Related methods are not neighbours: the plain file load is at 16, this one at 31. Grouping
  // them in the interface would shift the slots between.
  HRESULT cmdEffectsLoadFileWithSources(const char*, const char**, int, int*) override { return 31; }
  HRESULT CommandLine(const char*) override { return 32; }
  HRESULT _GetDesktopMode(int*, int*, int*, int*) override { return 33; }
  // Keeps place 34 occupied; without this entry cmdEffectsLoadMemory would slide from 35 to 34 and
  // the later methods with it.
  HRESULT Reserved34(DWORD, DWORD, DWORD, DWORD) override { return 34; }
  HRESULT cmdEffectsLoadMemory(void*, int, int*) override { return 35; }
  HRESULT cmdEffectsLoadMemoryWithSources(void*, int, const char**, int, int*) override { return 36; }
  HRESULT cmdEffectsGetInfo(int, EffectInfo*) override { return 37; }
  HRESULT cmdEffectsGetObject(int, void**) override { return 38; }
  HRESULT cmdEffectsStepBegin(int, int) override { return 39; }
  HRESULT cmdEffectsStepFrame(int, int, double*) override { return 40; }
  HRESULT cmdEffectsStepEnd(int) override { return 41; }
  HRESULT _SetLoadDepth(int) override { return 42; }
  HRESULT cmdEffectsSetSource(int, int, int) override { return 43; }
  HRESULT cmdGraphicsMakeIcon(const char*, int, int) override { return 44; }
  HRESULT _GetAudioStatus() override { return 45; }
  HRESULT _GetModeResults(int, ModeResult*) override { return 46; }
  HRESULT cmdAudioPlayBackgroundEx(const char*, double, double, double, int) override { return 47; }
  HRESULT cmdGetColorFadeFXinfo(double, FadeFXInfo*) override { return 48; }
  HRESULT cmdGetCrossFadeFXinfo(double, FadeFXInfo*) override { return 49; }
  HRESULT GetRJVinfo(const char*, RJVFileInfo*) override { return 50; }
  HRESULT LoadRJVstream(const char*, const char*, void**, int*) override { return 51; }
  HRESULT _CheckSavedState() override { return 52; }
  HRESULT About() override { return 53; }
};

TEST(EngineInterface, ArgumentlessMethodsSitInTheirTableSlots) {
  SlotEcho echo;
  IVireoEngine* engine = &echo;
  // What a client compiled against the table sees: entry n of the object's first pointer.
  const auto* const* table = *reinterpret_cast<const void* const* const*>(engine);
  using Call = HRESULT (*)(IVireoEngine*);
  // These are the methods that take no arguments and return HRESULT, as Call requires; AddRef and
  // Release return ULONG. Slot 53 answers correctly only if exactly 53 entries precede it.
  for (int slot : {4, 26, 28, 30, 45, 52, 53}) {
    SCOPED_TRACE(slot);
    const auto call = reinterpret_cast<Call>(const_cast<void*>(table[slot]));
    // The object goes in as the explicit first argument, standing for the hidden this. With one
    // method inserted early in the interface, entry 26 would reach cmdAudioPlayOverlay and answer
    // 25.
    EXPECT_EQ(call(engine), slot);
  }
}

}  // namespace
}  // namespace vireo
