// Field names of the template form, by type:
//   "rect": {"anchorMin":[x,y], "anchorMax":[x,y], "pivot":[x,y], "pos":[x,y], "size":[w,h]}
//   Canvas        "mode": "screen"|"world", "sortingOrder", "reference":[w,h], "match"
//   Image         "color":[r,g,b,a], "sprite", "overrideSprite", "radius", "fill": "none"|"horizontal"|
//                 "vertical"|"radial360", "fillAmount", "fillOrigin", "clockwise", "preserveAspect",
//                 "raycastTarget"
//   Text          "text", "size", "color", "align": "upperLeft".."lowerRight" or "left"|"center"|"right",
//                 "wrap", "richText", "lineSpacing", "raycastTarget"
//   Button        "interactable", "target" (path), "pressedColor"
//   Toggle        "isOn", "interactable", "group" (path), "checkmark" (path), "target" (path)
//   ToggleGroup   "allowSwitchOff"
//   ScrollRect    "content", "viewport", "scrollbar" (paths), "movement": "clamped"|"elastic",
//                 "elasticity", "sensitivity"
//   Scrollbar     "handle" (path), "value", "size"
//   VerticalLayoutGroup  "padding":[l,r,t,b], "spacing", "childAlignment", "forceExpandWidth", "fitContent"
//   GridLayoutGroup      "padding", "cellSize":[w,h], "spacing":[x,y], "columns", "childAlignment",
//                        "fitContent"
//   CanvasGroup   "alpha", "interactable", "blocksRaycasts"
//   Outline       "effectColor", "effectDistance", "useGraphicAlpha"
//   RectMask      (none)
// Paths are relative to the node that holds the component ("" or "." is the node itself; ".." its
// parent), and resolve once the whole tree is built.
#include "engine/ui/UiComponents.h"

#include <array>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Outline.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {
namespace {

using namespace engine::ui;

// Resolves `path` from `from`: segments by name, ".." for the parent.
GameObject* Resolve(GameObject& from, const std::string& path) {
    // Walks the path one segment at a time. For "../a", the first pass takes ".." and steps to the
    // parent, the second takes "a" and steps to that child. Empty and "." segments leave the
    // position alone, so "a/", "a//" and "/a" all mean "a"; a leading slash does not start at the
    // root.
    GameObject* at = &from;
    std::size_t pos = 0;
    if (path.empty() || path == ".") return at;
    // The test is <= and not < because a trailing slash puts pos exactly at path.size(); substr
    // still accepts that position and gives an empty segment, which is skipped. A step that finds
    // no node makes `at` null and ends the walk, so the caller gets nullptr.
    while (pos <= path.size() && at != nullptr) {
        std::size_t slash = path.find('/', pos);
        std::string segment = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (segment == "..") {
            at = at->parent();
        } else if (segment != "." && !segment.empty()) {
            at = at->FindChild(segment);
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return at;
}

// Reads a path field and, once the tree exists, hands the component found there to `assign`.
template <class T>
constexpr const char* KindName() {
    // Graphic is named by hand here; other link types supply their own name. The pointer is
    // appended to a std::string as a C string, so StaticTypeName() must refer to null-terminated
    // text.
    if constexpr (std::is_same_v<T, Graphic>)
        return "graphic";
    else
        return T::StaticTypeName().data();
}

// Splits a link into two steps: the path is read now, but looked up only in the AfterTreeBuilt
// callback, because it may name a sibling, parent or child that does not exist yet. The callers'
// `assign` lambdas hold a reference to their component, so that component must stay at the same
// address until the callback has run.
template <class T, class Assign>
void ReadLink(const nlohmann::json& fields, const char* key, PrefabReadContext& context, Assign assign) {
    std::string path;
    // A field that was not read leaves the link as it was and schedules nothing.
    if (!context.Read(fields, key, path)) return;
    // The callback runs later, so it takes its own copies of the node path and source for the
    // warning instead of holding on to the context. `key` is captured as a bare pointer and must
    // outlive the callback; the callers pass string literals.
    GameObject* holder = &context.object();
    std::string nodePath = context.nodePath();
    std::string source = context.sourcePath();
    context.AfterTreeBuilt([holder, path, key, nodePath, source, assign](GameObject&) {
        GameObject* target = Resolve(*holder, path);
        // A path that leads nowhere and a node without a T end in the same warning, and `assign`
        // is then not called. It can therefore use its argument without a null check, as the
        // checkmark link of Toggle does.
        T* component = target != nullptr ? target->GetComponent<T>() : nullptr;
        if (component == nullptr) {
            Log::Warning("ui: " + source + ": " + nodePath + ": \"" + key + "\" path \"" + path +
                         "\" finds no " + KindName<T>());
            return;
        }
        assign(component);
    });
}

// Returns true only when `out` was written. On a missing field or an unknown name `out` keeps its
// value, which lets the layout groups pass their own field directly and ignore the result.
bool ReadAnchor(const nlohmann::json& fields, const char* key, PrefabReadContext& context, TextAnchor& out) {
    std::string name;
    if (!context.Read(fields, key, name)) return false;
    static const std::array<const char*, 9> kNames = {"upperLeft",  "upperCenter",  "upperRight",
                                                      "middleLeft", "middleCenter", "middleRight",
                                                      "lowerLeft",  "lowerCenter",  "lowerRight"};
    // The position in kNames is cast straight to the enum, so the table must keep the order of
    // TextAnchor. "middleCenter", for example, is at index 4 and becomes the value 4.
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i]) {
            out = static_cast<TextAnchor>(i);
            return true;
        }
    }
    // The short names set only the horizontal side; the vertical one is the middle, so "left"
    // equals "middleLeft".
    if (name == "left")
        out = TextAnchor::MiddleLeft;
    else if (name == "center")
        out = TextAnchor::MiddleCenter;
    else if (name == "right")
        out = TextAnchor::MiddleRight;
    else {
        context.Warn(std::string("\"") + key +
                     "\" should be one of upperLeft..lowerRight, left, center, right; got \"" + name + "\"");
        return false;
    }
    return true;
}

