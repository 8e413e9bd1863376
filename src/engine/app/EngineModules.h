// EngineModules: registers every engine component type for templates and
// connects the layers that must not know each other (the event system asks
// the UI what is under the pointer, scripts read UI texts and rectangles).
// The app and the test harness call it once at start-up; it is idempotent.
#pragma once

namespace engine {

void InstallEngineModules();

}  // namespace engine
