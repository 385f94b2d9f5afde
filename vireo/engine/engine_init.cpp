// Engine start-up and shut-down: the logs, the system checks, the engine window, DirectDraw,
// the display-mode analysis (or the saved one), the audio mixer and the closing verdict.
#include <ctime>

#include "analysis/audio_benchmark.h"
#include "analysis/conclusions.h"
#include "analysis/mode_ranking.h"
#include "analysis/modes_callback.h"
#include "audio/vsq_audio.h"
#include "base/diagnostics.h"
#include "base/saved_analysis.h"
#include "base/sysinfo.h"
#include "display/cpu_clock.h"
#include "display/cycle_counter.h"
#include "display/directx_version.h"
#include "display/priority.h"
#include "display/windows_identity.h"
#include "engine/commands.h"
#include "engine/engine_runtime.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

namespace vireo::engine {
namespace {

// Brings the engine up step by step on one shared VireoState and takes it down again.
// RunInitialization goes from the system checks through the window and DirectDraw to the mode
// analysis, then to audio and the verdict, and an error from a step ends the run, except that an
// audio failure is merely noted in the state. A saved analysis replaces the mode tests and
// silences the report. InitializeAll wraps the run with the choice of log and, when it fails,
// calls UninitializeAll, which copes with a half-built engine because it tests the pointers before
// releasing them.
constexpr const char* kWindowClass = "VireoDLL";
constexpr HRESULT kExclusiveAlreadySet = static_cast<HRESULT>(0x88760245u);
constexpr double kMinimumCpuClock = 55000000.0;

// Messages are passed on under the client's window handle, so the client's procedure handles them
// as if they had come to its own window. Without a state or a client procedure the default
// handling applies.
LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  VireoState* state = GetVireoState();
  if (state && state->clientWindowProc && state->clientWindow) {
    // The stored procedure must go through CallWindowProcA: GetWindowLongPtrA may return a handle
    // that stands for the procedure and not a callable address.
    const LRESULT result =
        CallWindowProcA(state->clientWindowProc, state->clientWindow, message, wparam, lparam);
    // The client paints its own window, never this one: an update region left here would bring
    // WM_PAINT back at once, and the client's message loop would never get to wait.
    if (message == WM_PAINT) ValidateRect(window, nullptr);
    return result;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void WriteHeader() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "June",
                                            "July", "Aug", "Sept", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Print(";\n;****************************************\n;\n");
  // tm_wday and tm_mon count from 0 and index the tables directly, while tm_year counts from 1900
  // and needs the offset.
  Print("TEST_DATE = %s %s-%d-%d ", kDays[local.tm_wday], kMonths[local.tm_mon], local.tm_mday, local.tm_year + 1900);
  // Turns 24-hour time into 12-hour time: 0:05 prints as 12:05 AM, 12:05 as 12:05 PM and 15:05 as
  // 3:05 PM.
  const int hour = local.tm_hour;
  if (hour == 0) Print("12:%02d AM\n", local.tm_min);
  else if (hour < 12) Print("%d:%02d AM\n", hour, local.tm_min);
  else if (hour == 12) Print("12:%02d PM\n", local.tm_min);
  else Print("%d:%02d PM\n", hour - 12, local.tm_min);
}

void WriteVersions() {
  Print("[Version Information:]\n");
  Print("   Vireo.dll_version  = Release Vireo build %s %s", __DATE__, __TIME__);
  std::string version;
  const std::string name = "vireo" + LocalDllSuffix();
  // The file version is optional: if it can't be read, the line ends after the build date and
  // time.
  if (FileVersionText(name.c_str(), ".dll", version)) Print(" (%s)", version.c_str());
  Print("\n");
  if (const std::uint32_t build = SuiteBuildNumber()) Print("   Wexlo_build     = %d\n", int(build));
  else Print("   Wexlo_build     = Not Installed\n");
}

// Besides logging, this stores the system identity in the saved header, caps the priority class
// and settles the CPU clock. A failed DirectX probe or CPUID query only adds a line to the log;
// the other failed checks end the start.
HRESULT CheckSystem(VireoState& state) {
  SystemIdentity identity;
  if (const HRESULT result = CheckOperatingSystem(identity); FAILED(result)) return result;
  SavedHeader().isWindowsNT = identity.isWindowsNT;
  SavedHeader().osCode = identity.osCode;
  // On NT a setting of exactly 1 is switched off; other values stay as they are.
  if (identity.isWindowsNT && state.debugFlipViaColor0 == 1) state.debugFlipViaColor0 = 0;
  std::string msvcrt;
  if (FileVersionText("msvcrt", ".dll", msvcrt)) Print("   msvcrt_Version   = %s\n", msvcrt.c_str());

  DWORD directX = 0;
  // A probe that fails may still have found a version, so the failure alone doesn't stop the
  // start. Since directX begins at 0, a probe that finds nothing ends in the error below.
  if (FAILED(ProbeDirectXVersion(identity, directX)))
    Print("Due to error, DirectX version may be greater than indicated\n");
  if (directX == 0) {
    Print("Error: = No DirectX installed!\n");
    return VIREO_E_NO_DIRECTX;
  }
  if (directX == 1 || directX == 2 || directX == 3 || directX == 5) Print("   DirectX_Version  = %d\n", int(directX));
  else if (directX >= 6) Print("   DirectX_Version  = 6 or above\n");

  std::uint32_t highest = 0;
  if (const HRESULT result = HighestPriorityClass(highest); FAILED(result)) {
    Print("Error: = Unable to change priority class\n");
    return result;
  }
  // The class values are compared as numbers: 256 and up reads as REALTIME, 128 as HIGH and 32 as
  // NORMAL.
  const char* className = highest >= 256 ? "REALTIME" : highest >= 128 ? "HIGH" : "NORMAL";
  Print("   Max_Priority_Class= %s\n", className);
  // The wanted class is lowered to what the machine grants and never raised: 256 with a highest of
  // 128 becomes 128, while 32 stays 32.
  if (highest < state.priorityClass) state.priorityClass = highest;

  LogDirectDrawDevices();
  if (const HRESULT result = LogDisplayDeviceInformation(identity.isWindowsNT != 0); FAILED(result)) return result;
  LogDirectSoundDevices();
  if (const HRESULT result = LogSoundDeviceInformation(identity.isWindowsNT != 0); FAILED(result)) return result;

  Print("[CPU Information:]\n");
  if (const HRESULT result = CheckProcessor(); FAILED(result)) return result;
  if (FAILED(CpuInformation())) Print("Error: = Unable to access CPU's CPUID register\n");
  // The saved analysis keeps the clock measured in this machine start, with the cycle counter
  // it was counted with: neither is measured again.
  const bool clockKept = AnalysisLoaded() && KnownCpuClock() > 0;
  if (const HRESULT result = clockKept ? S_OK : TestRDTSC(); FAILED(result)) {
    Print("Error: = Unable to access CPU's RDTSC register\n");
    return result;
  }
  double clock = 0;
  if (const HRESULT result = CpuClock(clock); FAILED(result)) return result;
  // Adding 0.5 before the cut to int rounds to the nearest MHz: 166600000 Hz prints as 167.
  Print("   CPU_Clock_Freq    = %ld Hz = approx. %d MHz\n", long(clock), int(clock / 1e6 + 0.5));
  if (clock < kMinimumCpuClock) {
    Print("Error: = This CPU is running below %d Hz\n", int(kMinimumCpuClock));
    return VIREO_E_CPU_REQUIREMENTS;
  }
  // A saved analysis from before the clock was kept keeps it from now on.
  if (AnalysisLoaded() && !clockKept) WriteSavedAnalysis();
  return S_OK;
}

HRESULT CreateEngineWindow(VireoState& state, HWND clientWindow) {
  // The client's window and procedure must be in the state before CreateWindowExA runs, because
  // creation already sends messages to EngineWindowProc.
  state.clientWindow = clientWindow;
  // GetWindowLongPtrA reports failure by returning 0 and leaves the last error alone on success,
  // so an old error is cleared first.
  SetLastError(0);
  state.clientWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(clientWindow, GWL_WNDPROC));
  // A last error of 0 would turn into S_OK and hide the failure, hence the substitute code.
  if (!state.clientWindowProc) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INVALID_WINDOW_HANDLE);
  state.clientInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(clientWindow, GWL_HINSTANCE));

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = EngineWindowProc;
  windowClass.hInstance = state.clientInstance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  // UninitializeAll destroys the window but leaves the class registered, so a second start in the
  // same process finds it already there and goes on.
  if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return HRESULT_FROM_WIN32(GetLastError());

  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (width == 0 || height == 0) return VIREO_E_NO_SCREEN_INFO;
  // The client window becomes the owner of this popup, so Windows destroys the popup along with
  // it. Without WS_VISIBLE the window starts hidden; WindowToTop is what shows it.
  state.engineWindow = CreateWindowExA(WS_EX_TOPMOST, kWindowClass, "", WS_POPUP, 0, 0, width, height, clientWindow,
                                       nullptr, state.clientInstance, nullptr);
  if (!state.engineWindow) return VIREO_E_CREATE_WINDOW;
  // With a saved analysis no modes are tested, so the window needn't come to the front.
  if (!AnalysisLoaded()) {
    WindowToTop(state.engineWindow);
    WindowToTop(state.engineWindow);
  }
  if (!UpdateWindow(state.engineWindow)) return VIREO_E_UPDATE_WINDOW;
  return S_OK;
}

