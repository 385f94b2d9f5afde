// The show core's container reads bound to the loaded engine: the root class of a container and
// the bytes of one of its streams, both asked of the engine object the client holds.
#pragma once

#include <string>

#include "engineclient/engine_client.h"
#include "tellarion/show_engine.h"

namespace tellarion {

class EngineContainers final : public ShowEngine {
 public:
  explicit EngineContainers(const EngineClient* client) : client_(client) {}

  // Both answer E_FAIL when the client holds no engine (it may have released it since binding).
  HRESULT GetContainerClass(const char* file, GUID* root_class) override;
  HRESULT LoadContainerStream(const char* file, const char* stream, std::string* bytes) override;

 private:
  const EngineClient* client_;
};

}  // namespace tellarion
