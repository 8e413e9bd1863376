// modelgen: writes the fighter templates (Models/Role<ID>.json, melee 101-110, ranged 201-210) and the
// animation controller they share (Models/Fighter.controller.json) into a package folder, built from the
// engine's primitive shapes. Run by the build; not a general model editor.
//
// usage: modelgen OUTDIR
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

struct Rgb {
    float r, g, b;
};

json Color(Rgb c) {
    return json::array({c.r, c.g, c.b});
}

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

json Vec(float x, float y, float z) {
    return json::array({x, y, z});
}

json Node(const std::string& name, json position = Vec(0, 0, 0), json rotation = Vec(0, 0, 0),
          json scale = Vec(1, 1, 1)) {
    return {{"name", name},
            {"transform",
             {{"position", std::move(position)},
              {"rotation", std::move(rotation)},
              {"scale", std::move(scale)}}}};
}

json Mesh(const std::string& shape, Rgb color) {
    return {{"type", "MeshRenderer"}, {"shape", shape}, {"color", Color(color)}};
}

// A node drawn as one primitive.
json Part(const std::string& name, const std::string& shape, Rgb color, json position, json rotation,
          json scale) {
    json node = Node(name, std::move(position), std::move(rotation), std::move(scale));
    node["components"] = json::array({Mesh(shape, color)});
    return node;
}

void AddChild(json& parent, json child) {
    parent["children"].push_back(std::move(child));
}

// level 1..10 -> 0..1
float Ramp(int level) {
    return static_cast<float>(level - 1) / 9.0f;
}

// Steel at the bottom, gold at the top of the line.
Rgb MetalColor(int level) {
    return Mix({0.62f, 0.66f, 0.72f}, {1.0f, 0.8f, 0.25f}, Ramp(level));
}

// The Animator loads its controller by full package path: the engine has no package prefix of its own.
const char* const kControllerPath = "Models/Fighter.controller.json";

const Rgb kSkin{0.96f, 0.78f, 0.62f};
const Rgb kTeamBlue{0.2f, 0.45f, 0.95f};
const Rgb kGold{1.0f, 0.82f, 0.2f};
const Rgb kWood{0.55f, 0.36f, 0.2f};

// A crest on the helmet from level 4, a crown from level 8; both sit on a head whose top is at `top`.
void AddHeadGear(json& model, int level, float top) {
    if (level >= 4) {
        Rgb crestColor = Mix({0.85f, 0.2f, 0.2f}, {0.95f, 0.3f, 0.8f}, Ramp(level));
        AddChild(model, Part("crest", "box", crestColor, Vec(0, top + 0.05f, -0.02f), Vec(0, 0, 0),
                             Vec(0.06f, 0.16f, 0.3f)));
    }
    if (level >= 8) {
        json crown =
            Part("crown", "cylinder", kGold, Vec(0, top + 0.02f, 0), Vec(0, 0, 0), Vec(0.3f, 0.05f, 0.3f));
        for (int i = 0; i < 5; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 5.0f;
            // Points in the crown's unit space: radius 0.5 there is the crown's rim.
            AddChild(crown, Part("point" + std::to_string(i), "cone", kGold,
                                 Vec(0.42f * std::sin(a), 1.8f, 0.42f * std::cos(a)), Vec(0, 0, 0),
                                 Vec(0.25f, 2.4f, 0.25f)));
        }
        AddChild(model, std::move(crown));
    }
}

json Body(const std::string& shape, Rgb color, json position, json scale, float shadow) {
    json body = Node("body", std::move(position), Vec(0, 0, 0), std::move(scale));
    json mesh = Mesh(shape, color);
    mesh["floats"] = {{"_hit", 0}, {"_UseOutLine", 1}};
    mesh["shadow"] = shadow;
    body["components"] = json::array({std::move(mesh)});
    return body;
}

