// ShowInfoPage: recruiting fighters for gold or a reward ad, and which recruit buttons show.
#include "game/board/ShowInfoPage.h"

#include <random>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "game/board/ShowInfoPageInternal.h"
#include "game/data/ConstType.h"
#include "game/data/GlobalData.h"
#include "game/framework/GameCommon.h"
#include "game/services/AdsController.h"

using namespace show_info_page;

namespace {

// Turns a click on a recruit button into new fighters, then works out afresh what the buttons
// offer. Gold clicks pay and add the fighter at once; ad clicks hand over a callback, and the
// fighters come when it runs. Both paths go through RefreshAddButton and then save the record.
// RefreshAddButton gathers the gold, the prices and the super offer state kept in DataManager,
// lets DecideRecruitButtons choose without touching the page, and applies the answer. The reset
// registered here clears the replaceable draw function, so one set earlier does not carry over.
MUSTER_REGISTER_RESET("ShowInfoPage.drawSuperOfferKind", Game,
                      [] { ShowInfoPage::drawSuperOfferKind = nullptr; });

constexpr const char* kRecruitSound = "Audio/recruit.wav";

}  // namespace

// ---------------------------------------------------------------- recruiting

double ShowInfoPage::GetShortCost() const {
    return Dm().GetBuyRoleNeed(Ud().currentStage, 1);
}

// The 2 selects ranged pricing: GetBuyRoleNeed takes 1 as melee and any other value as ranged.
double ShowInfoPage::GetLongCost() const {
    return Dm().GetBuyRoleNeed(Ud().currentStage, 2);
}

void ShowInfoPage::OnAddShortGoldBtnClicked() {
    SetTrigger(addShortGoldBtn, "Click");
    PlaySound(kRecruitSound);
    // Read before the purchase, because raising stageNearIndex below changes what GetShortCost
    // returns.
    const double price = GetShortCost();
    if (price <= Ud().gold) {
        Ud().gold -= price;
        // Raised before RefreshAddButton so that the label shows the next price. With a buyRate of
        // 10, each purchase in the stage makes the following one 10 gold dearer through this
        // counter.
        Ud().stageNearIndex += 1;
        OnAddRole(ConstType::nearLowestId);
        RefreshAddButton();
        refreshUI();
        Dm().SaveUserData();
    }
    if (Ud().currentStage == 2) ReportGuide("第2关招募棋子");
}

void ShowInfoPage::OnAddLongGoldBtnClicked() {
    SetTrigger(addLongGoldBtn, "Click");
    PlaySound(kRecruitSound);
    const double price = GetLongCost();
    if (price <= Ud().gold) {
        Ud().gold -= price;
        // Ranged purchases have their own counter, so buying here leaves the stage part of the
        // melee price alone.
        Ud().stageFarIndex += 1;
        OnAddRole(ConstType::farLowestId);
        RefreshAddButton();
        refreshUI();
        Dm().SaveUserData();
    }
    if (Ud().currentStage == 1) ReportGuide("第1关招募棋子");
}

void ShowInfoPage::OnAddShortAdBtnClicked() {
    SetTrigger(addShortAdBtn, "Click");
    PlaySound(kRecruitSound);
    // The callback may run long after the click, so it holds a Ref and tests it: if the page has
    // gone by then, nothing is added.
    engine::Ref<ShowInfoPage> self(this);
    auto done = [self] {
        if (self) self->SeeShortAdOver();
    };
    // With reward ads switched off the reward is given at once, inside the click itself.
    if (!Dm().showRewardAd)
        done();
    else
        AdsController::PlayRewardAd(done, "2倍招募近战");
}

void ShowInfoPage::OnAddLongAdBtnClicked() {
    SetTrigger(addLongAdBtn, "Click");
    PlaySound(kRecruitSound);
    engine::Ref<ShowInfoPage> self(this);
    auto done = [self] {
        if (self) self->SeeLongAdOver();
    };
    if (!Dm().showRewardAd)
        done();
    else
        AdsController::PlayRewardAd(done, "2倍招募远程");
}

void ShowInfoPage::OnAddShortSuperAdBtnClicked() {
    PlaySound(kRecruitSound);
    engine::Ref<ShowInfoPage> self(this);
    auto done = [self] {
        if (self) self->SeeShortSuperAdOver();
    };
    if (!Dm().showRewardAd)
        done();
    else
        AdsController::PlayRewardAd(done, "4倍招募近战");
}

