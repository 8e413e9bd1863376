// SimProfile: the player strategies of the balance simulator. A profile only decides (which button, how
// long a person takes, what to do on a result page); the session carries the decisions out on the real
// game. Not a game rule: nothing here changes what the game pays or charges.
#pragma once

#include <memory>
#include <string>
#include <vector>

class SimProfile {
  public:
    virtual ~SimProfile() = default;
    virtual std::string Name() const = 0;

    // Takes the two-fighters-for-a-video offer of a kind it cannot afford.
    virtual bool TakesRecruitVideos() const { return false; }
    // At most this many two-for-a-video recruits per visit of the board (a person's patience).
    virtual int RecruitVideosPerVisit() const { return 0; }
    // Takes the four-fighter super offer when the board shows it.
    virtual bool TakesSuperOffer() const { return false; }
    // Spins the result wheel and stops it on this multiplier (0: presses thanks instead).
    virtual int WheelMultiplier() const { return 0; }
    // Hours away between sessions (0: one session, no offline earnings) and stages per session.
    virtual int OfflineHours() const { return 0; }
    virtual int StagesPerSession() const { return 0; }
    // Collects offline gold doubled through a video.
    virtual bool DoublesOffline() const { return false; }

    // Seconds a person takes for one tap, one drag, and to glance at a page before its button.
    virtual double TapSeconds() const { return 0.8; }
    virtual double DragSeconds() const { return 1.2; }
    virtual double ReadSeconds() const { return 1.0; }
    // Seconds one rewarded video takes (counted into play time, not stepped frame by frame).
    virtual double VideoSeconds() const { return 30.0; }
};

// No advertisements: buys what it can afford (the cheaper kind first), merges every equal pair, puts the
// highest levels forward, plays; after a loss it plays again with what the loss paid.
class GreedyProfile : public SimProfile {
  public:
    std::string Name() const override { return "greedy"; }
};

// Greedy, plus every two-for-a-video, the super offer when it shows, and the result wheel stopped on an
// assumed average multiplier of 3 (the wheel's eight sectors average 3.1).
class AdsProfile : public GreedyProfile {
  public:
    std::string Name() const override { return "ads"; }
    bool TakesRecruitVideos() const override { return true; }
    int RecruitVideosPerVisit() const override { return 3; }
    bool TakesSuperOffer() const override { return true; }
    int WheelMultiplier() const override { return 3; }
    bool DoublesOffline() const override { return true; }
};

// Greedy, plus a session of five stages, then eight hours away and the offline gold collected.
class IdleProfile : public GreedyProfile {
  public:
    std::string Name() const override { return "idle"; }
    int OfflineHours() const override { return 8; }
    int StagesPerSession() const override { return 5; }
};

// The profile named `name`, or null.
std::unique_ptr<SimProfile> MakeSimProfile(const std::string& name);
std::vector<std::string> SimProfileNames();
