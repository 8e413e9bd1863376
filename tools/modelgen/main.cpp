// modelgen: writes the fighter templates (Models/Role<ID>.json, one for each fighter the tables name), the
// animation controller they share (Models/Fighter.controller.json) and the stage arenas
// (Scenes/Scenery1..3.json) into a package folder, built from the engine's primitive shapes.
// Run by the build; not a general model editor.
//
// Sections: json helpers (Color, Vec, Mesh), the fighters (gear, melee and ranged bodies, the arrow,
// the life bar canvas, Fighter), the shared animation controller, "---- scenery ----" (themes, trees,
// rocks, banners, the fence, Scenery), writing the files and main.
//
// usage: modelgen OUTDIR FIGHTERTABLE.csv...   (the fighter tables, content/tables/RoleData*.csv)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/FighterRoster.h"
#include "common/LevelLook.h"

namespace {

using nlohmann::json;
using tools::LevelColor;
using tools::Mix;
using tools::Ramp;
using tools::Rgb;

json Color(Rgb c) {
    return json::array({c.r, c.g, c.b});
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
        // In the level's colour: red or blue here would read as a side.
        Rgb crestColor = Mix(LevelColor(level), {1, 1, 1}, 0.2f);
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
    // The outline is off until the board lifts the fighter.
    mesh["floats"] = {{"_hit", 0}, {"_UseOutLine", 0}};
    mesh["shadow"] = shadow;
    body["components"] = json::array({std::move(mesh)});
    return body;
}

// The figure faces +z.
json MeleeModel(int level) {
    // Armour takes on the level's colour, more with every level.
    const Rgb armour = Mix({0.55f, 0.5f, 0.45f}, LevelColor(level), 0.45f + 0.35f * Ramp(level));
    json model = Node("model");
    AddChild(model, Body("capsule", armour, Vec(0, 0.5f, 0), Vec(0.62f, 0.3f, 0.52f), 0.5f));
    // A big head reads as a face from the board camera, far above.
    AddChild(model, Part("head", "sphere", kSkin, Vec(0, 1.04f, 0), Vec(0, 0, 0), Vec(0.46f, 0.46f, 0.46f)));
    AddChild(model, Part("helmet", "sphere", MetalColor(level), Vec(0, 1.14f, -0.02f), Vec(0, 0, 0),
                         Vec(0.49f, 0.3f, 0.49f)));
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
    // The shield and the shoulder plates give the melee line its broad silhouette; the shield sits close
    // enough to the body that the figure stays about as wide as its footprint.
    json shield = Part("shield", "cylinder", shieldColor, Vec(-0.32f, 0.55f, 0.26f), Vec(90, 0, 0),
                       Vec(0.42f, 0.04f, 0.42f));
    AddChild(shield, Part("boss", "sphere", kGold, Vec(0, 1.0f, 0), Vec(0, 0, 0), Vec(0.3f, 0.6f, 0.3f)));
    AddChild(model, std::move(shield));
    for (float side : {-1.0f, 1.0f}) {
        AddChild(model, Part(side < 0 ? "pauldronL" : "pauldronR", "sphere", MetalColor(level),
                             Vec(0.3f * side, 0.8f, 0), Vec(0, 0, 0), Vec(0.26f, 0.16f, 0.26f)));
    }
    AddHeadGear(model, level, 1.28f);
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
        AddChild(weapons, Part("orb", "sphere", LevelColor(level), Vec(0, 0.62f, 0), Vec(0, 0, 0),
                               Vec(0.16f, 0.16f, 0.16f)));
    }
    return weapons;
}

// A see-through part: the renderer blends a colour with alpha below one after the solid ones.
json Glow(const std::string& name, const std::string& shape, Rgb color, float alpha, json position,
          json rotation, json scale) {
    json node = Part(name, shape, color, std::move(position), std::move(rotation), std::move(scale));
    node["components"][0]["color"] = json::array({color.r, color.g, color.b, alpha});
    node["components"][0]["shadow"] = 0;
    return node;
}

