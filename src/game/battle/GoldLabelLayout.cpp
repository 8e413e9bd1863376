#include "game/battle/GoldLabelLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/core/Ref.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/components/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/Role.h"
#include "game/framework/GameCommon.h"

namespace {

// The label's parts: "rise" (turned to the camera, floated up by the label's own animation) holding
// the coin and the text.
constexpr const char* kRisePath = "rise";
constexpr const char* kCoinPath = "rise/coin";
constexpr const char* kTextPath = "rise/text";
// The caller's flight: the label's scale at full size, and how high it climbs on its canvas.
constexpr float kFullScaleX = 0.1f;
constexpr float kFullScaleY = 0.11f;
constexpr float kClimb = 3.0f;
// The label's own animation lifts "rise" (in the label's units) through these keys, then holds.
struct Key {
    float time, y;
};
constexpr std::array<Key, 3> kRiseKeys = {{{0.0f, 150.0f}, {0.45f, 850.0f}, {1.3f, 1250.0f}}};
// Below this share of its full size a label is growing in or shrinking away, not read.
constexpr float kReadableShare = 0.3f;
// A digit of the text is at most this share of the font size wide; the text is measured before it is
// laid out.
constexpr float kGlyphWidth = 0.8f;
// Moments of a flight compared, seconds apart.
constexpr float kStep = 0.1f;

// Starts tried, nearest first: sideways (either way) and up, in shares of a label's width and height.
struct Offset {
    float x, y;
};
std::vector<Offset> MakeOffsets() {
    std::vector<Offset> offsets;
    for (int up = 0; up <= 2; ++up)
        for (int side = -6; side <= 6; ++side) offsets.push_back({0.25f * side, 0.6f * up});
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](Offset a, Offset b) { return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y; });
    return offsets;
}

// Without a camera: starts tried in order, in ground units.
constexpr std::array<float, 5> kGroundOffsets = {0.0f, 1.6f, -1.6f, 3.2f, -3.2f};

// How big a label is `phase` seconds into its flight, as a share of its full size.
float SizeAt(float phase) {
    if (phase < 0.0f || phase > GoldLabelLayout::kFlightSeconds) return 0.0f;
    if (phase < GoldLabelLayout::kGrowSeconds)
        return engine::Evaluate(engine::Ease::OutQuad, phase / GoldLabelLayout::kGrowSeconds);
    if (phase < GoldLabelLayout::kShrinkAt) return 1.0f;
    return 1.0f - engine::Evaluate(engine::Ease::OutQuad,
                                   (phase - GoldLabelLayout::kShrinkAt) / GoldLabelLayout::kShrinkSeconds);
}

// How high the label stands on its canvas.
float ClimbAt(float phase) {
    if (phase < GoldLabelLayout::kShrinkAt)
        return kClimb *
               engine::Evaluate(engine::Ease::OutQuad, std::min(phase / GoldLabelLayout::kRiseSeconds, 1.0f));
    return kClimb *
           (1.0f - engine::Evaluate(engine::Ease::OutQuad, std::min((phase - GoldLabelLayout::kShrinkAt) /
                                                                        GoldLabelLayout::kShrinkSeconds,
                                                                    1.0f)));
}

float RiseAt(float phase) {
    if (phase <= kRiseKeys.front().time) return kRiseKeys.front().y;
    for (std::size_t i = 1; i < kRiseKeys.size(); ++i) {
        if (phase <= kRiseKeys[i].time) {
            const Key& a = kRiseKeys[i - 1];
            const Key& b = kRiseKeys[i];
            return a.y + (b.y - a.y) * (phase - a.time) / (b.time - a.time);
        }
    }
    return kRiseKeys.back().y;
}

// The drawn part of a label in the "rise" part's own units: the coin's left edge to the text's end.
struct Extent {
    float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
    float scale = 1.0f;  // the "rise" part's own scale
};

