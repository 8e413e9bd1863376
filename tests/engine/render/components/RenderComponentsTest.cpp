// 3D scene components: what reaches the renderer each frame (meshes, camera, light, sky) and how
// templates describe them.
#include "engine/render/components/RenderComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/math/Rotation.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/Environment.h"
#include "engine/render/components/Light.h"
#include "engine/render/components/MeshRenderer.h"

namespace engine {
namespace {

// Each test builds a small live scene of GameObjects, runs Frame(), and reads back what the
// NullRenderer member received: counts in LastFrameStats(), single draw commands in LastFrame().
// The fixture shares that renderer with the static RenderSystem, so SetUp and TearDown reset the
// global state around every test. Tests that judge visibility or detail place the main camera
// themselves, while others let a Camera component supply it or draw a box at the origin with the
// view left as the reset leaves it. Template tests read the prefab's components directly, without
// needing a frame.
class RenderComponentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runtime::ResetForTests();
        render::RenderSystem::ResetForTests();
        // The render system holds a plain pointer to the fixture's own member, so TearDown has to
        // take it back before the fixture is destroyed.
        render::RenderSystem::SetRenderer(&renderer);
        // Registration comes before any test body, since the template tests name components by
        // their "type" string. Installing comes after the reset above, which would otherwise start
        // the test without the submitter that draws the scene.
        RegisterRenderComponents();
        InstallRenderComponents();
    }
    void TearDown() override {
        Runtime::ResetForTests();
        render::RenderSystem::ResetForTests();
        render::RenderSystem::SetRenderer(nullptr);
    }
    // The scene ticks first and is drawn second, so changes a test made since the last frame are
    // in the picture it then inspects. The 540 x 960 size matters: the portrait aspect sets the
    // width of the view, and the height sets how many pixels a part covers.
    void Frame() {
        Runtime::Tick(1.0f / 60.0f);
        render::RenderSystem::RenderFrame({540, 960});
    }
    // The position is local to the parent, and a null parent makes a root object. The renderer
    // comes back with its default shape, a box one unit on each side, which the view limits below
    // count on.
    static MeshRenderer* Shape(const char* name, glm::vec3 position, GameObject* parent = nullptr) {
        GameObject* object = GameObject::Create(name, parent);
        object->transform().SetLocalPosition(position);
        return object->AddComponent<MeshRenderer>();
    }

    render::NullRenderer renderer;
};

