#include "engine/core/Log.h"

int main() {
    engine::Log::Info("muster: headless game loop not wired yet");
    return 0;
}