std::optional<Extent> Measure(const engine::GameObject& label, const std::string& text) {
    const engine::GameObject* rise = label.FindByPath(kRisePath);
    const engine::GameObject* textObject = label.FindByPath(kTextPath);
    if (rise == nullptr || textObject == nullptr) return std::nullopt;
    const auto* riseRect = rise->GetComponent<engine::ui::RectTransform>();
    const auto* textRect = textObject->GetComponent<engine::ui::RectTransform>();
    const auto* words = textObject->GetComponent<engine::ui::Text>();
    if (riseRect == nullptr || textRect == nullptr || words == nullptr) return std::nullopt;
    // From the anchors, not the Transform: a label not laid out yet has its parts all at the centre.
    const engine::ui::Rect t = textRect->rect();
    const engine::Vector2 textAt = textRect->AnchorReference() + textRect->anchoredPosition();
    Extent e;
    e.left = std::min(riseRect->rect().xMin(), textAt.x + t.xMin());  // the coin sits at the left edge
    e.right = textAt.x + t.xMin() + kGlyphWidth * words->fontSize() * static_cast<float>(text.size());
    e.bottom = textAt.y + t.yMin();
    e.top = textAt.y + t.yMax();
    e.scale = rise->transform().localScale().x;
    return e;
}

void SetLabelText(engine::GameObject& label, const std::string& text) {
    if (auto* t = label.GetComponent<engine::ui::Text>()) {
        t->SetText(text);
    } else if (auto* child = label.GetComponentInChildren<engine::ui::Text>(true)) {
        child->SetText(text);
    }
}

// Moves a label on its canvas. Through its rect when it has one: the canvas's layout pass puts a rect
// back where its anchors say, and would undo a move of the Transform made before the label's first pass.
void MoveOnCanvas(engine::GameObject& label, const engine::Vector3& local) {
    if (auto* rect = label.GetComponent<engine::ui::RectTransform>()) {
        const engine::Vector3 now = label.transform().localPosition();
        rect->SetAnchoredPosition(rect->anchoredPosition() +
                                  engine::Vector2(local.x - now.x, local.y - now.y));
    }
    engine::Vector3 p = label.transform().localPosition();
    if (p != local) label.transform().SetLocalPosition(local);
}

// The camera's screen math, worked out once for all the moments and starts one placement compares.
struct View {
    glm::mat4 viewProjection;
    engine::Vector2 size;
    engine::Vector3 right, up;

    explicit View(const engine::Camera& camera)
        : size(engine::render::RenderSystem::ScreenSize()),
          right(camera.transform().right()),
          up(camera.transform().up()) {
        viewProjection = camera.ToRenderCamera().ViewProjection(size);
    }
    // As Camera::WorldToScreenPoint: pixels, origin bottom-left.
    engine::Vector2 Project(const engine::Vector3& world) const {
        const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
        const float w = std::abs(clip.w) > 1e-7f ? clip.w : 1e-7f;
        return {(clip.x / w * 0.5f + 0.5f) * size.x, (clip.y / w * 0.5f + 0.5f) * size.y};
    }
};

// A fighter's canvas as it stands now.
struct Canvas {
    engine::Matrix4x4 toWorld;
    engine::Vector3 scale;
    Canvas() : toWorld(1.0f), scale(1.0f) {}
    explicit Canvas(const engine::Transform& canvas)
        : toWorld(canvas.localToWorldMatrix()), scale(canvas.lossyScale()) {}
};

// The moments of a flight compared, from its start to its end.
constexpr int kMoments = static_cast<int>(GoldLabelLayout::kFlightSeconds / kStep) + 1;

// A flying label's screen rectangles from one placement's now on, each worked out when first compared.
// Kept for the next placement in the same frame (a volley places several at once) while everything they
// were worked out from is bit for bit the same: the moment, the camera, the label's canvas and its size.
struct Flight {
    std::uint64_t pass = 0;  // the placement pass (a moment and a camera) they belong to; 0: none
    Canvas canvas;
    Extent extent;
    std::array<std::optional<GoldLabelLayout::ScreenRect>, kMoments> at;
    std::array<bool, kMoments> known{};
};

struct Shown {
    engine::Ref<engine::GameObject> label;
    engine::Ref<Role> role;
    double value = 0.0;
    float time = 0.0f;
    engine::Vector3 local{0.0f};  // the label's start on its canvas
    Extent extent;
    bool placed = false;  // by the camera; otherwise by the ground
    float x = 0.0f;       // placed by the ground: where it stands, the fighter's spot plus the offset
    float z = 0.0f;
    Flight flight;
};

std::vector<Shown>& Recent() {
    static std::vector<Shown> recent;
    return recent;
}

// Kept between calls with its room: a placement in a battle allocates nothing.
std::vector<Shown*>& Flying() {
    static std::vector<Shown*> flying;
    return flying;
}