TEST_F(RenderComponentsTest, DrawsEveryActiveEnabledVisibleRendererInHierarchyOrder) {
    // A camera back from the objects, so all of them are in view.
    render::RenderSystem::SetMainCamera(render::Camera::LookingAt({0, 1, -10}, {0, 1, 0}));
    MeshRenderer* shadowed = Shape("Shadowed", {1, 0, 0});
    shadowed->SetShadowRadius(0.5f);
    // A child of the shadowed box, so its local (0, 2, 0) should come out at world (1, 2, 0), and
    // it should follow its parent in the queue.
    MeshRenderer* outlined = Shape("Outlined", {0, 2, 0}, shadowed->gameObject());
    outlined->SetFloat("_UseOutLine", 1.0f);
    outlined->SetFloat("_hit", 0.75f);
    MeshRenderer* glass = Shape("Glass", {0, 0, 3});
    // An alpha of 0.5 moves this box from the opaque queue to the transparent one, which is why
    // the opaque count below is 2 and not 3.
    glass->SetColor({1, 1, 1, 0.5f});
    // Three separate switches, on the object, the component and the renderer's visibility, each
    // tested alone. The boxes stand at the origin, in full view, so only the switch can explain
    // their absence.
    Shape("Inactive", {0, 0, 0})->gameObject()->SetActive(false);
    Shape("Disabled", {0, 0, 0})->SetEnabled(false);
    Shape("Hidden", {0, 0, 0})->SetVisible(false);
    GameObject* inactiveParent = GameObject::Create("InactiveParent");
    // This object and its renderer stay switched on themselves; only the parent is turned off,
    // after the child was attached.
    Shape("UnderInactive", {0, 0, 0}, inactiveParent);
    inactiveParent->SetActive(false);

    Frame();
    const render::FrameStats& stats = renderer.LastFrameStats();
    EXPECT_EQ(stats.opaque, 2);
    EXPECT_EQ(stats.outlines, 1);
    EXPECT_EQ(stats.shadows, 1);
    EXPECT_EQ(stats.transparent, 1);
    const render::FrameQueue& frame = renderer.LastFrame();
    // An ASSERT, not an EXPECT, because the lines after it index the queue and would read past its
    // end if it were short.
    ASSERT_EQ(frame.opaque.size(), 2u);
    // Parent before child, each at its world matrix, with its material's flash.
    EXPECT_EQ(frame.opaque[0].model, shadowed->transform().localToWorldMatrix());
    EXPECT_EQ(frame.opaque[1].model, outlined->transform().localToWorldMatrix());
    // Column 3 of a glm matrix holds the translation, here the parent's (1, 0, 0) plus the child's
    // (0, 2, 0).
    EXPECT_EQ(glm::vec3(frame.opaque[1].model[3]), glm::vec3(1, 2, 0));
    EXPECT_FLOAT_EQ(frame.opaque[1].hit, 0.75f);
    // Meshes are compared by address: boxes all draw the one shared primitive, not a copy of it.
    EXPECT_EQ(frame.opaque[0].mesh, &render::GetPrimitive(render::PrimitiveShape::Box));

    // A destroyed renderer is gone from the next frame.
    Object::Destroy(glass->gameObject());
    Frame();
    EXPECT_EQ(renderer.LastFrameStats().transparent, 0);
    EXPECT_EQ(renderer.LastFrameStats().opaque, 2);
}

// What the camera cannot see is not drawn, judged by the object's whole extent (scale included) and its
// shadow: a part just over the edge of the picture, or a body off screen whose shadow reaches into it,
// still is.
TEST_F(RenderComponentsTest, RenderersOutOfTheCameraViewAreLeftOut) {
    // Looking down +z from 10 units back: at z = 0 the view is about 11.5 units tall and 6.5 wide.
    render::RenderSystem::SetMainCamera(render::Camera::LookingAt({0, 0, -10}, {0, 0, 0}));
    // At z = 0 the right edge of the view lies near x = 3.25. A unit box at 3.6 starts at 3.1 and
    // so is drawn; one at -7 stretched 8 wide reaches -3; one at -5 with a shadow of 2.5 reaches
    // -2.5. At -20 the same shadow stops at -17.5, far outside.
    struct Case {
        const char* name;
        glm::vec3 position;
        glm::vec3 scale;
        float shadow;
        bool drawn;
    };
    const Case cases[] = {
        {"centre", {0, 0, 0}, {1, 1, 1}, 0.0f, true},
        {"far left", {-20, 0, 0}, {1, 1, 1}, 0.0f, false},
        {"far above", {0, 30, 0}, {1, 1, 1}, 0.0f, false},
        {"behind the camera", {0, 0, -20}, {1, 1, 1}, 0.0f, false},
        {"past the far plane", {0, 0, 2000}, {1, 1, 1}, 0.0f, false},
        {"partly over the right edge", {3.6f, 0, 0}, {1, 1, 1}, 0.0f, true},
        {"wide enough to reach in", {-7, 0, 0}, {8, 1, 1}, 0.0f, true},
        {"its shadow reaching in", {-5, 0, 0}, {1, 1, 1}, 2.5f, true},
        {"its shadow short of the view", {-20, 0, 0}, {1, 1, 1}, 2.5f, false},
    };
    std::vector<MeshRenderer*> renderers;
    for (const Case& c : cases) {
        // This local hides the fixture's renderer inside the loop only; LastFrame() below is again
        // asked of the fixture's.
        MeshRenderer* renderer = Shape(c.name, c.position);
        renderer->transform().SetLocalScale(c.scale);
        renderer->SetShadowRadius(c.shadow);
        renderers.push_back(renderer);
    }
    Frame();
    const render::FrameQueue& frame = renderer.LastFrame();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const glm::mat4& model = renderers[i]->transform().localToWorldMatrix();
        // Commands carry no name, so a case is found by its world matrix. A case expected to be
        // drawn therefore needs a position and scale no undrawn case shares. The two at x = -20 do
        // share one, which works because both must be absent.
        const bool drawn =
            std::any_of(frame.opaque.begin(), frame.opaque.end(),
                        [&](const render::MeshCommand& command) { return command.model == model; });
        EXPECT_EQ(drawn, cases[i].drawn);
    }
}

