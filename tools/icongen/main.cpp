// icongen: draws the fighter portraits Icons/Role<ID>.png (a badge in the level's colour with the
// figure and its gear) and Icons/Role<ID>_off.png (the same shape as a dark locked silhouette) for
// every fighter the fighter tables name, and the small UI pictures Icons/gold.png,
// Icons/lock.png, Icons/star.png, Icons/star_off.png, into a package folder. Run by the build.
//
// The small pictures also go into a second folder, the built-in resources, for the page templates,
// with the window's icon Icons/AppIcon.png.
//
// usage: icongen PACKAGEDIR BUILTINDIR FIGHTERTABLE.csv...   (content/tables/RoleData*.csv)
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/FighterRoster.h"
#include "common/LevelLook.h"
#include "icongen/Canvas.h"

namespace {

using tools::Canvas;
using tools::Color;
using tools::Point;

// The figures are drawn with literal pixel coordinates for a 256 by 256 picture, so changing this
// size alone would leave them in the wrong place. The small pictures depend on kSmall in the same
// way.
constexpr int kPortrait = 256;
constexpr int kSmall = 128;

Color Of(tools::Rgb c, float a = 1.0f) {
    return {c.r, c.g, c.b, a};
}

// Scales the brightness and caps each channel at 1, so a factor above 1 cannot overflow; alpha is
// kept.
Color Shade(Color c, float f) {
    return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a};
}

