// The script reader (--script FILE) on any text: every line is parsed and checked before anything runs.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "engine/app/ScriptHost.h"
#include "engine/app/ScriptRunner.h"

namespace {

// A host that runs no game: the reader is what is under test.
struct NoGame : engine::ScriptHost {
    void StepFrame() override {}
    float FrameDt() const override { return 1.0f / 60.0f; }
    void SetFocus(bool) override {}
    void AdvanceWallClock(double) override {}
    glm::ivec2 ScreenSize() const override { return {540, 960}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NoGame host;
    std::ostringstream out;
    engine::ScriptRunner runner(host, out);
    runner.Load(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz-script");
    return 0;
}