const std::vector<Offset>& Offsets() {
    static const std::vector<Offset> offsets = MakeOffsets();
    return offsets;
}

template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What a prediction `phase` seconds into a flight shares among every start on one canvas: how big the label
// is, how far it has risen and where its corners sit about its centre.
struct Moment {
    bool readable = false;
    float lift = 0.0f;
    engine::Vector3 across[2];  // along the camera's right, to the left and the right edge
    engine::Vector3 upward[2];  // along the camera's up, to the bottom and the top edge

    Moment() = default;
    Moment(const Canvas& canvas, const Extent& extent, float phase, const View& view) {
        const float size = SizeAt(phase);
        readable = size >= kReadableShare;
        if (!readable) return;
        lift = ClimbAt(phase) + size * kFullScaleY * RiseAt(phase);
        const float sx = size * kFullScaleX * extent.scale * std::fabs(canvas.scale.x);
        const float sy = size * kFullScaleY * extent.scale * std::fabs(canvas.scale.y);
        across[0] = view.right * (extent.left * sx);
        across[1] = view.right * (extent.right * sx);
        upward[0] = view.up * (extent.bottom * sy);
        upward[1] = view.up * (extent.top * sy);
    }
};

// Where a label starting at `local` on `canvas` is drawn at `moment` (a readable one).
GoldLabelLayout::ScreenRect RectAt(const Canvas& canvas, const engine::Vector3& local, const Moment& moment,
                                   const View& view) {
    const engine::Vector3 at = local + engine::Vector3(0.0f, moment.lift, 0.0f);
    const engine::Vector3 centre(canvas.toWorld * glm::vec4(at, 1.0f));
    GoldLabelLayout::ScreenRect r{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (const engine::Vector3& x : moment.across) {
        for (const engine::Vector3& y : moment.upward) {
            const engine::Vector2 p = view.Project(centre + x + y);
            r.left = std::min(r.left, p.x);
            r.right = std::max(r.right, p.x);
            r.bottom = std::min(r.bottom, p.y);
            r.top = std::max(r.top, p.y);
        }
    }
    return r;
}

// Where a label starting at `local` on `canvas` is drawn `phase` seconds into its flight; nothing while
// it is too small to read.
std::optional<GoldLabelLayout::ScreenRect> Predict(const Canvas& canvas, const engine::Vector3& local,
                                                   const Extent& extent, float phase, const View& view) {
    const Moment moment(canvas, extent, phase, view);
    if (!moment.readable) return std::nullopt;
    return RectAt(canvas, local, moment, view);
}

bool ArrangeByGround(Role& role, engine::GameObject& label, double value, float now) {
    std::vector<Shown>& recent = Recent();
    const engine::Vector3 at = role.gameObject()->transform().position();
    float best = kGroundOffsets[0];
    int fewest = -1;
    for (float offset : kGroundOffsets) {
        int covered = 0;
        for (const Shown& shown : recent)
            if (!shown.placed && now - shown.time <= GoldLabelLayout::kFreshSeconds &&
                std::fabs(shown.z - at.z) < 2.5f &&
                std::fabs(shown.x - (at.x + offset)) < GoldLabelLayout::kLabelWidth)
                ++covered;
        if (fewest < 0 || covered < fewest) {
            fewest = covered;
            best = offset;
        }
        if (covered == 0) break;
    }
    if (best != 0.0f) {
        // Ground units into the canvas's own: its scale, and its x axis may point either way (enemies
        // are turned round).
        engine::Transform* canvas = label.transform().parent();
        if (canvas != nullptr) {
            const engine::Vector3 right = canvas->right();
            const float scale = std::max(canvas->lossyScale().x, 1e-6f);
            const float sign = right.x >= 0.0f ? 1.0f : -1.0f;
            engine::Vector3 p = label.transform().localPosition();
            p.x += sign * best / scale;
            MoveOnCanvas(label, p);
        }
    }
    Shown shown;
    shown.label = &label;
    shown.role = &role;
    shown.value = value;
    shown.time = now;
    shown.x = at.x + best;
    shown.z = at.z;
    recent.push_back(shown);
    return true;
}

}  // namespace

float GoldLabelLayout::ScreenRect::Overlap(const ScreenRect& other) const {
    const float wide = std::min(right, other.right) - std::max(left, other.left);
    const float high = std::min(top, other.top) - std::max(bottom, other.bottom);
    return std::max(0.0f, std::min(wide, high));
}

