/*
 * Builds a full-screen advertisement page and a bottom banner from engine UI objects and drives
 * them frame by frame. The presenter hands a session to HouseAdView::Open, which builds the tree,
 * fills the view's refs and takes the focus from the game. From then on Update adds up real time,
 * reports progress to the session and animates the fighter, while Refresh turns the elapsed time
 * into button visibility, countdown and progress bar. Button taps end in CloseAd or in the
 * session's Clicked. The closing flag ties Update, CloseAd and OnDestroy together, so that the
 * view closes its session once.
 */
#include "sdk/ads/HouseAdPage.h"

#include <cmath>
#include <map>

#include "engine/core/Dispatcher.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace sdk::ads {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector4;
namespace ui = engine::ui;

// Anchors are fractions of the parent. Equal anchors give a box of exactly `size`; with anchors
// apart, `size` is added to the span between them, so 0 fills the span and -40 leaves 20 units
// free at each end when the pivot is in the middle. Set takes the pivot before the position,
// unlike the parameters here.
GameObject* Box(const char* name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                Vector2 size, Vector2 pivot = Vector2(0.5f)) {
    GameObject* o = GameObject::Create(name, parent);
    o->AddComponent<ui::RectTransform>()->Set(anchorMin, anchorMax, pivot, pos, size);
    return o;
}
GameObject* Centered(const char* name, GameObject* parent, Vector2 pos, Vector2 size) {
    return Box(name, parent, Vector2(0.5f), Vector2(0.5f), pos, size);
}
// Shapes ignore touches unless `raycast` is set, so decoration does not get in the way of the
// button or backdrop behind it.
ui::Image* Paint(GameObject* o, Vector4 color, float radius = 0.0f, bool raycast = false) {
    auto* image = o->AddComponent<ui::Image>();
    image->SetColor(color);
    image->SetCornerRadius(radius);
    image->raycastTarget = raycast;
    return image;
}
ui::Text* Label(GameObject* o, const std::string& text, float size, Vector4 color) {
    auto* label = o->AddComponent<ui::Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetColor(color);
    label->SetAlignment(ui::TextAnchor::MiddleCenter);
    // A tap on a caption has to reach the button face under it.
    label->raycastTarget = false;
    return label;
}
// A corner radius of half the height gives round ends: 96 high gives 48. The face takes the
// touches for the button, and the caption scales with the height, 140 giving a font size of 58.8.
ui::Button* PillButton(const char* name, GameObject* parent, Vector2 anchor, Vector2 pos, Vector2 size,
                       Vector4 color, const std::string& text) {
    GameObject* o = Box(name, parent, anchor, anchor, pos, size);
    ui::Image* face = Paint(o, color, size.y * 0.5f, true);
    auto* button = o->AddComponent<ui::Button>();
    button->targetGraphic = engine::Ref<ui::Graphic>(face);
    Label(Centered("label", o, Vector2(0.0f), size), text, size.y * 0.42f, Vector4(1.0f));
    return button;
}
// Page and banner are each a root of their own in the persistent scene, so neither hangs under a
// page of the game.
GameObject* ScreenCanvas(const char* name, int sortingOrder) {
    GameObject* root = GameObject::Create(name, engine::SceneManager::PersistentScene());
    root->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
    root->AddComponent<ui::RectTransform>();
    return root;
}