// A round part is drawn at the coarsest cut whose sag stays under half a pixel at its distance, never
// finer than its template asks. With the 60-degree view on 960 pixels a unit sphere's radius is about
// 416 / depth pixels: Low holds to 3.2 pixels and Medium to 6.9 (a tenth under the half pixel, since
// coarsening needs that room).
TEST_F(RenderComponentsTest, RoundPartsAreCutToTheirSizeOnScreen) {
    render::RenderSystem::SetMainCamera(render::Camera::LookingAt({0, 0, -10}, {0, 0, 0}));
    using render::PrimitiveDetail;
    using render::PrimitiveShape;
    // Depth counts from the camera. A unit sphere at 200 has a radius of 2.1 pixels and takes Low,
    // at 80 it has 5.2 and takes Medium, at 40 it has 10.4 and takes High. Scale counts too:
    // stretched to 3, the one at 200 has 6.2 pixels and takes Medium. A capsule's length does not
    // count, since its straight side has no sag: six times as long at 80, it still takes Medium.
    struct Case {
        const char* name;
        PrimitiveShape shape;
        PrimitiveDetail finest;
        float depth;
        glm::vec3 scale;
        PrimitiveDetail drawn;
    };
    const Case cases[] = {
        {"far sphere", PrimitiveShape::Sphere, PrimitiveDetail::High, 200, {1, 1, 1}, PrimitiveDetail::Low},
        {"middle sphere",
         PrimitiveShape::Sphere,
         PrimitiveDetail::High,
         80,
         {1, 1, 1},
         PrimitiveDetail::Medium},
        {"near sphere", PrimitiveShape::Sphere, PrimitiveDetail::High, 40, {1, 1, 1}, PrimitiveDetail::High},
        {"sphere at the camera",
         PrimitiveShape::Sphere,
         PrimitiveDetail::High,
         1,
         {4, 4, 4},
         PrimitiveDetail::High},
        {"big far sphere",
         PrimitiveShape::Sphere,
         PrimitiveDetail::High,
         200,
         {4, 4, 4},
         PrimitiveDetail::High},
        {"tall sphere",
         PrimitiveShape::Sphere,
         PrimitiveDetail::High,
         200,
         {1, 3, 1},
         PrimitiveDetail::Medium},
        {"long capsule, thin across",
         PrimitiveShape::Capsule,
         PrimitiveDetail::High,
         80,
         {1, 6, 1},
         PrimitiveDetail::Medium},
        {"wide disc", PrimitiveShape::Disc, PrimitiveDetail::High, 80, {1, 0.1f, 3}, PrimitiveDetail::High},
        {"far cone", PrimitiveShape::Cone, PrimitiveDetail::High, 200, {1, 1, 1}, PrimitiveDetail::Low},
        {"far cylinder asked medium",
         PrimitiveShape::Cylinder,
         PrimitiveDetail::Medium,
         200,
         {1, 1, 1},
         PrimitiveDetail::Low},
        {"near sphere asked low",
         PrimitiveShape::Sphere,
         PrimitiveDetail::Low,
         5,
         {1, 1, 1},
         PrimitiveDetail::Low},
        {"near sphere asked medium",
         PrimitiveShape::Sphere,
         PrimitiveDetail::Medium,
         5,
         {1, 1, 1},
         PrimitiveDetail::Medium},
        {"far plane keeps its cut",
         PrimitiveShape::Plane,
         PrimitiveDetail::High,
         200,
         {0.1f, 1, 0.1f},
         PrimitiveDetail::High},
    };
    std::vector<MeshRenderer*> renderers;
    for (const Case& c : cases) {
        // The camera stands at z = -10, so a depth of 200 becomes z = 190.
        MeshRenderer* part = Shape(c.name, {0, 0, c.depth - 10});
        part->SetShape(c.shape);
        part->SetDetail(c.finest);
        part->transform().SetLocalScale(c.scale);
        renderers.push_back(part);
    }
    Frame();
    const render::FrameQueue& frame = renderer.LastFrame();
    // The loop pairs opaque[i] with cases[i]. That holds only while every case is in view and
    // opaque, and the queue keeps the order in which the objects were created.
    ASSERT_EQ(frame.opaque.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(renderers[i]->drawnDetail(), cases[i].drawn);
        // Choosing a coarser cut must leave the requested detail alone, or a part that was once
        // far away could never become fine again.
        EXPECT_EQ(renderers[i]->detail(), cases[i].finest);
        // What reaches the renderer is the shared mesh of the chosen cut.
        EXPECT_EQ(frame.opaque[i].mesh, &render::GetPrimitive(cases[i].shape, cases[i].drawn));
    }
}