bool GoldLabelLayout::Arrange(Role& role, engine::GameObject& label, double value) {
    const float now = engine::Time::time();
    std::vector<Shown>& recent = Recent();
    std::erase_if(recent, [now, &label](const Shown& s) {
        return !s.label || !s.role || !s.label->activeSelf() || s.label.Get() == &label ||
               now - s.time > kFlightSeconds || now < s.time;
    });

    for (Shown& shown : recent) {
        if (shown.role.Get() != &role || now - shown.time > kMergeSeconds) continue;
        shown.value += value;
        SetLabelText(*shown.label, "$" + GameCommon::GetShowStr(shown.value));
        return false;
    }

    const engine::Camera* camera = engine::Camera::main();
    engine::Transform* canvas = label.transform().parent();
    const std::optional<Extent> extent = Measure(label, "$" + GameCommon::GetShowStr(value));
    if (camera == nullptr || canvas == nullptr || !extent) return ArrangeByGround(role, label, value, now);

    // The flights of the labels still in the air, from now on.
    const View view(*camera);
    const Canvas mine(*canvas);
    static float passNow = 0.0f;
    static View passView = view;
    static std::uint64_t pass = 0;
    if (pass == 0 || !SameBytes(passNow, now) || !SameBytes(passView, view)) {
        ++pass;
        passNow = now;
        passView = view;
    }
    std::vector<Shown*>& flying = Flying();
    flying.clear();
    for (Shown& shown : recent) {
        if (!shown.placed) continue;
        const engine::Transform* theirs = shown.label->transform().parent();
        if (theirs == nullptr) continue;
        const Canvas at(*theirs);
        Flight& f = shown.flight;
        if (f.pass != pass || !SameBytes(f.canvas, at) || !SameBytes(f.extent, shown.extent)) {
            f.pass = pass;
            f.canvas = at;
            f.extent = shown.extent;
            f.known.fill(false);
        }
        flying.push_back(&shown);
    }
    const auto flyingAt = [&view, now](Shown& shown, int i) -> const std::optional<ScreenRect>& {
        Flight& f = shown.flight;
        if (!f.known[i]) {
            f.at[i] = Predict(f.canvas, shown.local, f.extent, now - shown.time + i * kStep, view);
            f.known[i] = true;
        }
        return f.at[i];
    };

    const engine::Vector2 screen = view.size;
    const engine::Vector3 start = label.transform().localPosition();
    const engine::Vector3 scale = canvas->lossyScale();
    // One label's full width and height in the canvas's units.
    const float width = (extent->right - extent->left) * extent->scale * kFullScaleX;
    const float height = (extent->top - extent->bottom) * extent->scale * kFullScaleY;
    // Sideways on screen is along the camera's right, whichever way the canvas is turned.
    const float sign =
        glm::dot(canvas->right(), camera->transform().right()) * scale.x >= 0.0f ? 1.0f : -1.0f;
    const std::vector<Offset>& offsets = Offsets();
    // The new label's size and corners at each moment are the same for every start.
    std::array<Moment, kMoments> moments;
    for (int i = 0; i < kMoments; ++i) moments[i] = Moment(mine, *extent, i * kStep, view);
    // How a start fares: whether it stays on the screen throughout and at how many moments it covers
    // another label, counted up to `enough` (past that the start is of no use and the walk stops).
    struct Fate {
        bool inside = true;
        int covered = 0;
    };
    const auto walk = [&](const engine::Vector3& local, int enough) {
        Fate fate;
        for (int i = 0; i < kMoments && fate.covered < enough; ++i) {
            if (!moments[i].readable) continue;
            const ScreenRect rect = RectAt(mine, local, moments[i], view);
            if (rect.left < 0.0f || rect.right > screen.x || rect.top > screen.y) {
                fate.inside = false;
                break;
            }
            for (Shown* f : flying) {
                const std::optional<ScreenRect>& theirs = flyingAt(*f, i);
                if (theirs && rect.Overlap(*theirs) > 0.0f) {
                    ++fate.covered;
                    break;
                }
            }
        }
        return fate;
    };
    const auto startAt = [&](const Offset& offset) {
        return start + engine::Vector3(sign * offset.x * width, offset.y * height, 0.0f);
    };
    // The nearest start clear of every label throughout; a start is dropped at its first covered moment.
    std::optional<engine::Vector3> chosen;
    for (const Offset& offset : offsets) {
        const engine::Vector3 local = startAt(offset);
        const Fate fate = walk(local, 1);
        if (fate.inside && fate.covered == 0) {
            chosen = local;
            break;
        }
    }
    // Without one, the start covering others at the fewest moments (the nearest of equals); only needed
    // when the amount has no label to go into.
    const auto leastCovered = [&] {
        engine::Vector3 least = start;
        int fewest = std::numeric_limits<int>::max();
        for (const Offset& offset : offsets) {
            const engine::Vector3 local = startAt(offset);
            const Fate fate = walk(local, fewest);
            if (fate.inside && fate.covered < fewest) {
                fewest = fate.covered;
                least = local;
            }
        }
        return least;
    };

    if (!chosen) {
        // No room: the amount goes into the label nearest the hit that still has a while to fly.
        const std::optional<ScreenRect> here = Predict(mine, start, *extent, kGrowSeconds, view);
        Shown* nearest = nullptr;
        float least = std::numeric_limits<float>::max();
        for (Shown* f : flying) {
            if (now - f->time > kShrinkAt || !here) continue;
            std::optional<ScreenRect> theirs;
            for (int i = 0; i < kMoments && !theirs; ++i) theirs = flyingAt(*f, i);
            if (!theirs) continue;
            const float dx = 0.5f * (theirs->left + theirs->right - here->left - here->right);
            const float dy = 0.5f * (theirs->bottom + theirs->top - here->bottom - here->top);
            if (dx * dx + dy * dy < least) {
                least = dx * dx + dy * dy;
                nearest = f;
            }
        }
        if (nearest != nullptr) {
            nearest->value += value;
            SetLabelText(*nearest->label, "$" + GameCommon::GetShowStr(nearest->value));
            if (std::optional<Extent> wider =
                    Measure(*nearest->label, "$" + GameCommon::GetShowStr(nearest->value)))
                nearest->extent = *wider;
            return false;
        }
        chosen = leastCovered();  // only labels about to go are in the way
    }

    MoveOnCanvas(label, *chosen);
    Shown shown;
    shown.label = &label;
    shown.role = &role;
    shown.value = value;
    shown.time = now;
    shown.local = *chosen;
    shown.extent = *extent;
    shown.placed = true;
    recent.push_back(shown);
    return true;
}

