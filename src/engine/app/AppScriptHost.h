// AppScriptHost: lets the script runner drive the real app (windowed or
// headless) frame by frame.
#pragma once

#include "engine/app/App.h"
#include "engine/app/Platform.h"
#include "engine/app/ScriptHost.h"

namespace engine {

class AppScriptHost final : public ScriptHost {
  public:
    explicit AppScriptHost(App& app) : app(app) {}

    void StepFrame() override { app.StepFrame(); }
    float FrameDt() const override { return app.FrameDt(); }
    void SetFocus(bool hasFocus) override { app.SetFocus(hasFocus); }
    void AdvanceWallClock(double seconds) override { app.AdvanceWallClock(seconds); }
    glm::ivec2 ScreenSize() const override { return app.DrawableSize(); }

  private:
    App& app;
};

}  // namespace engine
