/*
 * Answers container questions through the engine that the client holds at the moment of the call.
 * The pointer is fetched anew each time, because the client may release its engine between calls.
 * Outputs are written only on success.
 */
#include "engineclient/engine_containers.h"

#include <cstring>

#include "vireo/engine.h"

namespace tellarion {

HRESULT EngineContainers::GetContainerClass(const char* file, GUID* root_class) {
  IVireoEngine* engine = client_->engine();
  if (engine == nullptr || root_class == nullptr) return E_FAIL;
  vireo::RJVFileInfo info{};
  info.requestFlags = vireo::kRjvInfoClassId;
  if (const HRESULT result = engine->GetRJVinfo(file, &info); FAILED(result)) return result;
  static_assert(sizeof info.classId == sizeof(GUID));
  std::memcpy(root_class, info.classId, sizeof(GUID));
  return S_OK;
}

HRESULT EngineContainers::LoadContainerStream(const char* file, const char* stream, std::string* bytes) {
  IVireoEngine* engine = client_->engine();
  if (engine == nullptr || bytes == nullptr) return E_FAIL;
  void* data = nullptr;
  int count = 0;
  const HRESULT result = engine->LoadRJVstream(file, stream, &data, &count);
  // Ownership is taken before the result is checked, so the early returns below leave the data
  // with its owner.
  const vireo::RjvStreamBuffer buffer = vireo::AdoptRjvStream(data);
  if (FAILED(result)) return result;
  // A null buffer is fine for an empty stream only; a negative count would turn into a huge size
  // in the cast below.
  if (count < 0 || (buffer == nullptr && count != 0)) return E_FAIL;
  if (count == 0)
    bytes->clear();
  else
    bytes->assign(buffer.get(), std::size_t(count));
  return S_OK;
}

}  // namespace tellarion