// The projectile template, hidden until the game launches a copy; it flies along its local +x, the
// axis the launcher turns toward the target. Seen from the board camera it is only a few pixels across,
// so it is drawn fat and light, with a soft glow around it, to be followed in flight.
json Bullet(int level) {
    json bullet = Node("bullet", Vec(0.3f, 0.75f, 0.3f));
    bullet["active"] = false;
    const Rgb glow = Mix({1.0f, 0.95f, 0.55f}, LevelColor(level), 0.35f);
    if (level <= 6) {
        // Cylinders and cones stand along +y: a -90 degree roll lays them along +x.
        AddChild(bullet, Part("shaft", "cylinder", {1.0f, 0.96f, 0.62f}, Vec(0, 0, 0), Vec(0, 0, -90),
                              Vec(0.12f, 0.4f, 0.12f)));
        AddChild(bullet, Part("tip", "cone", Mix(LevelColor(level), {1, 1, 1}, 0.25f), Vec(0.52f, 0, 0),
                              Vec(0, 0, -90), Vec(0.26f, 0.26f, 0.26f)));
        // Two crossed vanes, so the tail shows whichever way the arrow turns.
        AddChild(bullet, Part("fletch", "box", {1.0f, 1.0f, 1.0f}, Vec(-0.34f, 0, 0), Vec(0, 0, 0),
                              Vec(0.2f, 0.24f, 0.04f)));
        AddChild(bullet, Part("fletch2", "box", {1.0f, 1.0f, 1.0f}, Vec(-0.34f, 0, 0), Vec(0, 0, 0),
                              Vec(0.2f, 0.04f, 0.24f)));
        AddChild(bullet,
                 Glow("glow", "capsule", glow, 0.4f, Vec(0, 0, 0), Vec(0, 0, -90), Vec(0.3f, 0.5f, 0.3f)));
    } else {
        AddChild(bullet, Part("orb", "sphere", Mix(LevelColor(level), {1, 1, 1}, 0.3f), Vec(0, 0, 0),
                              Vec(0, 0, 0), Vec(0.36f, 0.36f, 0.36f)));
        AddChild(bullet,
                 Glow("halo", "sphere", glow, 0.35f, Vec(0, 0, 0), Vec(0, 0, 0), Vec(0.6f, 0.6f, 0.6f)));
        AddChild(bullet, Glow("trail", "sphere", {0.9f, 0.98f, 1.0f}, 0.6f, Vec(-0.32f, 0, 0), Vec(0, 0, 0),
                              Vec(0.7f, 0.26f, 0.26f)));
        AddChild(bullet, Glow("trail2", "sphere", glow, 0.3f, Vec(-0.7f, 0, 0), Vec(0, 0, 0),
                              Vec(0.6f, 0.16f, 0.16f)));
    }
    return bullet;
}

