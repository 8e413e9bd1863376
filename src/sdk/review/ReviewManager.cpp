#include "sdk/review/ReviewManager.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace sdk {

namespace {

struct State {
    ReviewManager::StoreOpener opener;
    int requests = 0;
};

State& Current() {
    MUSTER_REGISTER_RESET("ReviewManager", Game, &ReviewManager::ResetForTests);
    static State state;
    return state;
}

}  // namespace

std::string ReviewManager::StoreUrl() {
    return std::string("market://details?id=") + MUSTER_PACKAGE_ID;
}

void ReviewManager::RequestReview() {
    const std::string url = StoreUrl();
    ++Current().requests;
    engine::Log::Info("[Review] in-app review requested: " + url);
    // A copy, so an opener that replaces itself does not pull the rug from under this call.
    StoreOpener opener = Current().opener;
    if (opener) opener(url);
}

void ReviewManager::SetStoreOpener(StoreOpener opener) {
    Current().opener = std::move(opener);
}

int ReviewManager::RequestCount() {
    return Current().requests;
}

void ReviewManager::ResetForTests() {
    Current() = State{};
}

}  // namespace sdk
