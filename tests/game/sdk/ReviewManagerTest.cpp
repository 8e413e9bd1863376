/*
 * Checks a review request by its visible effects: the address handed to the store opener, the log
 * line and the request count. ReviewManager keeps static state, so the fixture resets it before
 * and after each test.
 */
#include "sdk/review/ReviewManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

using engine::LogCapture;
using engine::LogLevel;
using sdk::ReviewManager;

namespace {

class ReviewManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { ReviewManager::ResetForTests(); }
    void TearDown() override { ReviewManager::ResetForTests(); }
};

}  // namespace

TEST_F(ReviewManagerTest, ARequestOpensTheStorePageOfThisApp) {
    EXPECT_EQ(ReviewManager::StoreUrl(), std::string("market://details?id=") + MUSTER_PACKAGE_ID);
    std::vector<std::string> opened;
    // The opener writes to a local vector by reference, so it must not be called once this test
    // has ended.
    ReviewManager::SetStoreOpener([&](const std::string& url) { opened.push_back(url); });
    LogCapture log;
    ReviewManager::RequestReview();
    EXPECT_EQ(opened, (std::vector<std::string>{ReviewManager::StoreUrl()}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Review] in-app review requested: market://details?id="));
    EXPECT_EQ(ReviewManager::RequestCount(), 1);
}

TEST_F(ReviewManagerTest, WithoutAnOpenerTheRequestIsOnlyLogged) {
    LogCapture log;
    ReviewManager::RequestReview();
    ReviewManager::RequestReview();
    EXPECT_EQ(ReviewManager::RequestCount(), 2);
    // One line per request: a repeated request is logged again.
    EXPECT_EQ(log.Count(LogLevel::Info), 2);
}