// The house promotion's hero: a melee fighter of the game built from rounded shapes.
GameObject* BuildFighter(GameObject* parent, engine::Ref<GameObject>& blade) {
    // Update rewrites this position on each frame as 120 plus the bob, so a new resting height has
    // to be changed in both places.
    GameObject* fighter = Centered("fighter", parent, Vector2(0.0f, 120.0f), Vector2(420.0f, 560.0f));
    const Vector4 armour(0.20f, 0.45f, 0.90f, 1.0f);
    const Vector4 skin(0.98f, 0.80f, 0.62f, 1.0f);
    // The parts are made from back to front: the eyes come after the head they lie on, the boss
    // after the shield.
    Paint(Centered("shadow", fighter, Vector2(0.0f, -270.0f), Vector2(340.0f, 60.0f)),
          Vector4(0.0f, 0.0f, 0.0f, 0.35f), 30.0f);
    Paint(Centered("legL", fighter, Vector2(-60.0f, -200.0f), Vector2(80.0f, 130.0f)),
          Vector4(0.15f, 0.2f, 0.35f, 1), 30);
    Paint(Centered("legR", fighter, Vector2(60.0f, -200.0f), Vector2(80.0f, 130.0f)),
          Vector4(0.15f, 0.2f, 0.35f, 1), 30);
    Paint(Centered("body", fighter, Vector2(0.0f, -40.0f), Vector2(260.0f, 260.0f)), armour, 90.0f);
    Paint(Centered("belt", fighter, Vector2(0.0f, -110.0f), Vector2(262.0f, 36.0f)),
          Vector4(0.45f, 0.28f, 0.1f, 1), 10);
    Paint(Centered("head", fighter, Vector2(0.0f, 160.0f), Vector2(180.0f, 180.0f)), skin, 90.0f);
    Paint(Centered("helmet", fighter, Vector2(0.0f, 215.0f), Vector2(200.0f, 90.0f)),
          Vector4(0.75f, 0.78f, 0.85f, 1), 45);
    Paint(Centered("crest", fighter, Vector2(0.0f, 275.0f), Vector2(40.0f, 70.0f)),
          Vector4(0.95f, 0.25f, 0.2f, 1), 20);
    Paint(Centered("eyeL", fighter, Vector2(-35.0f, 150.0f), Vector2(24.0f, 30.0f)),
          Vector4(0.1f, 0.1f, 0.15f, 1), 12);
    Paint(Centered("eyeR", fighter, Vector2(35.0f, 150.0f), Vector2(24.0f, 30.0f)),
          Vector4(0.1f, 0.1f, 0.15f, 1), 12);
    Paint(Centered("shield", fighter, Vector2(-170.0f, -30.0f), Vector2(150.0f, 190.0f)),
          Vector4(0.85f, 0.65f, 0.15f, 1), 60);
    Paint(Centered("boss", fighter, Vector2(-170.0f, -30.0f), Vector2(56.0f, 56.0f)),
          Vector4(0.55f, 0.35f, 0.08f, 1), 28);
    // The blade turns about the fist, which is the pivot of its rect.
    GameObject* arm = Box("blade", fighter, Vector2(0.5f), Vector2(0.5f), Vector2(165.0f, -40.0f),
                          Vector2(44.0f, 300.0f), Vector2(0.5f, 0.1f));
    Paint(arm, Vector4(0.88f, 0.9f, 0.95f, 1.0f), 18.0f);
    // A child of the blade, so it swings along. Its offset counts from the middle of the blade's
    // rect, which lies 300 * (0.5 - 0.1) = 120 above the pivot; -105 therefore puts the hilt 15
    // above the fist.
    Paint(Centered("hilt", arm, Vector2(0.0f, -105.0f), Vector2(110.0f, 30.0f)),
          Vector4(0.45f, 0.28f, 0.1f, 1), 12);
    // Handed out separately because Update turns the blade on its own, on top of the bob of the
    // whole fighter.
    blade = engine::Ref<GameObject>(arm);
    return fighter;
}

class PagePresenter : public HouseAdPresenter {
  public:
    void Present(std::shared_ptr<HouseAdSession> session) override { HouseAdView::Open(std::move(session)); }
    void SetBannerVisible(const std::string& adUnit, bool visible, const BannerOptions& options) override {
        // The lookup adds an empty ref for an ad unit seen for the first time, which then counts
        // as not shown. Showing a unit whose banner is already up changes nothing, not even its
        // options; it has to be hidden first.
        engine::Ref<GameObject>& banner = banners[adUnit];
        if (visible && !banner) {
            if (HouseBannerView* view = HouseBannerView::Open(options))
                banner = engine::Ref<GameObject>(view->gameObject());
        } else if (!visible && banner) {
            engine::Object::Destroy(banner.Get());
            // Cleared so that the next show builds a new banner.
            banner = {};
        }
    }

  private:
    std::map<std::string, engine::Ref<GameObject>> banners;
};

}  // namespace