std::optional<GoldLabelLayout::ScreenRect> GoldLabelLayout::OnScreen(const engine::GameObject& label,
                                                                     const engine::Camera& camera) {
    if (!label.activeInHierarchy() ||
        std::fabs(label.transform().localScale().x) < kReadableShare * kFullScaleX)
        return std::nullopt;
    const engine::GameObject* coin = label.FindByPath(kCoinPath);
    const engine::GameObject* textObject = label.FindByPath(kTextPath);
    if (coin == nullptr || textObject == nullptr) return std::nullopt;
    const auto* coinRect = coin->GetComponent<engine::ui::RectTransform>();
    const auto* textRect = textObject->GetComponent<engine::ui::RectTransform>();
    const auto* words = textObject->GetComponent<engine::ui::Text>();
    if (coinRect == nullptr || textRect == nullptr || words == nullptr) return std::nullopt;
    const engine::ui::Rect c = coinRect->rect();
    const engine::ui::Rect t = textRect->rect();
    ScreenRect r{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    auto add = [&](const engine::Transform& part, float x, float y) {
        const engine::Vector3 p = camera.WorldToScreenPoint(part.TransformPoint({x, y, 0.0f}));
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.bottom = std::min(r.bottom, p.y);
        r.top = std::max(r.top, p.y);
    };
    for (float y : {c.yMin(), c.yMax()}) add(coin->transform(), c.xMin(), y);
    const float end = t.xMin() + std::min(words->preferredWidth(), t.width);
    for (float y : {t.yMin(), t.yMax()}) {
        add(textObject->transform(), t.xMin(), y);
        add(textObject->transform(), end, y);
    }
    return r;
}

void GoldLabelLayout::Reserve(std::size_t labels) {
    Recent().reserve(labels);
    Flying().reserve(labels);
    Offsets();
}

MUSTER_REGISTER_RESET("GoldLabelLayout", Game, &GoldLabelLayout::ResetForTests);

void GoldLabelLayout::ResetForTests() {
    Recent().clear();
}