json RangedModel(int level) {
    const Rgb cloth = Mix({0.45f, 0.55f, 0.4f}, LevelColor(level), 0.5f + 0.35f * Ramp(level));
    json model = Node("model");
    // A tall pointed hood and a quiver on the back: the ranged line's silhouette, against the melee
    // line's shield and shoulder plates.
    AddChild(model, Body("capsule", cloth, Vec(0, 0.52f, 0), Vec(0.52f, 0.35f, 0.38f), 0.4f));
    AddChild(model, Part("head", "sphere", kSkin, Vec(0, 1.06f, 0), Vec(0, 0, 0), Vec(0.44f, 0.44f, 0.44f)));
    AddChild(model, Part("hood", "cone", Mix(cloth, {1, 1, 1}, 0.15f), Vec(0, 1.32f, -0.02f), Vec(0, 0, 0),
                         Vec(0.48f, 0.42f, 0.48f)));
    json quiver = Part("quiver", "cylinder", kWood, Vec(-0.14f, 0.72f, -0.3f), Vec(-15, 0, 20),
                       Vec(0.14f, 0.3f, 0.14f));
    AddChild(quiver, Part("fletching", "cone", {0.95f, 0.95f, 0.9f}, Vec(0, 0.62f, 0), Vec(0, 0, 0),
                          Vec(1.1f, 0.5f, 1.1f)));
    AddChild(model, std::move(quiver));
    // A cape hanging behind the shoulders carries the team colour.
    AddChild(model,
             Part("team", "box", kTeamBlue, Vec(0, 0.55f, -0.25f), Vec(-8, 0, 0), Vec(0.46f, 0.6f, 0.04f)));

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
    AddHeadGear(model, level, 1.34f);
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

// The outer ring's width for a model of size 1: the figure's footprint on the ground. The fighter tables
// give half of it times the level's size as `radius`, the room the battle keeps between two bodies, so
// the ring and the figure above it (shield and sword within about that width) stay clear of a neighbour.
constexpr float kFootprint = 0.95f;

json Fighter(int id) {
    const bool ranged = id >= 200;
    const int level = id % 100;
    // Big enough to read on the portrait board (cells are 3 units apart), small enough that a clash of
    // both lines stays a row of figures: a level-1 figure stands about 1.3 units across from shield to
    // sword, a level-10 one about 2, and its footprint (kFootprint times the size) is two thirds of a cell
    // at most.
    const float size = 1.3f + 0.08f * static_cast<float>(level - 1);
    json root = {{"name", "Role" + std::to_string(id)}};
    root["components"] = json::array({{{"type", "Animator"}, {"controller", kControllerPath}}});
    json model = ranged ? RangedModel(level) : MeleeModel(level);
    model["transform"]["scale"] = Vec(size, size, size);
    AddChild(root, std::move(model));
    // A flat ring in the level's colour under the feet: the level reads from above at a glance. Both rings
    // lie on the ground, where no camera sees their undersides: discs, cylinders open below.
    AddChild(root, Part("levelRing", "disc", LevelColor(level), Vec(0, 0.01f, 0), Vec(0, 0, 0),
                        Vec(0.78f * size, 0.02f, 0.78f * size)));
    // A wider, flatter disc below it shows as a band round the level ring: the side's colour, which the
    // game sets (red for the enemy).
    AddChild(root, Part("teamRing", "disc", kTeamBlue, Vec(0, 0.005f, 0), Vec(0, 0, 0),
                        Vec(kFootprint * size, 0.01f, kFootprint * size)));
    AddChild(root, Node("beatPos", Vec(0, 0.6f * size, 0)));
    AddChild(root, LifeCanvas(1.55f * size + (level >= 8 ? 0.15f : 0.0f)));
    if (ranged) AddChild(root, Bullet(level));
    return root;
}

json Key(float time, json value) {
    return {{"time", time}, {"value", std::move(value)}};
}

// The keys arrive as a list so that one key stays an array of one: a braced single json value
// would be read as that value itself by some compilers.
json Track(const std::string& property, std::vector<json> keys) {
    return {{"path", "model"}, {"property", property}, {"keys", json(std::move(keys))}};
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
    // Staggers, then topples sideways (across the board camera's view, so the fall reads from above)
    // and lies flat. The lift keeps the fallen body on the ground instead of half in it; no transition
    // leaves the state, so the body stays down until the battle clears it.
    states.push_back(
        {{"name", "die"},
         {"loop", false},
         {"length", 0.8},
         {"tracks",
          json::array(
              {Track("rotation", {Key(0, Vec(0, 0, 0)), Key(0.12f, Vec(0, 0, -14)), Key(0.45f, Vec(0, 0, 96)),
                                  Key(0.6f, Vec(0, 0, 80)), Key(0.8f, Vec(0, 0, 90))}),
               Track("position",
                     {Key(0, Vec(0, 0, 0)), Key(0.12f, Vec(0, 0.07f, 0)), Key(0.45f, Vec(-0.1f, 0.42f, 0)),
                      Key(0.6f, Vec(-0.12f, 0.6f, 0)), Key(0.8f, Vec(-0.15f, 0.52f, 0))})})}});
    states.push_back(
        {{"name", "win"},
         {"loop", true},
         {"length", 0.7},
         {"tracks", json::array({Track("position", {Key(0, Vec(0, 0, 0)), Key(0.1f, Vec(0, -0.04f, 0)),
                                                    Key(0.35f, Vec(0, 0.45f, 0)), Key(0.6f, Vec(0, 0, 0)),
                                                    Key(0.7f, Vec(0, 0, 0))}),
                                 Track("rotation", {Key(0, Vec(0, 0, 0)), Key(0.35f, Vec(0, 180, 0)),
                                                    Key(0.6f, Vec(0, 360, 0))})})}});
    // Lifted by the player: hangs a little above the ground and sways until set down.
    states.push_back(
        {{"name", "jump"},
         {"loop", true},
         {"length", 0.9},
         {"tracks", json::array({Track("position", {Key(0, Vec(0, 0.35f, 0)), Key(0.45f, Vec(0, 0.5f, 0)),
                                                    Key(0.9f, Vec(0, 0.35f, 0))}),
                                 Track("rotation", {Key(0, Vec(-8, 0, 6)), Key(0.45f, Vec(-8, 0, -6)),
                                                    Key(0.9f, Vec(-8, 0, 6))})})}});
    json transitions = json::array();
    for (const char* name : {"idle", "move", "attack", "die", "win", "jump"})
        transitions.push_back(
            {{"from", "any"}, {"to", name}, {"trigger", name}, {"canTransitionToSelf", true}});
    return {{"defaultState", "idle"}, {"states", std::move(states)}, {"transitions", std::move(transitions)}};
}

// ---- detail ----------------------------------------------------------------------------------------
// Each round part gets the coarsest cut of its shape that still looks round where it is seen: a part whose
// radius is R pixels may stray by the cut's share of R (the engine's limits in Primitives.h) as long as that
// stays under about half a pixel. Fists, arms, bosses and small gear come out far coarser than heads.

// The engine's promise for "low" and "medium" (PrimitiveSagLimit): the most a surface strays inside the
// true one, as a share of its radius.
constexpr float kLowSag = 0.14f;
constexpr float kMediumSag = 0.065f;
constexpr float kHalfPixel = 0.5f;

// Pixels per world unit at a distance from a camera with the game's 28-degree view on a 960-pixel screen.
float PixelsPerUnit(float distance) {
    return 960.0f / (2.0f * std::tan(14.0f * 3.14159265f / 180.0f) * distance);
}

// The nearest a fighter comes to the battle camera (0, 40, -47.5): the board's near edge, about 52 away.
// The board's close-up view of one fighter is about three times nearer; there a coarse part strays about
// as far as a head at full detail does, which is as much as that view ever showed.
const float kFighterPixelsPerUnit = PixelsPerUnit(52.0f);

struct Vec3 {
    float x, y, z;
};

Vec3 ReadVec(const json& value, Vec3 fallback) {
    if (!value.is_array() || value.size() != 3) return fallback;
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

// "low", "medium" or nothing (the full cut) for a part of this radius in pixels.
const char* DetailFor(float radiusPixels) {
    if (kLowSag * radiusPixels <= kHalfPixel) return "low";
    if (kMediumSag * radiusPixels <= kHalfPixel) return "medium";
    return nullptr;
}

// Walks a node and its children with their scale carried down (a turned node counts its parent's largest
// scale on every axis, which never makes a part look smaller than it is) and the position roughly so
// (offsets scaled, turns left out), and writes a "detail" into each round mesh that needs less than the
// full cut. pixelsPerUnit(position, radius) is the nearest view of a part of that radius there.
template <typename PixelsFn>
void AssignDetail(json& node, Vec3 parentScale, Vec3 parentPosition, const PixelsFn& pixelsPerUnit) {
    const json* transform = node.contains("transform") ? &node["transform"] : nullptr;
    const Vec3 scale = transform ? ReadVec((*transform).value("scale", json()), {1, 1, 1}) : Vec3{1, 1, 1};
    const Vec3 offset =
        transform ? ReadVec((*transform).value("position", json()), {0, 0, 0}) : Vec3{0, 0, 0};
    const Vec3 rotation =
        transform ? ReadVec((*transform).value("rotation", json()), {0, 0, 0}) : Vec3{0, 0, 0};
    const Vec3 position{parentPosition.x + offset.x * parentScale.x,
                        parentPosition.y + offset.y * parentScale.y,
                        parentPosition.z + offset.z * parentScale.z};
    Vec3 world{parentScale.x * scale.x, parentScale.y * scale.y, parentScale.z * scale.z};
    if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0) {
        const float widest = std::max({parentScale.x, parentScale.y, parentScale.z});
        world = {widest * scale.x, widest * scale.y, widest * scale.z};
    }
    if (node.contains("components")) {
        for (json& component : node["components"]) {
            if (component.value("type", "") != "MeshRenderer") continue;
            const std::string shape = component.value("shape", "");
            float across = 0.0f;  // the width of the round cross-section, in world units
            if (shape == "sphere")
                across = std::max({world.x, world.y, world.z});
            else if (shape == "capsule" || shape == "cylinder" || shape == "disc" || shape == "cone")
                across = std::max(world.x, world.z);
            else if (shape == "plane")
                component["detail"] = "low";  // flat: lit the same all over, so one cell looks the same
            if (across <= 0.0f) continue;
            if (const char* detail = DetailFor(0.5f * across * pixelsPerUnit(position, 0.5f * across)))
                component["detail"] = detail;
        }
    }
    if (node.contains("children"))
        for (json& child : node["children"]) AssignDetail(child, world, position, pixelsPerUnit);
}

// ---- scenery ---------------------------------------------------------------------------------------
// One arena per theme around the board. The board itself (x -7.7..7.7, z -14.2..14.2) and a margin to
// x -9..9 stay clear and flat; the fence and the props stand just outside, where the board camera,
// framing the board edge to edge at the bottom of the screen, still sees them beside the far half.

struct Theme {
    Rgb ground, groundFar, rock, fence, bannerA, bannerB;
    int kind;  // 1 grass, 2 desert, 3 snow
};

Theme ThemeOf(int n) {
    switch (n) {
        case 2:
            return {{0.93f, 0.8f, 0.52f},
                    {0.95f, 0.72f, 0.42f},
                    {0.78f, 0.52f, 0.34f},
                    {0.6f, 0.4f, 0.22f},
                    {0.95f, 0.45f, 0.15f},
                    {0.2f, 0.7f, 0.75f},
                    2};
        case 3:
            return {{0.9f, 0.95f, 1.0f},
                    {0.8f, 0.88f, 0.98f},
                    {0.62f, 0.72f, 0.85f},
                    {0.45f, 0.32f, 0.24f},
                    {0.25f, 0.5f, 0.95f},
                    {0.9f, 0.25f, 0.3f},
                    3};
        default:
            return {{0.45f, 0.78f, 0.32f},
                    {0.38f, 0.7f, 0.3f},
                    {0.6f, 0.62f, 0.66f},
                    {0.62f, 0.42f, 0.24f},
                    {0.25f, 0.5f, 0.95f},
                    {0.92f, 0.28f, 0.25f},
                    1};
    }
}

// A small fixed random source, so every build writes the same arena.
struct Lcg {
    unsigned state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>((state >> 8) & 0xFFFFFFu) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

json Tree(const std::string& name, const Theme& theme, float x, float z, float size) {
    json tree = Node(name, Vec(x, 0, z), Vec(0, 0, 0), Vec(size, size, size));
    if (theme.kind == 2) {
        // A cactus: a trunk and two raised arms.
        const Rgb green{0.3f, 0.62f, 0.3f};
        AddChild(tree, Part("trunk", "capsule", green, Vec(0, 1.2f, 0), Vec(0, 0, 0), Vec(0.5f, 0.9f, 0.5f)));
        AddChild(tree,
                 Part("armL", "capsule", green, Vec(-0.45f, 1.5f, 0), Vec(0, 0, 0), Vec(0.3f, 0.4f, 0.3f)));
        AddChild(tree,
                 Part("armR", "capsule", green, Vec(0.45f, 1.1f, 0), Vec(0, 0, 0), Vec(0.3f, 0.35f, 0.3f)));
        tree["children"][0]["components"][0]["shadow"] = 0.6f;
        return tree;
    }
    const Rgb trunk{0.5f, 0.32f, 0.18f};
    AddChild(tree, Part("trunk", "cylinder", trunk, Vec(0, 0.6f, 0), Vec(0, 0, 0), Vec(0.35f, 0.6f, 0.35f)));
    if (theme.kind == 3) {
        // A snowy pine: stacked cones, white caps.
        const Rgb pine{0.18f, 0.45f, 0.35f};
        AddChild(tree, Part("low", "cone", pine, Vec(0, 1.7f, 0), Vec(0, 0, 0), Vec(2.0f, 1.6f, 2.0f)));
        AddChild(tree, Part("mid", "cone", pine, Vec(0, 2.6f, 0), Vec(0, 0, 0), Vec(1.5f, 1.4f, 1.5f)));
        AddChild(tree, Part("cap", "cone", {0.97f, 0.98f, 1.0f}, Vec(0, 3.35f, 0), Vec(0, 0, 0),
                            Vec(0.9f, 0.9f, 0.9f)));
    } else {
        // A round leafy tree in two greens.
        AddChild(tree, Part("crown", "sphere", {0.25f, 0.62f, 0.25f}, Vec(0, 2.0f, 0), Vec(0, 0, 0),
                            Vec(2.0f, 1.8f, 2.0f)));
        AddChild(tree, Part("crown2", "sphere", {0.36f, 0.74f, 0.3f}, Vec(0.35f, 2.55f, -0.2f), Vec(0, 0, 0),
                            Vec(1.3f, 1.2f, 1.3f)));
    }
    tree["children"][0]["components"][0]["shadow"] = 1.0f;
    return tree;
}

json Rock(const std::string& name, const Theme& theme, float x, float z, float size, float yaw) {
    json rock = Node(name, Vec(x, 0, z), Vec(0, yaw, 0), Vec(size, size, size));
    AddChild(rock, Part("big", "sphere", theme.rock, Vec(0, 0.25f, 0), Vec(0, 0, 0), Vec(1.2f, 0.8f, 1.0f)));
    AddChild(rock, Part("small", "sphere", Mix(theme.rock, {1, 1, 1}, 0.15f), Vec(0.6f, 0.15f, 0.3f),
                        Vec(0, 0, 0), Vec(0.6f, 0.45f, 0.55f)));
    return rock;
}

json Banner(const std::string& name, Rgb color, float x, float z) {
    json banner = Node(name, Vec(x, 0, z));
    AddChild(banner, Part("pole", "cylinder", {0.9f, 0.9f, 0.92f}, Vec(0, 2.0f, 0), Vec(0, 0, 0),
                          Vec(0.14f, 2.0f, 0.14f)));
    AddChild(banner, Part("knob", "sphere", {1.0f, 0.82f, 0.2f}, Vec(0, 4.05f, 0), Vec(0, 0, 0),
                          Vec(0.3f, 0.3f, 0.3f)));
    AddChild(banner, Part("flag", "box", color, Vec(0, 3.2f, 0.5f), Vec(0, 0, 0), Vec(0.06f, 1.3f, 0.9f)));
    AddChild(banner, Part("stripe", "box", {1.0f, 0.9f, 0.4f}, Vec(0, 2.62f, 0.5f), Vec(0, 0, 0),
                          Vec(0.07f, 0.14f, 0.9f)));
    return banner;
}

// A low fence around the board: posts and one rail per side, open at nothing so it reads as an arena.
void AddFence(json& root, const Theme& theme) {
    const float hx = 9.4f, hz = 15.4f;
    json fence = Node("fence");
    AddChild(fence,
             Part("railFar", "box", theme.fence, Vec(0, 0.55f, hz), Vec(0, 0, 0), Vec(2 * hx, 0.14f, 0.14f)));
    AddChild(fence, Part("railNear", "box", theme.fence, Vec(0, 0.35f, -hz), Vec(0, 0, 0),
                         Vec(2 * hx, 0.12f, 0.12f)));
    AddChild(fence, Part("railLeft", "box", theme.fence, Vec(-hx, 0.55f, 0), Vec(0, 0, 0),
                         Vec(0.14f, 0.14f, 2 * hz)));
    AddChild(fence, Part("railRight", "box", theme.fence, Vec(hx, 0.55f, 0), Vec(0, 0, 0),
                         Vec(0.14f, 0.14f, 2 * hz)));
    int post = 0;
    auto addPost = [&](float x, float z) {
        AddChild(fence, Part("post" + std::to_string(post++), "box", Mix(theme.fence, {0, 0, 0}, 0.15f),
                             Vec(x, 0.45f, z), Vec(0, 0, 0), Vec(0.24f, 0.9f, 0.24f)));
    };
    for (int i = 0; i <= 7; ++i) {
        const float x = -hx + 2 * hx * static_cast<float>(i) / 7.0f;
        addPost(x, hz);
        addPost(x, -hz);
    }
    for (int i = 1; i < 10; ++i) {
        const float z = -hz + 2 * hz * static_cast<float>(i) / 10.0f;
        addPost(-hx, z);
        addPost(hx, z);
    }
    AddChild(root, std::move(fence));
}

json Scenery(int n) {
    const Theme theme = ThemeOf(n);
    json root = Node("Scenery" + std::to_string(n));
    // A wide field just below the board's own ground, and a lighter band where the board meets it.
    AddChild(root, Part("field", "plane", theme.ground, Vec(0, -0.05f, 10), Vec(0, 0, 0), Vec(14, 1, 16)));
    AddChild(root, Part("border", "box", theme.groundFar, Vec(0, -0.04f, 0), Vec(0, 0, 0),
                        Vec(19.6f, 0.02f, 31.6f)));
    AddFence(root, theme);
    AddChild(root, Banner("bannerNearLeft", theme.bannerA, -10.3f, -13.0f));
    AddChild(root, Banner("bannerNearRight", theme.bannerA, 10.3f, -13.0f));
    AddChild(root, Banner("bannerFarLeft", theme.bannerB, -10.3f, 13.0f));
    AddChild(root, Banner("bannerFarRight", theme.bannerB, 10.3f, 13.0f));
    AddChild(root, Banner("bannerMidLeft", Mix(theme.bannerA, theme.bannerB, 0.5f), -10.3f, 0.0f));
    AddChild(root, Banner("bannerMidRight", Mix(theme.bannerA, theme.bannerB, 0.5f), 10.3f, 0.0f));

    Lcg random{static_cast<unsigned>(n) * 7919u + 17u};
    int trees = 0, rocks = 0;
    auto scatter = [&](int count, float x0, float x1, float z0, float z1, float rockShare) {
        for (int i = 0; i < count; ++i) {
            const float x = random.Range(x0, x1);
            const float z = random.Range(z0, z1);
            const float size = random.Range(0.8f, 1.4f);
            const bool rock = random.Next() < rockShare;
            const float yaw = random.Range(0.0f, 360.0f);
            if (rock)
                AddChild(root, Rock("rock" + std::to_string(rocks++), theme, x, z, size, yaw));
            else
                AddChild(root, Tree("tree" + std::to_string(trees++), theme, x, z, size));
        }
    };
    // Along both sides, where the camera sees them beside the board; behind the enemy half; far away.
    scatter(12, -16.0f, -11.2f, -10.0f, 24.0f, 0.35f);
    scatter(12, 11.2f, 16.0f, -10.0f, 24.0f, 0.35f);
    scatter(14, -20.0f, 20.0f, 18.0f, 34.0f, 0.25f);
    scatter(20, -40.0f, -18.0f, -10.0f, 70.0f, 0.2f);
    scatter(20, 18.0f, 40.0f, -10.0f, 70.0f, 0.2f);
    scatter(14, -18.0f, 18.0f, 36.0f, 70.0f, 0.2f);
    // Hills on the horizon behind the enemy half.
    for (int i = 0; i < 5; ++i) {
        const float x = -48.0f + 24.0f * static_cast<float>(i);
        AddChild(root,
                 Part("hill" + std::to_string(i), "sphere", Mix(theme.groundFar, {0.3f, 0.4f, 0.6f}, 0.25f),
                      Vec(x, -2.0f, 85.0f + 6.0f * static_cast<float>(i % 2)), Vec(0, 0, 0),
                      Vec(34.0f, 16.0f, 14.0f)));
    }
    return root;
}

json FighterWithDetail(int id) {
    json fighter = Fighter(id);
    AssignDetail(fighter, {1, 1, 1}, {0, 0, 0}, [](Vec3, float) { return kFighterPixelsPerUnit; });
    return fighter;
}

// The scenery is seen from every place the board's camera goes: the battle and board views, the swing
// round both sides when a stage opens, and the close-ups over the near half of the board.
json SceneryWithDetail(int n) {
    json scenery = Scenery(n);
    std::vector<Vec3> cameras{
        {0, 43.3f, -52.06f}, {0, 40.02f, -47.54f}, {-21.89f, 37.28f, -28.68f}, {21.89f, 37.28f, -28.68f}};
    for (float x : {-6.0f, 0.0f, 6.0f})
        for (float z : {-26.12f, -22.12f, -18.12f}) cameras.push_back({x, 13.91f, z});
    AssignDetail(scenery, {1, 1, 1}, {0, 0, 0}, [&](Vec3 p, float radius) {
        float nearest = 1e9f;
        for (const Vec3& c : cameras)
            nearest = std::min(nearest, std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) +
                                                  (p.z - c.z) * (p.z - c.z)));
        return PixelsPerUnit(std::max(nearest - radius, 1.0f));
    });
    return scenery;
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
    if (argc < 3) {
        std::cerr << "usage: modelgen OUTDIR FIGHTERTABLE.csv...\n";
        return 2;
    }
    std::string rosterError;
    const auto roster = tools::ReadRosters(std::vector<std::string>(argv + 2, argv + argc), rosterError);
    if (!roster) {
        std::cerr << "modelgen: " << rosterError << '\n';
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Models";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "modelgen: could not create " << folder.string() << ": " << error.message() << '\n';
        return 1;
    }
    bool ok = Write(folder / "Fighter.controller.json", Controller());
    for (const tools::RosterFighter& fighter : *roster)
        ok = Write(folder / ("Role" + std::to_string(fighter.id) + ".json"), FighterWithDetail(fighter.id)) &&
             ok;
    const std::filesystem::path scenes = std::filesystem::path(argv[1]) / "Scenes";
    std::filesystem::create_directories(scenes, error);
    if (error) {
        std::cerr << "modelgen: could not create " << scenes.string() << ": " << error.message() << '\n';
        return 1;
    }
    for (int n = 1; n <= 3; ++n)
        ok = Write(scenes / ("Scenery" + std::to_string(n) + ".json"), SceneryWithDetail(n)) && ok;
    return ok ? 0 : 1;
}
