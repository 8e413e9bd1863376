// BackKey: what the back key does (Android's back, Esc on the desktop; both arrive through the host
// activity). Over the board it closes the top page by pressing that page's own close button, so the
// page does what a tap would (a result page still pays); on the board itself it asks before quitting.
// Not a page: it only looks at the page stack and presses buttons.
#pragma once

#include <functional>
#include <string>
#include <vector>

class BackKey {
  public:
    // What "quit" does (the app's loop ending); the game installs it at start-up.
    static inline std::function<void()> quitRequest;

    static void Press();

    // The buttons a page's back key presses, in order of preference (the first active one wins);
    // a template part of that name with or without its trailing '@'.
    static const std::vector<std::string>& CloseButtonNames();

    static void ResetForTests() { quitRequest = nullptr; }
};