void ShowInfoPage::OnAddLongSuperAdBtnClicked() {
    PlaySound(kRecruitSound);
    engine::Ref<ShowInfoPage> self(this);
    auto done = [self] {
        if (self) self->SeeLongSuperAdOver();
    };
    if (!Dm().showRewardAd)
        done();
    else
        AdsController::PlayRewardAd(done, "4倍招募远程");
}

// Adds two melee fighters without taking gold or raising stageNearIndex here. The shortAdd2
// counter goes up before the save so that it is stored with the fighters.
void ShowInfoPage::SeeShortAdOver() {
    for (int i = 0; i < 2; ++i) OnAddRole(ConstType::nearLowestId);
    RefreshAddButton();
    Ud().shortAdd2 += 1;
    Dm().SaveUserData();
}

void ShowInfoPage::SeeLongAdOver() {
    for (int i = 0; i < 2; ++i) OnAddRole(ConstType::farLowestId);
    RefreshAddButton();
    Ud().longAdd2 += 1;
    Dm().SaveUserData();
}

void ShowInfoPage::SeeShortSuperAdOver() {
    for (int i = 0; i < 4; ++i) OnAddRole(ConstType::nearLowestId);
    // Must come before RefreshAddButton, which reads the waiting time and the offer kind. The
    // other way round, the refresh would still see the offer that has just been used.
    reduceSuperAdTime(true);
    RefreshAddButton();
    Ud().shortAdd4 += 1;
    Dm().SaveUserData();
}

void ShowInfoPage::SeeLongSuperAdOver() {
    for (int i = 0; i < 4; ++i) OnAddRole(ConstType::farLowestId);
    reduceSuperAdTime(true);
    RefreshAddButton();
    Ud().longAdd4 += 1;
    Dm().SaveUserData();
}

// True starts a new wait: it sets the flag, refills the waiting time and clears the offer kind, so
// a later offer chooses its side again. False only lowers the flag and leaves the remaining time
// and the kind as they are.
void ShowInfoPage::reduceSuperAdTime(bool isReduce) {
    DataManager& dm = Dm();
    if (isReduce) {
        dm.reduceSuperAdTime = true;
        dm.superAdTimeCold = GlobalData::GetSuperAdTime();
        dm.superAdType = "";
    } else {
        dm.reduceSuperAdTime = false;
    }
}

void ShowInfoPage::ShowOnlyRecruitButton(engine::ui::Button* keep) {
    for (engine::ui::Button* button : {addShortGoldBtn, addShortAdBtn, addShortSuperAdBtn, addLongGoldBtn,
                                       addLongAdBtn, addLongSuperAdBtn})
        SetShown(button, button == keep);
}

// Picks exactly one button per side: gold if affordable, otherwise the super ad if the offer is
// for that side, otherwise the plain ad. Example: gold 100, melee price 80, ranged price 120, no
// wait and no stored kind give "long", so the melee gold button and the ranged super ad show.
ShowInfoPage::RecruitButtons ShowInfoPage::DecideRecruitButtons(const RecruitState& state,
                                                                const std::function<int()>& draw) {
    RecruitButtons shown;
    const bool longAffordable = state.longCost < state.gold;
    const bool shortAffordable = state.shortCost < state.gold;
    shown.superOfferKind = state.superOfferKind;
    // During the wait there is no offer, and a side that cannot be afforded falls back to its
    // plain ad.
    if (state.superOfferCooling) {
        shown.superOfferKind = "";
    } else if (shown.superOfferKind.empty()) {
        // Set whenever a choice is made here, even if both sides are affordable and the kind stays
        // empty. A kind already stored is kept as it is, also when its side has become affordable
        // meanwhile.
        shown.offerNew = true;
        // The draw is needed only when both sides are out of reach; otherwise the offer goes to
        // the one side that is.
        if (!longAffordable && !shortAffordable)
            shown.superOfferKind = draw() == 1 ? "long" : "short";
        else if (!longAffordable)
            shown.superOfferKind = "long";
        else if (!shortAffordable)
            shown.superOfferKind = "short";
    }
    shown.longGold = longAffordable;
    shown.longSuperAd = !longAffordable && shown.superOfferKind == "long";
    shown.longAd = !longAffordable && !shown.longSuperAd;
    shown.shortGold = shortAffordable;
    shown.shortSuperAd = !shortAffordable && shown.superOfferKind == "short";
    shown.shortAd = !shortAffordable && !shown.shortSuperAd;
    return shown;
}