// The figure faces +z.
json MeleeModel(int level) {
    const Rgb armour = Mix({0.55f, 0.5f, 0.45f}, {0.75f, 0.2f, 0.2f}, Ramp(level));
    json model = Node("model");
    AddChild(model, Body("capsule", armour, Vec(0, 0.5f, 0), Vec(0.62f, 0.3f, 0.52f), 0.5f));
    AddChild(model, Part("head", "sphere", kSkin, Vec(0, 1.02f, 0), Vec(0, 0, 0), Vec(0.38f, 0.38f, 0.38f)));
    AddChild(model, Part("helmet", "sphere", MetalColor(level), Vec(0, 1.1f, -0.02f), Vec(0, 0, 0),
                         Vec(0.4f, 0.26f, 0.4f)));
    AddChild(model,
             Part("team", "box", kTeamBlue, Vec(0, 0.55f, 0), Vec(0, 0, 35), Vec(0.68f, 0.12f, 0.58f)));
    AddChild(model,
             Part("legL", "box", armour, Vec(-0.15f, 0.12f, 0), Vec(0, 0, 0), Vec(0.18f, 0.24f, 0.2f)));
    AddChild(model, Part("legR", "box", armour, Vec(0.15f, 0.12f, 0), Vec(0, 0, 0), Vec(0.18f, 0.24f, 0.2f)));

    // Sword in the right hand, held forward and up; it grows a little with the level.
    const float bladeLength = 0.55f + 0.03f * static_cast<float>(level);
    json arm =
        Part("armR", "capsule", armour, Vec(0.38f, 0.62f, 0.08f), Vec(-30, 0, 0), Vec(0.14f, 0.14f, 0.14f));
    AddChild(model, std::move(arm));
    AddChild(model,
             Part("hilt", "box", kWood, Vec(0.4f, 0.62f, 0.22f), Vec(0, 0, 0), Vec(0.2f, 0.05f, 0.06f)));
    AddChild(model, Part("blade", "box", MetalColor(level), Vec(0.4f, 0.62f + bladeLength * 0.5f, 0.25f),
                         Vec(15, 0, 0), Vec(0.07f, bladeLength, 0.03f)));
    // Round shield on the left arm, facing forward.
    const Rgb shieldColor = Mix({0.5f, 0.34f, 0.2f}, MetalColor(level), Ramp(level));
    json shield = Part("shield", "cylinder", shieldColor, Vec(-0.38f, 0.55f, 0.2f), Vec(90, 0, 0),
                       Vec(0.46f, 0.03f, 0.46f));
    AddChild(shield, Part("boss", "sphere", kGold, Vec(0, 1.0f, 0), Vec(0, 0, 0), Vec(0.3f, 0.6f, 0.3f)));
    AddChild(model, std::move(shield));
    AddHeadGear(model, level, 1.22f);
    return model;
}

// The bow or staff, in the hand's space (the hand sits at the right of the chest).
json RangedWeapon(int level) {
    json weapons = Node("Weapons");
    if (level <= 6) {
        // Turned so the bend of the bow shows from the front.
        weapons["transform"]["rotation"] = Vec(0, 90, 0);
        const Rgb wood = Mix(kWood, kGold, Ramp(level));
        // Two limbs bent back from the grip and a string between their tips.
        AddChild(weapons, Part("grip", "box", wood, Vec(0, 0, 0), Vec(0, 0, 0), Vec(0.06f, 0.16f, 0.06f)));
        AddChild(weapons, Part("limbUp", "box", wood, Vec(0, 0.22f, -0.05f), Vec(-20, 0, 0),
                               Vec(0.055f, 0.36f, 0.055f)));
        AddChild(weapons, Part("limbDown", "box", wood, Vec(0, -0.22f, -0.05f), Vec(20, 0, 0),
                               Vec(0.055f, 0.36f, 0.055f)));
        AddChild(weapons, Part("string", "box", {0.95f, 0.95f, 0.9f}, Vec(0, 0, -0.11f), Vec(0, 0, 0),
                               Vec(0.012f, 0.74f, 0.012f)));
    } else {
        AddChild(weapons,
                 Part("staff", "cylinder", kWood, Vec(0, 0.1f, 0), Vec(0, 0, 0), Vec(0.05f, 0.45f, 0.05f)));
        json orb = Part("orb", "sphere", {0.45f, 0.9f, 1.0f}, Vec(0, 0.62f, 0), Vec(0, 0, 0),
                        Vec(0.16f, 0.16f, 0.16f));
        orb["components"][0]["floats"] = {{"_UseOutLine", 1}};
        AddChild(weapons, std::move(orb));
    }
    return weapons;
}