// Moves each channel the share t of its way to white: 0.62 with t = 0.35 becomes 0.62 + 0.38 *
// 0.35 = 0.753. For t in 0..1 no cap is needed.
Color Lighten(Color c, float t) {
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

// How one portrait is painted: in full colour, or every part in one dark silhouette tone.
struct Paint {
    bool locked;
    // Keeps the alpha and replaces only the tone. Rim and fill then get the same colour, so the
    // overlapping parts of a locked figure merge into one shape.
    Color Pick(Color c) const { return locked ? Color{0.16f, 0.17f, 0.22f, c.a} : c; }
};

const Color kSkin{0.96f, 0.78f, 0.62f, 1};
const Color kOutline{0.12f, 0.1f, 0.16f, 1};
const Color kWood{0.55f, 0.36f, 0.2f, 1};
const Color kGold{1.0f, 0.82f, 0.2f, 1};

// Has to be drawn first, as it fills the background. The box of half size 122 under the one of 112
// leaves a 10 pixel border, and 6 pixels of the picture stay free on each side. A locked badge
// ignores the level's colour.
void Badge(Canvas& c, Color level, bool locked) {
    const Point mid{kPortrait / 2.0f, kPortrait / 2.0f};
    if (locked) {
        c.RoundBox(mid, {122, 122}, 50, {0.1f, 0.1f, 0.13f, 1});
        c.VerticalGradientBox(mid, {112, 112}, 42, {0.36f, 0.38f, 0.45f, 1}, {0.26f, 0.27f, 0.33f, 1});
        return;
    }
    c.RoundBox(mid, {122, 122}, 50, Shade(level, 0.45f));
    c.VerticalGradientBox(mid, {112, 112}, 42, Lighten(level, 0.35f), Shade(level, 0.8f));
    // A soft shine across the top.
    c.RoundBox({mid.x, 52}, {88, 22}, 22, {1, 1, 1, 0.22f});
    // A shadow for the figure to stand on.
    c.RoundBox({mid.x, 226}, {62, 10}, 10, {0, 0, 0, 0.18f});
}

// Outlined helper: every part gets a dark rim first so the figure reads on any badge colour.
void Outlined(const Paint& p, auto draw, Color color, float rim = 5) {
    // The same shape is drawn twice: grown by the rim in the dark colour, then at its own size on
    // top, so only the overhang shows as an outline. The callback must add its second argument to
    // its dimensions, and the order of the two calls matters.
    draw(p.Pick(kOutline), rim);
    draw(p.Pick(color), 0.0f);
}

// The steps add up: levels 4 to 7 wear the crest alone, from 8 on the crown is drawn over it. The
// radius says how far the headwear reaches above the head's centre, so the gear sits on the helmet
// or the hood. Called last, so that it covers both.
void HeadGear(Canvas& c, const Paint& p, int level, Point head, float radius) {
    if (level >= 4) {
        const Color crest = Of(tools::Mix({0.85f, 0.2f, 0.2f}, {0.95f, 0.3f, 0.8f}, tools::Ramp(level)));
        Outlined(
            p,
            [&](Color col, float r) {
                // For the melee head (y 104, radius 40) the crest spans y 36 to 76, so its lower
                // 12 pixels overlap the helmet, whose top is at 64, and no gap opens.
                c.RoundBox({head.x, head.y - radius - 8}, {7 + r, 20 + r}, 6, col);
            },
            crest);
    }
    if (level >= 8) {
        const float y = head.y - radius - 4;
        Outlined(
            p,
            [&](Color col, float r) {
                // Only the outer points move with the rim; the two notches at y - 6 stay put, so
                // the outline does not fill in the gaps between the spikes.
                c.Polygon({{head.x - 34 - r, y + 6 + r},
                           {head.x - 34 - r, y - 22 - r},
                           {head.x - 17, y - 6},
                           {head.x, y - 30 - r},
                           {head.x + 17, y - 6},
                           {head.x + 34 + r, y - 22 - r},
                           {head.x + 34 + r, y + 6 + r}},
                          col);
            },
            kGold);
    }
}

// Parts are painted back to front, since a later one covers what lies under it: sword, body, head,
// helmet, eyes, shield, head gear. LevelColor clamps the level but Ramp and the growth factor do
// not, so the ranges here hold for levels 1 to 10.
void Melee(Canvas& c, const Paint& p, int level) {
    const Color levelColor = Of(tools::LevelColor(level));
    // The share of the level's colour rises from 0.45 at level 1 to 0.8 at level 10.
    const Color armour =
        Of(tools::Mix({0.55f, 0.5f, 0.45f}, tools::LevelColor(level), 0.45f + 0.35f * tools::Ramp(level)));
    const Color metal = Of(tools::Mix({0.72f, 0.76f, 0.82f}, {1.0f, 0.8f, 0.25f}, tools::Ramp(level)));
    // Runs from 1.0 at level 1 to 1.18 at level 10. It widens the body and enlarges sword and
    // shield, while the head and the body's height stay fixed.
    const float grow = 1.0f + 0.02f * static_cast<float>(level - 1);
    const Point body{128, 178};
    const Point head{128, 104};
    // Sword behind the right side, raised.
    const float blade = 70 * grow;
    Outlined(
        p,
        [&](Color col, float r) {
            // A thickness counts both sides of the line, so the rim is added twice: 16 + 2 * 5 =
            // 26 leaves 5 pixels on each side.
            c.Line({176, 178}, {176 + 22, 178 - 40 - blade}, 16 + 2 * r, col);
        },
        metal);
    Outlined(
        p,
        [&](Color col, float r) {
            c.Line({160, 172}, {196, 184}, 12 + 2 * r, col);
        },
        kGold);
    Outlined(
        p,
        [&](Color col, float r) {
            c.Line({176, 178}, {172, 200}, 10 + 2 * r, col);
        },
        kWood);
    // Body and head.
    Outlined(
        p,
        [&](Color col, float r) {
            // Only the width grows. The bottom stays at 178 + 48 = 226, the centre line of the
            // badge's shadow, so the figure stands on it at every level.
            c.RoundBox(body, {44 * grow + r, 48 + r}, 30, col);
        },
        armour);
    Outlined(
        p, [&](Color col, float r) { c.Circle(head, 36 + r, col); }, kSkin);
    // Helmet over the top of the head.
    Outlined(
        p, [&](Color col, float r) { c.Ring(head, 0, 40 + r, col, head.y - 4 + r); }, metal);
    // Eyes.
    if (!p.locked) {
        // The eyes bypass Paint, so the test for locked is what keeps them out of the silhouette.
        // They start at y 107, just below the helmet's rim, which ends at 105.
        c.Circle({116, 112}, 5, kOutline);
        c.Circle({140, 112}, 5, kOutline);
    }
    // Round shield in front on the left, in the level's colour with a gold boss.
    const float shield = 34 * grow;
    Outlined(
        p,
        [&](Color col, float r) {
            c.Circle({86, 186}, shield + r, col);
        },
        Lighten(levelColor, 0.1f));
    // With a rim of 0 both passes have the same size and the metal covers the dark one. Going
    // through Outlined still gives the band the silhouette tone when locked.
    Outlined(
        p,
        [&](Color col, float r) {
            c.Ring({86, 186}, shield - 10, shield - 4 + r * 0.2f, col);
        },
        metal, 0);
    Outlined(
        p,
        [&](Color col, float r) {
            c.Circle({86, 186}, 10 + r, col);
        },
        kGold, 3);
    HeadGear(c, p, level, head, 40);
}

// The figure stands 8 pixels left of the middle to make room for the weapon on the right. As in
// Melee, the order of drawing decides what covers what.
void Ranged(Canvas& c, const Paint& p, int level) {
    const Color levelColor = Of(tools::LevelColor(level));
    const Color cloth =
        Of(tools::Mix({0.45f, 0.55f, 0.4f}, tools::LevelColor(level), 0.5f + 0.35f * tools::Ramp(level)));
    const float grow = 1.0f + 0.02f * static_cast<float>(level - 1);
    const Point body{120, 180};
    const Point head{120, 106};
    // Body and hooded head.
    Outlined(
        p,
        [&](Color col, float r) {
            c.RoundBox(body, {38 * grow + r, 46 + r}, 26, col);
        },
        cloth);
    Outlined(
        p, [&](Color col, float r) { c.Circle(head, 33 + r, col); }, kSkin);
    Outlined(
        p,
        [&](Color col, float r) {
            // The rim widens the hood and raises its tip, but the lower points keep their height
            // and the inner ones do not move, so the outline does not creep over the face.
            c.Polygon({{head.x - 42 - r, head.y + 2},
                       {head.x, head.y - 68 - r},
                       {head.x + 42 + r, head.y + 2},
                       {head.x + 30, head.y - 14},
                       {head.x - 30, head.y - 14}},
                      col);
        },
        Lighten(cloth, 0.15f));
    if (!p.locked) {
        c.Circle({109, 112}, 5, kOutline);
        c.Circle({131, 112}, 5, kOutline);
    }
    // Levels up to 6 carry the bow, higher ones the staff. The bow's wood therefore gets at most
    // 5/9 of the way to gold.
    if (level <= 6) {
        // A bow held out to the right: the arc faces away, the string near the hand.
        const Color wood = Of(tools::Mix({0.55f, 0.36f, 0.2f}, {1.0f, 0.82f, 0.2f}, tools::Ramp(level)));
        const Point centre{150, 160};
        Outlined(
            p,
            [&](Color col, float r) {
                // The string comes before the bow, so the bow's limbs cover its ends.
                c.Line({196, 96}, {196, 224}, 4 + 2 * r, col);
            },
            {0.95f, 0.95f, 0.9f, 1}, 2);
        Outlined(
            p,
            [&](Color col, float r) {
                c.Polygon({{centre.x + 40, 90 - r},
                           {centre.x + 80 + r, 160},
                           {centre.x + 40, 230 + r},
                           {centre.x + 54, 160}},
                          col);
            },
            wood, 4);
        // An arrow nocked across, tipped in the level's colour.
        Outlined(
            p,
            [&](Color col, float r) {
                c.Line({150, 160}, {228, 160}, 6 + 2 * r, col);
            },
            kWood, 3);
        Outlined(
            p,
            [&](Color col, float r) {
                // Starts at x 226, before the shaft's end at 228, so the two join. With the rim
                // the tip reaches 249, just inside the badge's edge at 250.
                c.Polygon({{226, 148 - r}, {246 + r, 160}, {226, 172 + r}}, col);
            },
            levelColor, 3);
    } else {
        // A staff with a glowing orb.
        Outlined(
            p,
            [&](Color col, float r) {
                c.Line({186, 220}, {186, 90}, 12 + 2 * r, col);
            },
            kWood);
        // Painted between staff and orb, so the orb stays clear and the glow shows only around it.
        // Like the highlight below, it bypasses Paint and has to be skipped for a locked figure.
        if (!p.locked) c.Circle({186, 70}, 34, {levelColor.r, levelColor.g, levelColor.b, 0.35f});
        Outlined(
            p,
            [&](Color col, float r) {
                c.Circle({186, 70}, 22 + r, col);
            },
            Lighten(levelColor, 0.3f));
        if (!p.locked) c.Circle({179, 63}, 7, {1, 1, 1, 0.8f});
    }
    HeadGear(c, p, level, head, 36);
}

// All measures are shares of the size, so one drawing serves both the portrait's corner and the
// separate picture. It takes no Paint: the lock keeps its colours on a locked portrait.
void Lock(Canvas& c, Point at, float size) {
    const Color steel{0.92f, 0.93f, 0.96f, 1};
    c.Ring({at.x, at.y - size * 0.15f}, size * 0.32f, size * 0.52f, kOutline, at.y - size * 0.1f);
    c.Ring({at.x, at.y - size * 0.15f}, size * 0.38f, size * 0.46f, steel, at.y - size * 0.1f);
    // The body must follow the shackle: its top edge, 0.18 of the size above the anchor, hides the
    // shackle's cut ends at 0.1.
    c.RoundBox({at.x, at.y + size * 0.3f}, {size * 0.62f, size * 0.48f}, size * 0.14f, kOutline);
    c.RoundBox({at.x, at.y + size * 0.3f}, {size * 0.54f, size * 0.4f}, size * 0.1f, {1.0f, 0.78f, 0.18f, 1});
    c.Circle({at.x, at.y + size * 0.24f}, size * 0.1f, kOutline);
    c.Line({at.x, at.y + size * 0.26f}, {at.x, at.y + size * 0.46f}, size * 0.09f, kOutline);
}

Canvas Portrait(int id, bool locked) {
    Canvas c(kPortrait, kPortrait);
    // The last two digits of the id are the level and the hundreds choose the figure: 105 is a
    // melee fighter of level 5, 203 a ranged one of level 3. The table's type column plays no part
    // here, so ids have to keep to this scheme.
    const int level = id % 100;
    Badge(c, Of(tools::LevelColor(level)), locked);
    const Paint paint{locked};
    if (id >= 200)
        Ranged(c, paint, level);
    else
        Melee(c, paint, level);
    // Last, so that the lock lies over the silhouette.
    if (locked) Lock(c, {200, 196}, 64);
    return c;
}

// Ten corners 36 degrees apart, alternating between the outer and the inner radius. Corner 0
// points straight up; the cosine is subtracted because y grows downwards.
std::vector<Point> StarPoints(Point centre, float outer, float inner) {
    std::vector<Point> points;
    for (int i = 0; i < 10; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 5.0f;
        const float r = i % 2 == 0 ? outer : inner;
        points.push_back({centre.x + r * std::sin(a), centre.y - r * std::cos(a)});
    }
    return points;
}

Canvas Star(bool on) {
    Canvas c(kSmall, kSmall);
    // Placed 4 pixels below the middle because a star reaches its full radius upwards but less
    // downwards: 62 above, about 50 below, so it spans y 6 to 118.
    const Point mid{64, 68};
    c.Polygon(StarPoints(mid, 62, 28), on ? Color{0.72f, 0.4f, 0.05f, 1} : Color{0.2f, 0.21f, 0.26f, 1});
    c.Polygon(StarPoints(mid, 52, 23), on ? kGold : Color{0.45f, 0.47f, 0.53f, 1});
    c.Polygon(StarPoints({mid.x - 4, mid.y - 6}, 30, 13),
              on ? Color{1, 0.95f, 0.6f, 0.6f} : Color{1, 1, 1, 0.12f});
    return c;
}

Canvas Coin() {
    Canvas c(kSmall, kSmall);
    const Point mid{64, 64};
    c.Circle(mid, 62, {0.62f, 0.36f, 0.04f, 1});
    c.Circle(mid, 56, {1.0f, 0.76f, 0.12f, 1});
    c.Ring(mid, 40, 46, {0.86f, 0.55f, 0.06f, 1});
    // An embossed bar and a shine.
    c.RoundBox(mid, {9, 26}, 8, {0.86f, 0.55f, 0.06f, 1});
    // Smaller than the dark bar and moved up and left, so the dark one shows as a shadow on the
    // right and below.
    c.RoundBox({mid.x - 2, mid.y - 2}, {7, 23}, 7, {1.0f, 0.9f, 0.45f, 1});
    c.Circle({44, 40}, 10, {1, 1, 1, 0.55f});
    return c;
}

Canvas LockPicture() {
    Canvas c(kSmall, kSmall);
    Lock(c, {64, 62}, 80);
    return c;
}

// Reports a failure and returns it instead of ending the run, so the caller can go on with the
// other pictures.
bool Save(const Canvas& canvas, const std::filesystem::path& file) {
    if (canvas.WritePng(file.string())) return true;
    std::cerr << "icongen: could not write " << file.string() << '\n';
    return false;
}

}  // namespace

