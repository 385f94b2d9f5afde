/*
 * Keeps one process-wide record block: the engine state pointer, and beside it the mode records,
 * header and flags that outlive the state. EnsureVireoState builds the state under the lock and
 * gives it pointers into those records, so destroying and rebuilding the state does not move them.
 * The loaded flag, read at that moment, decides whether construction keeps their contents or
 * empties them, so it has to be set before the state is created.
 */
#include "base/vireo_state.h"

#include <mutex>
#include <new>

#include "base/engine_palette.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

struct ProcessRecords {
  std::mutex lock;  // guards the state pointer's creation and destruction
  std::unique_ptr<VireoState> state;
  std::array<ModeResult, 3> modeResults{EmptyModeResult(), EmptyModeResult(), EmptyModeResult()};
  SavedAnalysisHeader header{};
  std::atomic<bool> analysisLoaded{false};
  std::atomic<int> disableShowCursor{0};
  std::atomic<std::uint32_t> audioTicks{0};
};

// The function-local static is built on the first call, which C++ makes safe between threads.
ProcessRecords& Records() {
  static ProcessRecords records;
  return records;
}

}  // namespace

VireoState::VireoState(std::array<ModeResult, 3>* results, SavedAnalysisHeader* header, bool loaded)
    : analysisLoaded(loaded ? 1 : 0), savedHeader(header), modeResults(results) {
  // With a loaded analysis the records already hold its results and must survive construction.
  if (!loaded) {
    results->fill(EmptyModeResult());
    *header = SavedAnalysisHeader{};
  }
  InitFixedPalette();
  blackIndex = NearestPaletteIndex(0x000000);
}

// The lock covers only the fetch of the pointer. A caller must not go on using the result across
// DestroyVireoState.
VireoState* GetVireoState() {
  std::lock_guard guard(Records().lock);
  return Records().state.get();
}

HRESULT EnsureVireoState() {
  ProcessRecords& records = Records();
  std::lock_guard guard(records.lock);
  // Repeated calls keep the existing state, so pointers to it stay valid.
  if (records.state) return S_OK;
  try {
    records.state = std::make_unique<VireoState>(&records.modeResults, &records.header, records.analysisLoaded.load());
  } catch (const std::bad_alloc&) {
    return VIREO_E_CREATE_STATE;
  }
  return S_OK;
}

void DestroyVireoState() {
  std::lock_guard guard(Records().lock);
  Records().state.reset();
}

std::array<ModeResult, 3>& ModeResults() { return Records().modeResults; }
SavedAnalysisHeader& SavedHeader() { return Records().header; }
bool AnalysisLoaded() { return Records().analysisLoaded.load(); }
void SetAnalysisLoaded(bool loaded) { Records().analysisLoaded.store(loaded); }

void ClearAnalysis() {
  Records().modeResults.fill(EmptyModeResult());
  Records().header = SavedAnalysisHeader{};
}

ModeResult* ModeResultForDepth(int depth) {
  switch (depth) {
    case 8: return &Records().modeResults[0];
    case 15: return &Records().modeResults[1];
    case 16: return &Records().modeResults[2];
    default: return nullptr;
  }
}

int CurrentPlayDepth() {
  VireoState* state = GetVireoState();
  if (state == nullptr || state->currentMode == nullptr) return 0;
  return state->currentMode->depth;
}

std::string LocalDllSuffix() {
  VireoState* state = GetVireoState();
  return state != nullptr ? state->localDllSuffix : std::string();
}

std::atomic<int>& DisableShowCursor() { return Records().disableShowCursor; }
std::atomic<std::uint32_t>& AudioTickCount() { return Records().audioTicks; }

}  // namespace vireo