// The projectile template, hidden until the game launches a copy; it flies along +z.
json Bullet(int level) {
    json bullet = Node("bullet", Vec(0.3f, 0.75f, 0.3f));
    bullet["active"] = false;
    if (level <= 6) {
        AddChild(bullet, Part("shaft", "cylinder", {1.0f, 0.95f, 0.6f}, Vec(0, 0, 0), Vec(90, 0, 0),
                              Vec(0.04f, 0.22f, 0.04f)));
        json tip =
            Part("tip", "cone", {1.0f, 0.85f, 0.2f}, Vec(0, 0, 0.26f), Vec(90, 0, 0), Vec(0.1f, 0.12f, 0.1f));
        tip["components"][0]["floats"] = {{"_UseOutLine", 1}};
        AddChild(bullet, std::move(tip));
    } else {
        json orb =
            Part("orb", "sphere", {0.5f, 0.95f, 1.0f}, Vec(0, 0, 0), Vec(0, 0, 0), Vec(0.22f, 0.22f, 0.22f));
        orb["components"][0]["floats"] = {{"_UseOutLine", 1}};
        AddChild(bullet, std::move(orb));
    }
    return bullet;
}

json RangedModel(int level) {
    const Rgb cloth = Mix({0.35f, 0.6f, 0.35f}, {0.55f, 0.3f, 0.8f}, Ramp(level));
    json model = Node("model");
    AddChild(model, Body("capsule", cloth, Vec(0, 0.52f, 0), Vec(0.42f, 0.32f, 0.38f), 0.4f));
    AddChild(model, Part("head", "sphere", kSkin, Vec(0, 1.04f, 0), Vec(0, 0, 0), Vec(0.34f, 0.34f, 0.34f)));
    AddChild(model, Part("hood", "cone", Mix(cloth, {1, 1, 1}, 0.15f), Vec(0, 1.2f, -0.02f), Vec(0, 0, 0),
                         Vec(0.38f, 0.22f, 0.38f)));
    // A cape hanging behind the shoulders carries the team colour.
    AddChild(model,
             Part("team", "box", kTeamBlue, Vec(0, 0.55f, -0.2f), Vec(-8, 0, 0), Vec(0.4f, 0.6f, 0.04f)));

    // The arm chain down to the hand that holds the weapon; the game finds the weapon by this path.
    const char* chain[] = {"shooter_Reference", "shooter_Hips",         "shooter_Spine",
                           "shooter_Spine1",    "shooter_Spine2",       "shooter_RightShoulder",
                           "shooter_RightArm",  "shooter_RightForeArm", "shooter_RightHand"};
    const json offsets[] = {Vec(0, 0, 0),     Vec(0, 0.4f, 0),           Vec(0, 0.1f, 0),
                            Vec(0, 0.1f, 0),  Vec(0, 0.1f, 0),           Vec(0.18f, 0.05f, 0),
                            Vec(0.06f, 0, 0), Vec(0.04f, -0.05f, 0.08f), Vec(0.02f, 0, 0.1f)};
    json hand = Node(chain[8], offsets[8]);
    AddChild(hand, Part("fist", "sphere", kSkin, Vec(0, 0, 0), Vec(0, 0, 0), Vec(0.1f, 0.1f, 0.1f)));
    AddChild(hand, RangedWeapon(level));
    json link = std::move(hand);
    for (int i = 7; i >= 0; --i) {
        json parent = Node(chain[i], offsets[i]);
        AddChild(parent, std::move(link));
        link = std::move(parent);
    }
    AddChild(model, std::move(link));
    AddHeadGear(model, level, 1.26f);
    return model;
}