// Shared by Image and Text. The colour goes through its setter, and only when the field was read,
// while raycastTarget is a plain field that Read fills in place.
void ReadGraphic(Graphic& g, const nlohmann::json& f, PrefabReadContext& c) {
    Vector4 color = g.color();
    if (c.Read(f, "color", color)) g.SetColor(color);
    c.Read(f, "raycastTarget", g.raycastTarget);
}

// Shared by Button and Toggle. The target graphic is linked only after the tree is built, so code
// that runs during reading can't count on targetGraphic being set.
void ReadSelectable(Selectable& s, const nlohmann::json& f, PrefabReadContext& c) {
    bool interactable = s.interactable();
    if (c.Read(f, "interactable", interactable)) s.SetInteractable(interactable);
    c.Read(f, "pressedColor", s.pressedColor);
    ReadLink<Graphic>(f, "target", c, [&s](Graphic* g) { s.targetGraphic = g; });
}

// The four numbers travel in a Vector4 as left, right, top, bottom: [10,20,5,15] gives left 10,
// right 20, top 5 and bottom 15. The braces hand them back in that order, so it must match the
// order in which Padding takes its values.
void ReadPadding(const nlohmann::json& f, PrefabReadContext& c, Padding& p) {
    Vector4 v(p.left, p.right, p.top, p.bottom);
    if (c.Read(f, "padding", v)) p = {v.x, v.y, v.z, v.w};
}

void ReadRect(GameObject& object, const nlohmann::json& value, PrefabReadContext& c) {
    // Checked before the component lookup, so a malformed "rect" does not add a RectTransform to
    // the node.
    if (!value.is_object()) {
        c.Warn("\"rect\" should be an object");
        return;
    }
    auto* rect = object.GetComponent<RectTransform>();
    // An existing RectTransform is reused, and a node without one gets it here.
    if (rect == nullptr) rect = object.AddComponent<RectTransform>();
    // Starts from the current values so that a template can give just some of the fields: with
    // only "size" present, the anchors, pivot and position go back into Set as they were.
    Vector2 anchorMin = rect->anchorMin(), anchorMax = rect->anchorMax(), pivot = rect->pivot();
    Vector2 pos = rect->anchoredPosition(), size = rect->sizeDelta();
    c.Read(value, "anchorMin", anchorMin);
    c.Read(value, "anchorMax", anchorMax);
    c.Read(value, "pivot", pivot);
    c.Read(value, "pos", pos);
    c.Read(value, "size", size);
    rect->Set(anchorMin, anchorMax, pivot, pos, size);
}

}  // namespace

