// A render engine lit from the library's default light position, for the engine tests.
#pragma once

#include "ctlkit/render_engine.h"

namespace look_test {

class Engine {
 public:
  Engine() {
    HRESULT hr = S_OK;
    engine_ = static_cast<ctlkit::NorvRenderEngine*>(ctlkit::NorvRenderEngine::CreateObject(nullptr, &hr));
    engine_->NonDelegatingAddRef();
    const LONG light[3] = {-200, -200, 200};
    engine_->BuildLightMap(light);
  }
  ~Engine() { engine_->NonDelegatingRelease(); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ctlkit::NorvRenderEngine* operator->() const { return engine_; }
  ctlkit::NorvRenderEngine& operator*() const { return *engine_; }

 private:
  ctlkit::NorvRenderEngine* engine_;
};

}  // namespace look_test