HouseAdView* HouseAdView::Open(std::shared_ptr<HouseAdSession> session) {
    if (!session) return nullptr;
    // Read before the session is moved into the view below; after that the local pointer is empty.
    const bool rewarded = session->kind() == AdKind::Rewarded;
    GameObject* root = ScreenCanvas("HouseAdPage", kHouseAdPageSortingOrder);
    // Everything under the page is covered and no touch reaches it.
    GameObject* backdrop = Box("backdrop", root, Vector2(0.0f), Vector2(1.0f), Vector2(0.0f), Vector2(0.0f));
    Paint(backdrop, Vector4(0.08f, 0.10f, 0.22f, 1.0f), 0.0f, true);
    Paint(Box("sky", root, Vector2(0.0f, 0.45f), Vector2(1.0f, 1.0f), Vector2(0.0f), Vector2(0.0f)),
          Vector4(0.16f, 0.30f, 0.62f, 1.0f));
    Paint(Box("ground", root, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.45f), Vector2(0.0f), Vector2(0.0f)),
          Vector4(0.55f, 0.40f, 0.22f, 1.0f));

    // The view is added before the promotion is built because BuildFighter writes straight into
    // its `blade` ref.
    auto* view = root->AddComponent<HouseAdView>();
    view->session = std::move(session);

    GameObject* promo = Centered("promo", root, Vector2(0.0f, 80.0f), Vector2(900.0f, 1200.0f));
    // Fully transparent yet a raycast target: the whole 900 by 1200 area takes taps without being
    // seen.
    auto* promoImage = Paint(promo, Vector4(1.0f, 1.0f, 1.0f, 0.0f), 0.0f, true);
    auto* promoButton = promo->AddComponent<ui::Button>();
    promoButton->targetGraphic = engine::Ref<ui::Graphic>(promoImage);
    view->promoBtn = engine::Ref<ui::Button>(promoButton);
    view->fighter = engine::Ref<GameObject>(BuildFighter(promo, view->blade));

    GameObject* title = Centered("title", promo, Vector2(0.0f, 570.0f), Vector2(900.0f, 140.0f));
    Label(title, "MUSTER", 120.0f, Vector4(1.0f, 0.86f, 0.25f, 1.0f));
    Label(Centered("tagline", promo, Vector2(0.0f, 470.0f), Vector2(900.0f, 70.0f)),
          "Merge fighters. Win battles.", 52.0f, Vector4(1.0f));
    // The green button only passes its tap on to the promotion's button, so both share the one
    // listener added further down. The raw pointer holds because that button sits on this one's
    // parent.
    PillButton("playNow", promo, Vector2(0.5f), Vector2(0.0f, -380.0f), Vector2(520.0f, 140.0f),
               Vector4(0.22f, 0.72f, 0.28f, 1.0f), "PLAY FREE")
        ->onClick.AddListener([promoButton] { promoButton->onClick.Invoke(); });

    Label(Box("adTag", root, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f), Vector2(140.0f, -190.0f),
              Vector2(120.0f, 56.0f)),
          "Ad", 40.0f, Vector4(1.0f, 1.0f, 1.0f, 0.7f));
    GameObject* countdown = Box("countdownText", root, Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f),
                                Vector2(0.0f, -90.0f), Vector2(600.0f, 80.0f));
    view->countdownText = engine::Ref<ui::Text>(Label(countdown, "", 54.0f, Vector4(1.0f)));

    // Stretched along the bottom edge and 120 units narrower than the page, 60 at each side: a
    // page 1080 wide gets a bar of 960.
    GameObject* track = Box("progress", root, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 40.0f),
                            Vector2(-120.0f, 24.0f));
    Paint(track, Vector4(1.0f, 1.0f, 1.0f, 0.25f), 12.0f);
    GameObject* fill = Box("fill", track, Vector2(0.0f), Vector2(1.0f), Vector2(0.0f), Vector2(0.0f));
    auto* fillImage = Paint(fill, Vector4(1.0f, 0.86f, 0.25f, 1.0f), 12.0f);
    fillImage->SetFillMethod(ui::FillMethod::Horizontal);
    fillImage->SetFillAmount(0.0f);
    view->progressFill = engine::Ref<ui::Image>(fillImage);

    // The listeners capture a Ref and check it on each tap instead of trusting a raw view pointer.
    engine::Ref<HouseAdView> self(view);
    // An interstitial gets no skip button, so `skipBtn` stays empty and its users have to test it.
    if (rewarded) {
        ui::Button* skip = PillButton("skipBtn", root, Vector2(0.0f, 1.0f), Vector2(160.0f, -90.0f),
                                      Vector2(220.0f, 96.0f), Vector4(0.0f, 0.0f, 0.0f, 0.55f), "Skip");
        skip->onClick.AddListener([self] {
            if (HouseAdView* v = self.Get()) v->CloseAd();
        });
        view->skipBtn = engine::Ref<ui::Button>(skip);
    }
    ui::Button* close = PillButton("closeBtn", root, Vector2(1.0f, 1.0f), Vector2(-110.0f, -90.0f),
                                   Vector2(120.0f, 120.0f), Vector4(0.0f, 0.0f, 0.0f, 0.65f), "X");
    close->onClick.AddListener([self] {
        if (HouseAdView* v = self.Get()) v->CloseAd();
    });
    close->gameObject()->SetActive(false);
    view->closeBtn = engine::Ref<ui::Button>(close);
    // A click is only reported; the page stays up and its clock runs on.
    promoButton->onClick.AddListener([self] {
        if (HouseAdView* v = self.Get(); v && v->session) v->session->Clicked();
    });

    // Sets countdown, buttons and bar for zero elapsed time, so the page is right before its first
    // Update. An interstitial with no delay shows its close button at once.
    view->Refresh();
    // The ad covers the game the way another activity does on the phone: the game loses focus.
    engine::Runtime::SetFocus(false);
    return view;
}