HRESULT CreateDirectDraw(VireoState& state) {
  IDirectDraw* first = nullptr;
  HRESULT result =
      CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_ALL, IID_IDirectDraw, reinterpret_cast<void**>(&first));
  if (FAILED(result)) {
    Print("Error: = CoCreateInstance() CLSID_DirectDraw IID_IDirectDraw=0x%08x\n", unsigned(result));
    return VIREO_E_DIRECTDRAW_VERSION;
  }
  // An object made by CoCreateInstance has to be initialised before its other methods work; null
  // picks the active display driver.
  result = first->Initialize(nullptr);
  if (FAILED(result)) {
    Print("Error: = DD Initialize()=0x%08x\n", unsigned(result));
    first->Release();
    return result;
  }
  // This adds a second reference beside the first one. On success both are kept, and
  // UninitializeAll releases them separately; on failure the first is released here, as nothing
  // else holds it yet.
  result = first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&state.directDraw));
  if (FAILED(result)) {
    Print("Error: = DD QueryInterface(IID_IDirectDraw2)=0x%08x\n", unsigned(result));
    first->Release();
    return VIREO_E_DIRECTDRAW_VERSION;
  }
  // The surface helpers take the first interface; it is kept beside the second.
  Runtime().directDraw = first;
  return S_OK;
}

