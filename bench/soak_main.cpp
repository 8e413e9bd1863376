// muster_soak: plays headless battles of the real game one after another (the full board against stage
// 21, back to the board through the result page each time) and prints the resident set size at the start,
// at every tenth of the run and at the end. A steady game keeps its size: the figure at the end should be
// within a few percent of the one after the first thousand battles.
//   muster_soak [BATTLES]     (default 10000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RealGame.h"

int main(int argc, char** argv) {
    long battles = 10000;
    if (argc > 1) {
        char* end = nullptr;
        battles = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || battles < 1 || battles > 10'000'000) {
            std::fprintf(stderr, "muster_soak: BATTLES must be a whole number from 1 to 10000000, not '%s'\n",
                         argv[1]);
            return 2;
        }
    }
    bench::RealGame game;
    if (!game.RunToBoard()) {
        std::fprintf(stderr, "muster_soak: %s\n", game.error().c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    auto report = [&](long played) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("battles %ld  rss_mb %.1f  wall_s %.1f\n", played,
                    static_cast<double>(bench::ResidentBytes()) / (1024.0 * 1024.0), seconds);
        std::fflush(stdout);
    };
    report(0);
    const long step = std::max(1L, battles / 10);
    for (long played = 1; played <= battles; ++played) {
        if (!game.StartBattle() || game.RunBattle() < 0 || !game.BackToBoard()) {
            std::fprintf(stderr, "muster_soak: battle %ld: %s\n", played, game.error().c_str());
            return 1;
        }
        if (played % step == 0 || played == battles) report(played);
    }
    return 0;
}