void HouseAdView::Update(float) {
    if (closing || !session) return;
    // Reported from the first Update rather than from Open, so the session hears of it once the
    // page is built and its caller has returned.
    if (!displayed) {
        displayed = true;
        session->Displayed();
    }
    // Real time: the game clock stands still while the advertisement is up.
    elapsed += engine::Time::unscaledDeltaTime();
    // The window may get its focus back (a click on it) while the advertisement is still up: the game
    // stays unfocused until the close. Taken away between frames, not in the middle of the update pass.
    if (engine::Runtime::HasFocus()) {
        // The page may close before the posted call runs. Without the `closing` test that call
        // would take away the focus CloseAd has just given back to the game.
        engine::Ref<HouseAdView> self(this);
        engine::MainThreadDispatcher::Get().Post([self] {
            if (HouseAdView* v = self.Get(); v && !v->closing) engine::Runtime::SetFocus(false);
        });
    }
    // `completed` lets this through once. It has to come before Refresh, which shows the close
    // button of a rewarded video by that flag. Interstitials do not report completion.
    if (session->kind() == AdKind::Rewarded && !completed && elapsed >= session->videoSeconds()) {
        completed = true;
        session->Completed();
    }
    if (fighter) {
        // Swings 18 units either way, so the fighter moves between 102 and 138, once in about 1.6
        // seconds.
        const float bob = std::sin(elapsed * 4.0f) * 18.0f;
        fighter->transform().SetLocalPosition(engine::Vector3(0.0f, 120.0f + bob, 0.0f));
    }
    // Turns between -60 and 20 degrees around the fist, about once a second.
    if (blade)
        blade->transform().SetLocalEulerAngles(
            engine::Vector3(0.0f, 0.0f, -20.0f + 40.0f * std::sin(elapsed * 6.0f)));
    Refresh();
}

// Derives the visible state from `elapsed` and `completed` alone, so it can be called at any time.
// For a rewarded video of 30 s at 12.3 s, 17.7 s are left: the text says 18 s, the bar stands at
// 0.41 and skip is shown instead of close.
void HouseAdView::Refresh() {
    if (!session) return;
    const bool rewarded = session->kind() == AdKind::Rewarded;
    const float length = rewarded ? session->videoSeconds() : session->closeAfter();
    const float left = std::max(0.0f, length - elapsed);
    const bool canClose = rewarded ? completed : elapsed >= session->closeAfter();
    if (closeBtn) closeBtn->gameObject()->SetActive(canClose);
    if (skipBtn) skipBtn->gameObject()->SetActive(!canClose);
    if (countdownText) {
        // Rounded up, so 0.2 s left still reads 1 and the count does not reach 0 early.
        const int seconds = static_cast<int>(std::ceil(left));
        if (rewarded)
            countdownText->SetText(canClose ? "Reward earned"
                                            : "Reward in " + std::to_string(seconds) + " s");
        else
            countdownText->SetText(canClose ? "" : std::to_string(seconds));
    }
    // A length of 0 counts as finished, which also avoids dividing by it.
    if (progressFill) progressFill->SetFillAmount(length > 0.0f ? std::min(1.0f, elapsed / length) : 1.0f);
}