// Gives the registry one reader for each type that has fields. A reader takes plain values at once
// and leaves paths to ReadLink. Values with a setter are read into a local first and passed on
// only if Read succeeded; public fields are read in place.
void RegisterUiComponents() {
    ComponentRegistry::RegisterNodeMember("rect", ReadRect);
    // Registered without a reader, since its values come from the node's "rect" member through
    // ReadRect.
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Canvas>([](Canvas& canvas, const nlohmann::json& f, PrefabReadContext& c) {
        std::string mode;
        if (c.Read(f, "mode", mode)) {
            // An unknown mode only warns; renderMode stays as it was.
            if (mode == "world")
                canvas.renderMode = RenderMode::WorldSpace;
            else if (mode == "screen")
                canvas.renderMode = RenderMode::ScreenSpaceOverlay;
            else
                c.Warn("\"mode\" should be \"screen\" or \"world\"; got \"" + mode + "\"");
        }
        c.Read(f, "sortingOrder", canvas.sortingOrder);
        c.Read(f, "reference", canvas.referenceResolution);
        c.Read(f, "match", canvas.match);
    });
    ComponentRegistry::Register<Image>([](Image& image, const nlohmann::json& f, PrefabReadContext& c) {
        ReadGraphic(image, f, c);
        // `text`, like `number` and `flag` below, is reused for several fields. Each use is
        // guarded by its own Read, so a value left from an earlier field is not applied to a later
        // one.
        std::string text;
        if (c.Read(f, "sprite", text)) image.SetSprite(UiSprite::Load(text));
        if (c.Read(f, "overrideSprite", text)) image.SetOverrideSprite(UiSprite::Load(text));
        float number = 0.0f;
        if (c.Read(f, "radius", number)) image.SetCornerRadius(number);
        if (c.Read(f, "fill", text)) {
            if (text == "none")
                image.SetFillMethod(FillMethod::None);
            else if (text == "horizontal")
                image.SetFillMethod(FillMethod::Horizontal);
            else if (text == "vertical")
                image.SetFillMethod(FillMethod::Vertical);
            else if (text == "radial360")
                image.SetFillMethod(FillMethod::Radial360);
            else
                c.Warn("\"fill\" should be none, horizontal, vertical or radial360; got \"" + text + "\"");
        }
        if (c.Read(f, "fillAmount", number)) image.SetFillAmount(number);
        int origin = 0;
        if (c.Read(f, "fillOrigin", origin)) image.SetFillOrigin(origin);
        bool flag = false;
        if (c.Read(f, "clockwise", flag)) image.SetFillClockwise(flag);
        if (c.Read(f, "preserveAspect", flag)) image.SetPreserveAspect(flag);
    });
    ComponentRegistry::Register<Text>([](Text& text, const nlohmann::json& f, PrefabReadContext& c) {
        ReadGraphic(text, f, c);
        std::string content;
        if (c.Read(f, "text", content)) text.SetText(content);
        float number = 0.0f;
        if (c.Read(f, "size", number)) text.SetFontSize(number);
        if (c.Read(f, "lineSpacing", number)) text.SetLineSpacing(number);
        // The initial value is only a placeholder: SetAlignment runs just when ReadAnchor has
        // written a real one.
        TextAnchor anchor{};
        if (ReadAnchor(f, "align", c, anchor)) text.SetAlignment(anchor);
        bool flag = false;
        if (c.Read(f, "wrap", flag)) text.SetWrap(flag);
        if (c.Read(f, "richText", flag)) text.SetRichText(flag);
    });
    ComponentRegistry::Register<Button>(
        [](Button& button, const nlohmann::json& f, PrefabReadContext& c) { ReadSelectable(button, f, c); });
    ComponentRegistry::Register<Toggle>([](Toggle& toggle, const nlohmann::json& f, PrefabReadContext& c) {
        ReadSelectable(toggle, f, c);
        bool on = toggle.isOn();
        // Set without notifying, because loading a template is not a user's change and the links
        // to other nodes are not resolved at this point.
        if (c.Read(f, "isOn", on)) toggle.SetIsOnWithoutNotify(on);
        // The group can sit anywhere in the tree, often on a parent, so SetGroup has to wait for
        // the finished tree.
        ReadLink<ToggleGroup>(f, "group", c, [&toggle](ToggleGroup* g) { toggle.SetGroup(g); });
        // The "isOn" value above was applied before this link existed, so the graphic's visibility
        // is brought in line here. isOn() is asked when the callback runs, not when the field is
        // read: a toggle loaded with "isOn" false gets its checkmark disabled.
        ReadLink<Graphic>(f, "checkmark", c, [&toggle](Graphic* g) {
            toggle.graphic = g;
            g->SetEnabled(toggle.isOn());
        });
    });
    ComponentRegistry::Register<ToggleGroup>(
        [](ToggleGroup& group, const nlohmann::json& f, PrefabReadContext& c) {
            c.Read(f, "allowSwitchOff", group.allowSwitchOff);
        });
    ComponentRegistry::Register<ScrollRect>(
        [](ScrollRect& scroll, const nlohmann::json& f, PrefabReadContext& c) {
            // Three independent links: if one path fails, it is reported and the other two are
            // still set.
            ReadLink<RectTransform>(f, "content", c, [&scroll](RectTransform* r) { scroll.content = r; });
            ReadLink<RectTransform>(f, "viewport", c, [&scroll](RectTransform* r) { scroll.viewport = r; });
            ReadLink<Scrollbar>(f, "scrollbar", c, [&scroll](Scrollbar* b) { scroll.verticalScrollbar = b; });
            std::string movement;
            if (c.Read(f, "movement", movement)) {
                if (movement == "elastic")
                    scroll.movementType = MovementType::Elastic;
                else if (movement == "clamped")
                    scroll.movementType = MovementType::Clamped;
                else
                    c.Warn("\"movement\" should be \"clamped\" or \"elastic\"; got \"" + movement + "\"");
            }
            c.Read(f, "elasticity", scroll.elasticity);
            c.Read(f, "sensitivity", scroll.scrollSensitivity);
        });
    ComponentRegistry::Register<Scrollbar>([](Scrollbar& bar, const nlohmann::json& f, PrefabReadContext& c) {
        ReadLink<RectTransform>(f, "handle", c, [&bar](RectTransform* r) { bar.handleRect = r; });
        float number = 0.0f;
        // Size is applied before value whatever the order of the fields in the template, and the
        // value is set without telling listeners.
        if (c.Read(f, "size", number)) bar.SetSize(number);
        if (c.Read(f, "value", number)) bar.SetValueWithoutNotify(number);
    });
    ComponentRegistry::Register<VerticalLayoutGroup>(
        [](VerticalLayoutGroup& g, const nlohmann::json& f, PrefabReadContext& c) {
            ReadPadding(f, c, g.padding);
            // The type of the target field decides what Read expects: a single number here, but an
            // [x,y] pair for the same key in GridLayoutGroup.
            c.Read(f, "spacing", g.spacing);
            ReadAnchor(f, "childAlignment", c, g.childAlignment);
            c.Read(f, "forceExpandWidth", g.childForceExpandWidth);
            c.Read(f, "fitContent", g.fitContentHeight);
        });
    ComponentRegistry::Register<GridLayoutGroup>(
        [](GridLayoutGroup& g, const nlohmann::json& f, PrefabReadContext& c) {
            ReadPadding(f, c, g.padding);
            c.Read(f, "cellSize", g.cellSize);
            c.Read(f, "spacing", g.spacing);
            c.Read(f, "columns", g.constraintCount);
            ReadAnchor(f, "childAlignment", c, g.childAlignment);
            c.Read(f, "fitContent", g.fitContentHeight);
        });
    ComponentRegistry::Register<CanvasGroup>(
        [](CanvasGroup& g, const nlohmann::json& f, PrefabReadContext& c) {
            // These values act on the whole subtree: when UiSystem collects graphics it multiplies
            // alpha down the tree and combines the two flags with "and".
            c.Read(f, "alpha", g.alpha);
            c.Read(f, "interactable", g.interactable);
            c.Read(f, "blocksRaycasts", g.blocksRaycasts);
        });
    ComponentRegistry::Register<Outline>([](Outline& o, const nlohmann::json& f, PrefabReadContext& c) {
        // Seeded with the current colour, then passed through the setter only if the field was
        // read; the distance below works the same way.
        Vector4 color = o.effectColor();
        if (c.Read(f, "effectColor", color)) o.SetEffectColor(color);
        Vector2 distance = o.effectDistance();
        if (c.Read(f, "effectDistance", distance)) o.SetEffectDistance(distance);
        c.Read(f, "useGraphicAlpha", o.useGraphicAlpha);
    });
    // Needs no reader: an enabled RectMask clips by the RectTransform of its own node.
    ComponentRegistry::Register<RectMask>();
}

}  // namespace engine