// Exits with 2 for wrong usage and 1 for any other failure. The tables are read and checked before
// the first folder is made, so bad tables leave the output untouched.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: icongen PACKAGEDIR BUILTINDIR FIGHTERTABLE.csv...\n";
        return 2;
    }
    std::string rosterError;
    const auto roster = tools::ReadRosters(std::vector<std::string>(argv + 3, argv + argc), rosterError);
    if (!roster) {
        std::cerr << "icongen: " << rosterError << '\n';
        return 1;
    }
    // The window's icon is the top melee fighter's portrait: the melee fighter nothing merges into.
    int topMelee = 0;
    // The roster comes in ascending id order and a later match overwrites an earlier one, so the
    // highest fitting id wins. 0 stands for none found.
    for (const tools::RosterFighter& fighter : *roster)
        if (fighter.type == 1 && fighter.upgradeId == 0) topMelee = fighter.id;
    if (topMelee == 0) {
        std::cerr << "icongen: the fighter tables have no top melee fighter (type 1, upgradeId 0) for the "
                     "window's icon\n";
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Icons";
    const std::filesystem::path builtin = std::filesystem::path(argv[2]) / "Icons";
    for (const auto& dir : {folder, builtin}) {
        std::error_code error;
        // A folder that already exists is no error, so repeated builds pass.
        std::filesystem::create_directories(dir, error);
        if (error) {
            std::cerr << "icongen: could not create " << dir.string() << ": " << error.message() << '\n';
            return 1;
        }
    }
    bool ok = true;
    for (const tools::RosterFighter& fighter : *roster) {
        const std::string id = std::to_string(fighter.id);
        // Save stands before "&& ok" on purpose: the other way round, the first failure would
        // short-circuit the later calls and their pictures would not be written.
        ok = Save(Portrait(fighter.id, false), folder / ("Role" + id + ".png")) && ok;
        ok = Save(Portrait(fighter.id, true), folder / ("Role" + id + "_off.png")) && ok;
    }
    for (const auto& dir : {folder, builtin}) {
        ok = Save(Coin(), dir / "gold.png") && ok;
        ok = Save(LockPicture(), dir / "lock.png") && ok;
        ok = Save(Star(true), dir / "star.png") && ok;
        ok = Save(Star(false), dir / "star_off.png") && ok;
    }
    // The window's icon, built-in only (the window loads it).
    ok = Save(Portrait(topMelee, false), builtin / "AppIcon.png") && ok;
    // One picture that could not be written is enough for a failing exit code.
    return ok ? 0 : 1;
}