void ShowInfoPage::RefreshAddButton() {
    DataManager& dm = Dm();
    // Hidden before the stages part ways, so the guidance of stages 1 and 2 starts from the same
    // state on each refresh.
    SetShown(handbookBtn, false);
    SetShown(settingBtn, false);
    SetShown(blackNode, false);
    SetShown(moveAnimation, false);
    SetShown(moveAnimation2, false);
    SetText(shortText, GameCommon::GetShowStr(GetShortCost()));
    SetText(longText, GameCommon::GetShowStr(GetLongCost()));

    if (Ud().currentStage == 1) {
        GuideStageOne();
        return;
    }
    if (Ud().currentStage == 2) {
        GuideStageTwo();
        return;
    }

    SetShown(handbookBtn, true);
    SetShown(settingBtn, true);
    SetShown(playBtn, true);
    // The board has 15 cells, as in the ConstType fill orders. When it is full the summon button
    // goes, and the early return leaves the offer state as it was.
    if (dm.mySelfActors.size() >= 15) {
        SetShown(summonBtn, false);
        return;
    }
    SetShown(summonBtn, true);

    const double longCost = GetLongCost();
    const bool longAffordable = longCost < Ud().gold;
    // An unaffordable price starts the wait unless one is already running; the flag keeps repeated
    // refreshes from refilling it. This happens before the decision below, which therefore sees
    // the refilled time.
    if (longAffordable)
        SetText(longText, GameCommon::GetShowStr(longCost));
    else if (!dm.reduceSuperAdTime)
        reduceSuperAdTime(true);

    const double shortCost = GetShortCost();
    const bool shortAffordable = shortCost < Ud().gold;
    if (shortAffordable)
        SetText(shortText, GameCommon::GetShowStr(shortCost));
    else if (!dm.reduceSuperAdTime)
        reduceSuperAdTime(true);

    const RecruitButtons shown =
        DecideRecruitButtons({Ud().gold, shortCost, longCost, dm.superAdTimeCold > 0.0f, dm.superAdType}, [] {
            // Static, so successive draws continue one random sequence instead of starting it
            // again on each refresh.
            static engine::RandomStream random{"recruit.superOffer"};
            return drawSuperOfferKind ? drawSuperOfferKind()
                                      : std::uniform_int_distribution<int>(0, 1)(random);
        });
    // Stored so that the next refresh keeps the same side rather than drawing again.
    dm.superAdType = shown.superOfferKind;
    const bool offerNew = shown.offerNew;
    superOfferNew = offerNew;

    engine::Animator* playAnimator =
        playBtn != nullptr ? playBtn->gameObject()->GetComponent<engine::Animator>() : nullptr;
    // Switched on first because an earlier refresh may have switched it off for an offer that no
    // longer shows.
    if (playAnimator != nullptr) playAnimator->SetEnabled(true);
    SetShown(addLongGoldBtn, shown.longGold);
    SetShown(addLongAdBtn, shown.longAd);
    SetShown(addLongSuperAdBtn, shown.longSuperAd);
    SetShown(addShortGoldBtn, shown.shortGold);
    SetShown(addShortAdBtn, shown.shortAd);
    SetShown(addShortSuperAdBtn, shown.shortSuperAd);
    if (shown.longSuperAd) {
        // The progress shows on the refresh that made the offer; a later refresh that finds the
        // kind already stored hides it.
        SetShown(longProgress, offerNew);
        if (offerNew) engine::Log::Info("vok longProgress active");
    }
    if (shown.shortSuperAd) {
        SetShown(shortProgress, offerNew);
        if (offerNew) engine::Log::Info("vok shortProgress active");
    }
    // The super offer takes the eye: the play button stops pulsing while it shows.
    if (playAnimator != nullptr && (shown.longSuperAd || shown.shortSuperAd)) playAnimator->SetEnabled(false);
}