// Takes the screen exclusively, lets ModesCallback fill ModeResults by way of the analysis object,
// gives the screen back and ranks what was found.
HRESULT AnalyseModes(VireoState& state) {
  HRESULT result = state.directDraw->SetCooperativeLevel(
      state.engineWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES);
  // An exclusive mode that is already set counts as success.
  if (FAILED(result) && result != kExclusiveAlreadySet) {
    Print("Error: = InitializeAll SetCooperativeLevel()=0x%08x\n", unsigned(result));
    return result;
  }
  if (result = Runtime().forceRegistry.Force(); FAILED(result)) return result;
  // The callback gets a pointer to this local object. That works because EnumDisplayModes makes
  // its callbacks before it returns.
  ModeAnalysis analysis;
  analysis.directDraw = Runtime().directDraw;
  analysis.directDraw2 = state.directDraw;
  analysis.window = state.engineWindow;
  const HWND window = state.engineWindow;
  analysis.windowToTop = [window] { WindowToTop(window); };
  analysis.records = &ModeResults();
  analysis.maxAllowedRefresh = &SavedHeader().maxAllowedRefresh;
  // A result of 1 asks for another enumeration; any other value, success or failure, ends the
  // loop.
  do {
    result = state.directDraw->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &analysis, ModesCallback);
  } while (result == 1);
  // The registry, display mode and cooperative level are put back before the result is looked at,
  // so a failed enumeration also returns the desktop to normal.
  Runtime().forceRegistry.Restore();
  state.directDraw->RestoreDisplayMode();
  state.directDraw->SetCooperativeLevel(state.engineWindow, DDSCL_NORMAL);
  if (FAILED(result)) {
    Print("Error: = InitializeAll EnumDisplayModes()=0x%08x\n", unsigned(result));
    return result;
  }
  if (!RankModes(ModeResults())) {
    Print("[Vireo Test Conclusions:]\n%s", FailureSummary(ModeResults()).c_str());
    Print("Error: = No useable display modes\n");
    return VIREO_E_NO_USABLE_MODES;
  }
  // Reached only with at least one usable mode, so a failed analysis isn't saved from here.
  WriteSavedAnalysis();
  return S_OK;
}