// On the edge between two cuts a part keeps the one it has: a slowly moving camera does not make it flip
// every frame. It never stays coarser than the half pixel allows.
TEST_F(RenderComponentsTest, APartOnTheEdgeOfACutKeepsIt) {
    render::RenderSystem::SetMainCamera(render::Camera::LookingAt({0, 0, -10}, {0, 0, 0}));
    MeshRenderer* part = Shape("Head", {0, 0, 0});
    part->SetShape(render::PrimitiveShape::Sphere);
    // The steps share one part and depend on their order, because the cut drawn last decides the
    // next. Depth 57.5 appears three times with the same 0.47 pixels: it stays High when coming
    // from High, and Medium when coming from Medium. Coarsening needs 0.45 or less, refining
    // starts above 0.5.
    struct Step {
        float depth;  // Medium strays 0.065 x 416 / depth pixels
        render::PrimitiveDetail drawn;
    };
    const Step steps[] = {
        {57.5f, render::PrimitiveDetail::High},    // 0.47 px: not room enough to coarsen
        {61.1f, render::PrimitiveDetail::Medium},  // 0.44 px
        {57.5f, render::PrimitiveDetail::Medium},  // 0.47 px: kept
        {53.3f, render::PrimitiveDetail::High},    // 0.51 px: would show
        {57.5f, render::PrimitiveDetail::High},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.depth);
        part->transform().SetLocalPosition({0, 0, step.depth - 10});
        Frame();
        EXPECT_EQ(part->drawnDetail(), step.drawn);
        ASSERT_EQ(renderer.LastFrame().opaque.size(), 1u);
        EXPECT_EQ(renderer.LastFrame().opaque[0].mesh,
                  &render::GetPrimitive(render::PrimitiveShape::Sphere, step.drawn));
    }
}

