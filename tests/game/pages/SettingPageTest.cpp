/*
 * Checks the settings page against the systems its switches control: stored settings, the audio
 * back end, the change event and the analytics log. A switch is judged by its toggle state, knob
 * position, track and icon, since these could disagree. Taps go through the real page, and the
 * sliding knob needs harness time before its end position can be read. The privacy link is caught
 * by a recording spawner, so no browser starts.
 */
#include <string>
#include <vector>

#include "SidePagesFixture.h"
#include "engine/app/Platform.h"
#include "engine/audio/AudioSystem.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "game/framework/EventManager.h"
#include "game/pages/SettingPage.h"

namespace {

// Values in the order the event delivered them. It outlives a single test, so a test must clear it
// before listening.
std::vector<int32_t> effectChanges;
void RecordEffectChange(int32_t value) {
    effectChanges.push_back(value);
}

}  // namespace

class SettingPageTest : public SidePagesFixture {
  protected:
    void TearDown() override {
        // The privacy test's spawner refers to a local vector that no longer exists by now.
        engine::Platform::SetSpawner({});
        SidePagesFixture::TearDown();
    }
    // The knob rests at x = -10.2 when the switch is on and at -129.4 when it is off. A value
    // between them means it is still sliding.
    float KnobX(const std::string& toggle) const {
        return harness->Find("Canvas/SettingPage//" + toggle + "/Checkmark")
            ->GetComponent<engine::ui::RectTransform>()
            ->anchoredPosition()
            .x;
    }
    bool TrackShown(const std::string& toggle) const {
        return Active("Canvas/SettingPage//" + toggle + "/Background");
    }
    // Counts over everything the null audio back end has recorded on the effect channel, so a
    // later call includes earlier clicks.
    static int Clicks() {
        int clicks = 0;
        for (const std::string& path : engine::AudioSystem::Null()->Played(engine::AudioChannel::Effect))
            if (path.find("click") != std::string::npos) ++clicks;
        return clicks;
    }
};

TEST_F(SettingPageTest, OpeningShowsTheStoredSwitchesAndStoresNothing) {
    Launch();
    // Only the vibrate switch gets a stored value. The other two have none and must show as on,
    // which is their default.
    engine::StoredSettings::SetInt("SETTING_VIBRATE", 0);
    ASSERT_NE(Push<SettingPage>(), nullptr);

    struct Row {
        const char* toggle;
        const char* onIcon;
        const char* offIcon;
        bool on;
    };
    for (const Row& row : std::vector<Row>{{"musicToggle", "musicon", "musicoff", true},
                                           {"effectToggle", "soundon", "soundoff", true},
                                           {"vibrateToggle", "shakeon", "shakeoff", false}}) {
        SCOPED_TRACE(row.toggle);
        EXPECT_EQ(harness->Find(std::string("Canvas/SettingPage//") + row.toggle)
                      ->GetComponent<engine::ui::Toggle>()
                      ->isOn(),
                  row.on);
        EXPECT_FLOAT_EQ(KnobX(row.toggle), row.on ? -10.2f : -129.4f);
        EXPECT_EQ(TrackShown(row.toggle), row.on);
        EXPECT_EQ(Active(std::string("Canvas/SettingPage//") + row.onIcon), row.on);
        EXPECT_EQ(Active(std::string("Canvas/SettingPage//") + row.offIcon), !row.on);
    }
    // An absent key reads as nullopt, so this catches a page that writes its defaults back while
    // setting up its toggles.
    EXPECT_EQ(harness->Setting("SETTING_SOUND"), std::nullopt);
    EXPECT_EQ(harness->Setting("SETTING_EFFECT"), std::nullopt);
    EXPECT_EQ(harness->Setting("SETTING_VIBRATE"), "0");
    const auto opened = analytics->Named("ui_open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Leading(opened[0].params, 1), R"({"ui_name":"set"})");
}

// The order matters in both directions. Switching off clicks while effects are still on, so one
// click is heard; switching on clicks while they are still off, so the count stays at 1. Storing
// first would swap the two results.
TEST_F(SettingPageTest, TheEffectSwitchClicksBeforeItStoresAndSlidesItsKnob) {
    Launch();
    ASSERT_NE(Push<SettingPage>(), nullptr);
    effectChanges.clear();
    EventManager::GetInstance().AddListener("EffectSettingChange", &RecordEffectChange);

    TapOrFail("Canvas/SettingPage//effectToggle");  // off: the click still sounds
    harness->Frames(1);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(harness->Setting("SETTING_EFFECT"), "0");
    EXPECT_GT(KnobX("effectToggle"), -129.4f);  // still sliding
    // The setting is already stored after one frame, but the track stays visible until the knob
    // has arrived.
    EXPECT_TRUE(TrackShown("effectToggle"));
    harness->Seconds(0.25);
    EXPECT_FLOAT_EQ(KnobX("effectToggle"), -129.4f);
    EXPECT_FALSE(TrackShown("effectToggle"));
    EXPECT_TRUE(Active("Canvas/SettingPage//soundoff"));

    TapOrFail("Canvas/SettingPage//effectToggle");  // on: silent, effects were off when it clicked
    harness->Seconds(0.25);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(harness->Setting("SETTING_EFFECT"), "1");
    EXPECT_FLOAT_EQ(KnobX("effectToggle"), -10.2f);
    EXPECT_TRUE(TrackShown("effectToggle"));
    EXPECT_TRUE(Active("Canvas/SettingPage//soundon"));
    // One event per tap, carrying the new value: 0 for off, then 1 for on.
    EXPECT_EQ(effectChanges, (std::vector<int32_t>{0, 1}));
}

TEST_F(SettingPageTest, TheMusicSwitchPausesAndResumesTheTrack) {
    Launch();  // loading is done: the start-up has resumed the music
    auto* audio = engine::AudioSystem::Null();
    // Without music already playing, the pause checked below would prove nothing.
    ASSERT_TRUE(audio->IsMusicPlaying());
    ASSERT_NE(Push<SettingPage>(), nullptr);

    TapOrFail("Canvas/SettingPage//musicToggle");
    harness->Frames(1);
    EXPECT_TRUE(audio->IsMusicPaused());
    EXPECT_EQ(harness->Setting("SETTING_SOUND"), "0");
    EXPECT_TRUE(Active("Canvas/SettingPage//musicoff"));

    TapOrFail("Canvas/SettingPage//musicToggle");
    harness->Frames(1);
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_FALSE(audio->IsMusicPaused());
    EXPECT_EQ(harness->Setting("SETTING_SOUND"), "1");
    EXPECT_TRUE(Active("Canvas/SettingPage//musicon"));
}

TEST_F(SettingPageTest, PrivacyOpensTheStoredAddressAsOneArgumentAndCloseLeaves) {
    std::vector<std::vector<std::string>> spawned;
    engine::Platform::SetSpawner([&spawned](const std::vector<std::string>& argv) {
        spawned.push_back(argv);
        return true;
    });
    Launch();
    // The space and the semicolon are there on purpose. The address has to arrive unchanged as a
    // single argument; split at its spaces it would become three.
    engine::StoredSettings::SetString(SettingPage::kPrivacyUrlKey,
                                      "https://example.org/a b;rm -rf/policy.html");
    ASSERT_NE(Push<SettingPage>(), nullptr);

    TapOrFail("Canvas/SettingPage//privacyBtn");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0],
              (std::vector<std::string>{"xdg-open", "https://example.org/a b;rm -rf/policy.html"}));

    TapOrFail("Canvas/SettingPage//closeBtn");
    harness->Frames(1);
    EXPECT_FALSE(IsOpen("SettingPage"));
}