json Image(const std::string& name, float r, float g, float b, bool fill) {
    json node = {{"name", name},
                 {"rect",
                  {{"anchorMin", {0, 0}},
                   {"anchorMax", {1, 1}},
                   {"pivot", {0.5, 0.5}},
                   {"pos", {0, 0}},
                   {"size", {0, 0}}}}};
    json image = {{"type", "Image"}, {"color", {r, g, b, 1}}, {"raycastTarget", false}};
    if (fill) {
        image["fill"] = "horizontal";
        image["fillAmount"] = 1;
    }
    node["components"] = json::array({std::move(image)});
    return node;
}

// A world canvas above the head (a root rect's "pos" is its local position, so it carries the height too)
// holding the life bar (the floating gold labels go here too).
json LifeCanvas(float height) {
    json canvas = Node("Canvas", Vec(0, height, 0), Vec(0, 0, 0), Vec(0.01f, 0.01f, 0.01f));
    canvas["rect"] = {{"anchorMin", {0.5, 0.5}},
                      {"anchorMax", {0.5, 0.5}},
                      {"pivot", {0.5, 0.5}},
                      {"pos", {0, height}},
                      {"size", {140, 60}}};
    canvas["components"] = json::array({{{"type", "Canvas"}, {"mode", "world"}}});
    json life = Image("life", 0, 0, 0, false);
    life["rect"] = {{"anchorMin", {0.5, 0.5}},
                    {"anchorMax", {0.5, 0.5}},
                    {"pivot", {0.5, 0.5}},
                    {"pos", {0, 0}},
                    {"size", {110, 16}}};
    life.erase("components");
    json bg = Image("bg", 0.1f, 0.1f, 0.12f, false);
    AddChild(bg, Image("lifebgRed", 0.35f, 0.08f, 0.08f, false));
    AddChild(bg, Image("lifebgBlue", 0.08f, 0.14f, 0.35f, false));
    AddChild(life, std::move(bg));
    AddChild(life, Image("redLife", 0.92f, 0.22f, 0.2f, true));
    AddChild(life, Image("blueLife", 0.25f, 0.6f, 1.0f, true));
    AddChild(canvas, std::move(life));
    return canvas;
}

json Fighter(int id) {
    const bool ranged = id >= 200;
    const int level = id % 100;
    const float size = 1.0f + 0.05f * static_cast<float>(level - 1);
    json root = {{"name", "Role" + std::to_string(id)}};
    root["components"] = json::array({{{"type", "Animator"}, {"controller", kControllerPath}}});
    json model = ranged ? RangedModel(level) : MeleeModel(level);
    model["transform"]["scale"] = Vec(size, size, size);
    AddChild(root, std::move(model));
    AddChild(root, Node("beatPos", Vec(0, 0.6f * size, 0)));
    AddChild(root, LifeCanvas(1.55f * size + (level >= 8 ? 0.15f : 0.0f)));
    if (ranged) AddChild(root, Bullet(level));
    return root;
}

json Key(float time, json value) {
    return {{"time", time}, {"value", std::move(value)}};
}

json Track(const std::string& property, json keys) {
    return {{"path", "model"}, {"property", property}, {"keys", std::move(keys)}};
}