// Returns nothing because the engine can run without sound: a failure sets audioStatus to 1 and
// the start continues.
void StartAudioObject(VireoState& state) {
  EngineRuntime& runtime = Runtime();
  audio::IVSQAudio* mixer = nullptr;
  const HRESULT created = audio::CreateVSQ(&mixer);
  if (FAILED(created)) {
    state.audioStatus.store(1);
    Print("Error: = CreateVSQ() =0x%08x\n", unsigned(created));
    return;
  }
  // Mixer and driver are stored before the benchmark, so UninitializeAll finds and frees them even
  // if the benchmark fails.
  runtime.mixer = mixer;
  runtime.audioDriver = std::make_unique<audio::AudioDriver>(
      mixer, audio::AudioPriorities{state.audioHighPriority, state.audioLowPriority});
  double usage = 0;
  // The share of the processor is only ever written to the report: a start from the saved
  // analysis writes none, and learns no more than whether audio works.
  const HRESULT benchmark = AudioBenchmark(*runtime.audioDriver, state.engineWindow, usage, PrintingEnabled());
  if (FAILED(benchmark)) {
    state.audioStatus.store(1);
    Print("Error: = Audio benchmark failed.  Error# = 0x%08x\n", unsigned(benchmark));
    Print(";       Do you have a working audio card installed?\n");
    return;
  }
  state.audioStatus.store(0);
  Print("Audio_Usage = %7.2f%% of the CPU\n", usage);
}

HRESULT Conclude(VireoState& state) {
  const Conclusion conclusion =
      ConcludeInitialization(ModeResults(), SavedHeader().maxAllowedRefresh, state.errorTest == 3);
  if (!conclusion.line.empty()) {
    Print("%s\n", conclusion.line.c_str());
    Print(";--------------------------------------------------\n");
  }
  // This code becomes the result of the whole start: a failing verdict makes InitializeAll tear
  // the engine down.
  return conclusion.code;
}