// Skip and close both end here; they differ only in whether Update has reported Completed to the
// session before.
void HouseAdView::CloseAd() {
    if (closing) return;
    // Set before the session is told, so a second call returns at once and OnDestroy does not
    // close the session again.
    closing = true;
    if (session) session->Close();
    Destroy(gameObject());
    engine::Runtime::SetFocus(true);
}

void HouseAdView::OnDestroy() {
    // Taken away by something else (a scene teardown): the advertisement still ends, without reward.
    if (!closing && session) session->Close();
    session.reset();
}

// The strip's height of 150 is only a starting value; LateUpdate replaces it with the size from
// the options, of which the view keeps a copy.
HouseBannerView* HouseBannerView::Open(const BannerOptions& options) {
    GameObject* root = ScreenCanvas("HouseBanner", kHouseBannerSortingOrder);
    auto* view = root->AddComponent<HouseBannerView>();
    view->options = options;
    GameObject* strip = Box("strip", root, Vector2(0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f),
                            Vector2(0.0f, 150.0f), Vector2(0.5f, 0.0f));
    // The strip is a raycast target, so a tap on it does not go through to the game.
    Paint(strip, Vector4(0.10f, 0.10f, 0.14f, 0.95f), 0.0f, true);
    Paint(Box("accent", strip, Vector2(0.0f), Vector2(0.0f, 1.0f), Vector2(0.0f), Vector2(16.0f, 0.0f),
              Vector2(0.0f, 0.5f)),
          Vector4(1.0f, 0.86f, 0.25f, 1.0f));
    auto* label =
        Label(Box("label", strip, Vector2(0.0f), Vector2(1.0f), Vector2(0.0f), Vector2(-40.0f, 0.0f)),
              "MUSTER  -  merge fighters, win battles", 60.0f, Vector4(1.0f, 1.0f, 1.0f, 0.85f));
    label->SetWrap(false);
    view->strip = engine::Ref<GameObject>(strip);
    view->label = engine::Ref<ui::Text>(label);
    return view;
}

// Runs each frame, so the strip follows a change of the canvas scale. Dividing by the scale turns
// pixels into canvas units: 100 pixels at scale 2 are 50 units, with a font size of 22.5. A width
// of 0 or less means the full window width, done with anchors 0 and 1; otherwise the strip is
// centred.
void HouseBannerView::LateUpdate(float) {
    // The strip is sized in window pixels, whatever the canvas' scale.
    auto* canvas = GetComponent<ui::Canvas>();
    if (!strip || !canvas || canvas->scaleFactor() <= 0.0f) return;
    auto* rect = strip->GetComponent<ui::RectTransform>();
    const float width = options.width > 0.0f ? options.width / canvas->scaleFactor() : 0.0f;
    const float height = options.height / canvas->scaleFactor();
    rect->Set(Vector2(options.width > 0.0f ? 0.5f : 0.0f, 0.0f),
              Vector2(options.width > 0.0f ? 0.5f : 1.0f, 0.0f), Vector2(0.5f, 0.0f), Vector2(0.0f),
              Vector2(width, height));
    // Sets the font size only when it has changed, not on each frame.
    if (label && label->fontSize() != height * 0.45f) label->SetFontSize(height * 0.45f);
}

// Each presenter keeps its own map of banners, so a banner has to be hidden through the presenter
// that showed it.
std::shared_ptr<HouseAdPresenter> MakeHouseAdPagePresenter() {
    return std::make_shared<PagePresenter>();
}

}  // namespace sdk::ads