TEST_F(RenderComponentsTest, MainCameraLightAndEnvironmentReachTheRenderSystem) {
    GameObject* decoy = GameObject::Create("Decoy");
    // First in the scene but not marked main, so being created early must not be enough to win.
    // The next camera is left marked main but sits on an inactive object, which must rule it out
    // as well.
    decoy->AddComponent<Camera>()->isMain = false;
    GameObject* off = GameObject::Create("Off");
    off->AddComponent<Camera>();
    off->SetActive(false);
    GameObject* eye = GameObject::Create("Eye");
    eye->transform().SetLocalPositionAndRotation({0, 9, -6}, {55, 0, 0});
    auto* camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 40.0f;
    camera->farClipPlane = 80.0f;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().SetLocalEulerAngles({90, 0, 0});  // straight down
    auto* light = sun->AddComponent<Light>();
    light->intensity = 0.5f;
    auto* environment = sun->AddComponent<Environment>();
    environment->skyTop = {1, 0, 0, 1};
    environment->shadowPlaneY = 0.25f;

    Frame();
    EXPECT_EQ(Camera::main(), camera);
    const render::Camera& seen = render::RenderSystem::MainCamera();
    EXPECT_NEAR(glm::distance(seen.position, glm::vec3(0, 9, -6)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(seen.Forward(), eye->transform().forward()), 0.0f, 1e-5f);
    // Forward's y at 55 degrees of pitch is -sin(55), about -0.82. The bound also catches a
    // flipped sign, which would make the camera look up.
    EXPECT_LT(seen.Forward().y, -0.8f);  // 55 degrees down
    EXPECT_FLOAT_EQ(seen.fieldOfView, 40.0f);
    EXPECT_FLOAT_EQ(seen.farClip, 80.0f);
    // The light shines along its object's forward direction, which a pitch of 90 degrees turns to
    // (0, -1, 0).
    EXPECT_NEAR(glm::distance(renderer.GetLight().direction, glm::vec3(0, -1, 0)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(renderer.GetLight().intensity, 0.5f);
    EXPECT_EQ(render::RenderSystem::GetFrameSettings().skyTop, glm::vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(render::RenderSystem::GetFrameSettings().shadowPlaneY, 0.25f);

    // The camera follows its object; a disabled camera gives way to the next candidate.
    eye->transform().SetLocalPosition({1, 2, 3});
    Frame();
    EXPECT_EQ(render::RenderSystem::MainCamera().position, glm::vec3(1, 2, 3));
    camera->SetEnabled(false);
    // No frame runs between this change and the check, so Camera::main() has to reflect the
    // current flags and enabled states when asked.
    decoy->GetComponent<Camera>()->isMain = true;
    EXPECT_EQ(Camera::main(), decoy->GetComponent<Camera>());
}

TEST_F(RenderComponentsTest, TemplatesDescribeTheComponents) {
    auto prefab = Prefab::FromJson(R"({"name": "Root", "children": [
        {"name": "Shape", "components": [{"type": "MeshRenderer", "shape": "capsule", "detail": "low",
          "color": [0.5, 0.25, 1], "floats": {"_UseOutLine": 1, "_hit": 0.5}, "shadow": 0.7, "visible": false}]},
        {"name": "Eye", "components": [{"type": "Camera", "fov": 35, "near": 0.5, "far": 50, "main": false}]},
        {"name": "Sun", "components": [{"type": "Light", "color": [1, 0, 0], "intensity": 2},
                                       {"type": "Environment", "skyBottom": [0, 1, 0], "shadowOpacity": 0.3}]}
    ]})",
                                   "test.json");
    ASSERT_NE(prefab, nullptr);
    auto* shape = prefab->root().FindChild("Shape")->GetComponent<MeshRenderer>();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->shape(), render::PrimitiveShape::Capsule);
    EXPECT_EQ(&shape->mesh(),
              &render::GetPrimitive(render::PrimitiveShape::Capsule, render::PrimitiveDetail::Low));
    // The template gives three colour numbers; the missing alpha becomes 1, which also keeps the
    // clone below in the opaque queue.
    EXPECT_EQ(shape->material().color, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(shape->GetFloat("_hit"), 0.5f);
    EXPECT_FLOAT_EQ(shape->GetFloat("_UseOutLine"), 1.0f);
    EXPECT_FLOAT_EQ(shape->shadowRadius(), 0.7f);
    EXPECT_FALSE(shape->visible());
    auto* eye = prefab->root().FindChild("Eye")->GetComponent<Camera>();
    EXPECT_FLOAT_EQ(eye->fieldOfView, 35.0f);
    EXPECT_FLOAT_EQ(eye->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(eye->farClipPlane, 50.0f);
    EXPECT_FALSE(eye->isMain);
    auto* sun = prefab->root().FindChild("Sun");
    EXPECT_EQ(sun->GetComponent<Light>()->color, glm::vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(sun->GetComponent<Light>()->intensity, 2.0f);
    EXPECT_EQ(sun->GetComponent<Environment>()->skyBottom, glm::vec4(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(sun->GetComponent<Environment>()->shadowOpacity, 0.3f);

    // A clone draws the same way and owns its own material.
    GameObject* live = Object::Instantiate(*prefab->root().FindChild("Shape"));
    auto* clone = live->GetComponent<MeshRenderer>();
    // The template is hidden, and the clone starts out the same, so it must be shown before it can
    // be counted. The flash is then changed on the clone alone, and the template must still read
    // 0.5.
    clone->SetVisible(true);
    clone->SetFloat("_hit", 1.0f);
    EXPECT_FLOAT_EQ(shape->GetFloat("_hit"), 0.5f);
    EXPECT_EQ(&clone->mesh(), &shape->mesh());
    Frame();
    EXPECT_EQ(renderer.LastFrameStats().opaque, 1);
    // The clone was never given an outline here; it carries over "_UseOutLine" from the template.
    EXPECT_EQ(renderer.LastFrameStats().outlines, 1);
}

// A bad field costs only itself: the prefab still loads, the log names the problem, and the field
// keeps its default. Each case holds a single component, so just one of the two blocks at the end
// of the loop applies to it.
TEST_F(RenderComponentsTest, BadFieldsAreLoggedAndDefaultsKept) {
    struct Case {
        const char* component;
        const char* fragment;
    };
    const Case cases[] = {
        {R"({"type": "MeshRenderer", "shape": "teapot"})", "unknown shape 'teapot'"},
        {R"({"type": "MeshRenderer", "detail": "fine"})", "unknown detail 'fine'"},
        {R"({"type": "MeshRenderer", "floats": {"_hit": "lots"}})", "'_hit' is not a number"},
        {R"({"type": "MeshRenderer", "floats": [1]})", "\"floats\" should be an object"},
        {R"({"type": "MeshRenderer", "color": [1, 0]})", "color"},
        {R"({"type": "Camera", "fov": 0})", "\"fov\" must be between 0 and 180"},
        {R"({"type": "Camera", "near": 5, "far": 1})", "0 < near < far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Made before the prefab is parsed, since the messages are logged during parsing, and made
        // anew for each case so that an earlier case's message cannot satisfy a later one.
        LogCapture log;
        auto prefab = Prefab::FromJson(std::string(R"({"name": "N", "components": [)") + c.component + "]}",
                                       "bad.json");
        ASSERT_NE(prefab, nullptr);
        EXPECT_TRUE(log.Contains(c.fragment)) << (log.Records().empty() ? "" : log.Records()[0].text);
        if (auto* mesh = prefab->root().GetComponent<MeshRenderer>()) {
            EXPECT_EQ(mesh->shape(), render::PrimitiveShape::Box);
            EXPECT_EQ(mesh->detail(), render::PrimitiveDetail::High);
            EXPECT_EQ(mesh->material().color, glm::vec4(1.0f));
        }
        if (auto* camera = prefab->root().GetComponent<Camera>()) {
            EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
            // For "near" 5 and "far" 1 the pair is judged together: whatever is kept must still be
            // in order, or the projection would be inverted.
            EXPECT_LT(camera->nearClipPlane, camera->farClipPlane);
        }
    }
}

TEST_F(RenderComponentsTest, MissingTextureIsLoggedAndDrawnUntextured) {
    MeshRenderer* shape = Shape("Shape", {0, 0, 0});
    LogCapture log;
    shape->SetTexturePath("Icons/NoSuchPicture.png");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no picture 'Icons/NoSuchPicture.png'"));
    EXPECT_EQ(shape->material().texture, nullptr);
    Frame();
    EXPECT_EQ(renderer.LastFrameStats().opaque, 1);
}

// SetUp has installed once already, so these calls make three. If each added a submitter, the
// single box would be queued three times and the count would be 3. One uninstall must then be
// enough to stop the drawing, however often install was called.
TEST_F(RenderComponentsTest, InstallingAgainKeepsOneSubmitter) {
    Shape("Shape", {0, 0, 0});
    InstallRenderComponents();
    InstallRenderComponents();
    Frame();
    EXPECT_EQ(renderer.LastFrameStats().opaque, 1);
    UninstallRenderComponents();
    Frame();
    EXPECT_EQ(renderer.LastFrameStats().opaque, 0);
}

}  // namespace
}  // namespace engine
