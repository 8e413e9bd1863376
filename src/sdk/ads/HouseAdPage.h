// HouseAdPage: how the house ad network puts an advertisement on screen, as a phone's ad activity
// would: full screen over everything, taking every input, with the game unfocused (its clock stands
// still) while it is up. A house promotion (an animated fighter, a title), a countdown on the real
// clock (headless and scripted runs advance it by the frame step), `skipBtn` from the start and
// `closeBtn` once a rewarded video has run its length (skipping pays nothing), an interstitial's
// `closeBtn` after its delay. HouseBanner is the banner strip across the bottom.
// Not a game page: the game's UIManager does not know it, as it would not know an SDK's activity.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "sdk/ads/HouseAdNetwork.h"

namespace sdk::ads {

// Screen canvases draw by sorting order: both sit above every page of the game.
inline constexpr int kHouseAdPageSortingOrder = 32000;
inline constexpr int kHouseBannerSortingOrder = 31000;

class HouseAdView : public engine::Component {
    MUSTER_COMPONENT(HouseAdView)

  public:
    // Builds the page for `session` as a root of the persistent scene and takes the focus.
    static HouseAdView* Open(std::shared_ptr<HouseAdSession> session);

    engine::Ref<engine::ui::Button> closeBtn;
    engine::Ref<engine::ui::Button> skipBtn;
    engine::Ref<engine::ui::Button> promoBtn;  // the promotion: a tap is a click on the advertisement
    engine::Ref<engine::ui::Text> countdownText;
    engine::Ref<engine::ui::Image> progressFill;
    engine::Ref<engine::GameObject> fighter;
    engine::Ref<engine::GameObject> blade;

    // Real seconds the advertisement has been up.
    float Elapsed() const { return elapsed; }
    // Closes the page; pays only when the rewarded video had run its length.
    void CloseAd();

  protected:
    void Update(float deltaTime) override;
    void OnDestroy() override;

  private:
    void Refresh();

    std::shared_ptr<HouseAdSession> session;
    float elapsed = 0.0f;
    bool displayed = false;
    bool completed = false;
    bool closing = false;
};

// The banner strip: `options.height` pixels tall across the bottom of the window.
class HouseBannerView : public engine::Component {
    MUSTER_COMPONENT(HouseBannerView)

  public:
    static HouseBannerView* Open(const BannerOptions& options);
    engine::Ref<engine::GameObject> strip;
    engine::Ref<engine::ui::Text> label;
    BannerOptions options;

  protected:
    void LateUpdate(float deltaTime) override;
};

// The presenter the network uses when it is given none.
std::shared_ptr<HouseAdPresenter> MakeHouseAdPagePresenter();

}  // namespace sdk::ads