// The order matters: the checks and the window fill the state that DirectDraw, the mode analysis
// and audio then use. The summary reads ModeResults whether it was measured now or loaded.
HRESULT RunInitialization(HWND clientWindow) {
  if (const HRESULT created = EnsureVireoState(); FAILED(created)) return created;
  VireoState& state = *GetVireoState();
  // A test setting of 1 makes the start fail as if the CPU were too slow, before anything is
  // created.
  if (state.errorTest == 1) return VIREO_E_CPU_REQUIREMENTS;
  Runtime().forceRegistry.Restore();
  WriteHeader();
  WriteVersions();
  if (const HRESULT result = CheckSystem(state); FAILED(result)) return result;
  if (const HRESULT result = CreateEngineWindow(state, clientWindow); FAILED(result)) return result;
  if (const HRESULT result = CreateDirectDraw(state); FAILED(result)) return result;
  if (!AnalysisLoaded())
    if (const HRESULT result = AnalyseModes(state); FAILED(result)) return result;
  Print("[Vireo Display Mode Summary:]\n%s%s", RankReport(ModeResults(), 1).c_str(),
        RankReport(ModeResults(), 2).c_str());
  Print("[Vireo Test Conclusions:]\n");
  StartAudioObject(state);
  // The window is hidden only now because the mode analysis and the audio benchmark both use it.
  // The zeros are ignored on account of SWP_NOMOVE and SWP_NOSIZE.
  SetWindowPos(state.engineWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  if (DisableShowCursor().load() == 0) ShowCursor(TRUE);
  Print("Modes_Supported = %s   ;Only includes FULLY_SUPPORTED modes\n", ModesList(ModeResults(), true).c_str());
  Print("Modes_Allowed   = %s   ;Includes all usable modes, fast, slow, emulated or not\n",
        ModesList(ModeResults(), false).c_str());
  return Conclude(state);
}

}  // namespace

HRESULT InitializeAll(HWND clientWindow) {
  OpenLogs();
  if (!AnalysisLoaded()) ReadSavedAnalysis();
  const bool loaded = AnalysisLoaded();
  // A start from the saved analysis prints no report; otherwise the output goes to the analysis
  // log until the run ends.
  if (loaded) SetPrinting(false);
  else SetTarget(AnalysisLogPath());
  if (DisableShowCursor().load() == 0) ShowCursor(FALSE);

  const HRESULT result = RunInitialization(clientWindow);
  // The target changes before Report, so the outcome goes to the error log. Printing also has to
  // be on again by then, or a failure after a silent start would go unwritten.
  SetTarget(ErrorLogPath());
  if (FAILED(result)) {
    UninitializeAll();
    if (DisableShowCursor().load() == 0) ShowCursor(TRUE);
    SetPrinting(true);
    return Report(result, kModule, __LINE__);
  }
  SetPrinting(true);
  return Report(result, kModule, __LINE__);
}

HRESULT UninitializeAll() {
  VireoState* state = GetVireoState();
  if (!state) return S_OK;
  EngineRuntime& runtime = Runtime();
  // Play mode ends first, while the surfaces, the audio driver and DirectDraw it works with still
  // exist.
  if (state->primarySurface || state->currentMode) StopPlayMode(0);
  runtime.forceRegistry.Restore();
  if (state->directDraw) state->directDraw->RestoreDisplayMode();
  // The driver was built on the mixer, so it is stopped and destroyed before the mixer's reference
  // is given up.
  if (runtime.audioDriver) {
    runtime.audioDriver->StopAudio(0.0f);
    runtime.audioDriver.reset();
  }
  if (runtime.mixer) runtime.mixer->Release();
  runtime.mixer = nullptr;
  if (state->directDraw) state->directDraw->Release();
  state->directDraw = nullptr;
  if (runtime.directDraw) runtime.directDraw->Release();
  runtime.directDraw = nullptr;
  if (state->engineWindow) {
    // The default procedure takes over before the window is destroyed. Otherwise EngineWindowProc
    // would pass WM_DESTROY on under the client's own handle, and the client could take it for the
    // end of its own window.
    SetWindowLongPtrA(state->engineWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
    DestroyWindow(state->engineWindow);
    state->engineWindow = nullptr;
  }
  // Goes last, because the steps above still read their pointers from the state.
  DestroyVireoState();
  return S_OK;
}

// Lets a client ask whether a saved analysis can be read without starting the engine. E_FAIL is
// returned without a report.
HRESULT CheckSavedState() {
  OpenLogs();
  return ReadSavedAnalysis() ? S_OK : E_FAIL;
}

}  // namespace vireo::engine