// Every state moves only "model", the one animated path both kinds of figure share; its scale is the
// level's size and stays untouched.
json Controller() {
    json states = json::array();
    states.push_back(
        {{"name", "idle"},
         {"loop", true},
         {"length", 1.6},
         {"tracks", json::array({Track("position", {Key(0, Vec(0, 0, 0)), Key(0.8f, Vec(0, 0.03f, 0)),
                                                    Key(1.6f, Vec(0, 0, 0))}),
                                 Track("rotation", {Key(0, Vec(0, 0, 0))})})}});
    states.push_back(
        {{"name", "move"},
         {"loop", true},
         {"length", 0.5},
         {"tracks", json::array({Track("position", {Key(0, Vec(0, 0, 0)), Key(0.125f, Vec(0, 0.09f, 0)),
                                                    Key(0.25f, Vec(0, 0, 0)), Key(0.375f, Vec(0, 0.09f, 0)),
                                                    Key(0.5f, Vec(0, 0, 0))}),
                                 Track("rotation", {Key(0, Vec(6, 0, 0)), Key(0.125f, Vec(6, 0, 5)),
                                                    Key(0.25f, Vec(6, 0, 0)), Key(0.375f, Vec(6, 0, -5)),
                                                    Key(0.5f, Vec(6, 0, 0))})})}});
    // Wind up backwards, lunge forward at the hit, settle back.
    states.push_back(
        {{"name", "attack"},
         {"loop", false},
         {"length", 0.8},
         {"next", "idle"},
         {"tracks", json::array({Track("position", {Key(0, Vec(0, 0, 0)), Key(0.3f, Vec(0, 0.02f, -0.12f)),
                                                    Key(0.45f, Vec(0, 0, 0.25f)), Key(0.8f, Vec(0, 0, 0))}),
                                 Track("rotation", {Key(0, Vec(0, 0, 0)), Key(0.3f, Vec(-12, 0, 0)),
                                                    Key(0.45f, Vec(18, 0, 0)), Key(0.8f, Vec(0, 0, 0))})})},
         {"events", json::array({{{"time", 0.45}, {"function", "AttackEvent"}},
                                 {{"time", 0.8}, {"function", "AttackAnimationOver"}}})}});
    // Topples backwards about the feet and stays down.
    states.push_back(
        {{"name", "die"},
         {"loop", false},
         {"length", 0.6},
         {"tracks",
          json::array({Track("rotation",
                             {Key(0, Vec(0, 0, 0)), Key(0.15f, Vec(10, 0, 0)), Key(0.6f, Vec(-88, 0, 0))}),
                       Track("position", {Key(0, Vec(0, 0, 0)), Key(0.6f, Vec(0, 0.05f, -0.1f))})})}});
    states.push_back(
        {{"name", "win"},
         {"loop", true},
         {"length", 0.7},
         {"tracks", json::array({Track("position", {Key(0, Vec(0, 0, 0)), Key(0.1f, Vec(0, -0.04f, 0)),
                                                    Key(0.35f, Vec(0, 0.45f, 0)), Key(0.6f, Vec(0, 0, 0)),
                                                    Key(0.7f, Vec(0, 0, 0))}),
                                 Track("rotation", {Key(0, Vec(0, 0, 0)), Key(0.35f, Vec(0, 180, 0)),
                                                    Key(0.6f, Vec(0, 360, 0))})})}});
    json transitions = json::array();
    for (const char* name : {"idle", "move", "attack", "die", "win"})
        transitions.push_back(
            {{"from", "any"}, {"to", name}, {"trigger", name}, {"canTransitionToSelf", true}});
    return {{"defaultState", "idle"}, {"states", std::move(states)}, {"transitions", std::move(transitions)}};
}

bool Write(const std::filesystem::path& file, const json& value) {
    std::ofstream out(file, std::ios::binary);
    out << value.dump(1) << '\n';
    if (!out) {
        std::cerr << "modelgen: could not write " << file.string() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: modelgen OUTDIR\n";
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Models";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "modelgen: could not create " << folder.string() << ": " << error.message() << '\n';
        return 1;
    }
    bool ok = Write(folder / "Fighter.controller.json", Controller());
    for (int line : {100, 200})
        for (int level = 1; level <= 10; ++level) {
            const int id = line + level;
            ok = Write(folder / ("Role" + std::to_string(id) + ".json"), Fighter(id)) && ok;
        }
    return ok ? 0 : 1;
}
