// ReviewManager: stand-in for the store-review plugin. RequestReview() shows the in-app review flow,
// which on this platform means opening the app's store page: it logs the request and hands the store
// address to the opener the app installed (none by default). Not the game's rating prompt logic.
#pragma once

#include <functional>
#include <string>

namespace sdk {

class ReviewManager {
  public:
    using StoreOpener = std::function<void(const std::string& storeUrl)>;

    // "market://details?id=" followed by the app's package id.
    static std::string StoreUrl();
    static void RequestReview();
    // The desktop app hooks its open-URL here; an empty opener leaves only the log line.
    static void SetStoreOpener(StoreOpener opener);
    static int RequestCount();
    static void ResetForTests();
};

}  // namespace sdk
