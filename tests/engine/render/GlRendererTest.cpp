// The GL back end drawing real frames into an offscreen window, read back and checked pixel by pixel.
// Runs once on a 3.3 core context and once on a GLES 3.0 context. Sections: the composed scene,
// lighting and material properties, textures / blending / UI, shader errors.
#include "engine/render/GlRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <stb/stb_image.h>
#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app/Window.h"
#include "engine/core/Log.h"
#include "engine/render/GlShaders.h"
#include "engine/render/Primitives.h"

namespace engine::render {
namespace {

// Window, frame and camera projection share this size, so one unit of a projected screen point is
// one pixel of the image read back.
constexpr int kWidth = 270;
constexpr int kHeight = 480;
const glm::vec2 kScreen(kWidth, kHeight);

// The test parameter: it decides which kind of GL context the fixture asks the window for.
enum class Context { Core, Gles };

// Scales first and moves afterwards, so the position is not multiplied by the scale: a quad placed
// at z = 3 with scale 2 is still centred at z = 3.
glm::mat4 At(const glm::vec3& p, const glm::vec3& scale = glm::vec3(1.0f)) {
    return glm::scale(glm::translate(glm::mat4(1.0f), p), scale);
}

// Callers pass channels from 0 to 255; alpha is fixed at opaque.
glm::u8vec4 Rgb(int r, int g, int b) {
    return {r, g, b, 255};
}
// Rounds instead of cutting off, so 0.25 becomes 64 (from 63.75) and not 63. Values outside 0 to 1
// are clamped before they could wrap in a byte.
glm::u8vec4 ToBytes(const glm::vec4& c) {
    return glm::u8vec4(glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f));
}

// Pixel at a screen point (bottom-left origin, as the camera reports it).
glm::u8vec4 PixelAt(const Image& image, glm::vec2 screen) {
    // Image rows count from the top, so screen y = 0 is row 479. The casts cut off fractions: x =
    // 55.9 reads column 55. The point must lie inside the image.
    return image.At(static_cast<int>(screen.x), image.height - 1 - static_cast<int>(screen.y));
}

::testing::AssertionResult Near(glm::u8vec4 actual, glm::u8vec4 expected, int tolerance) {
    // Compares red, green and blue and leaves alpha out. The tolerance is inclusive: a difference
    // of 3 passes with tolerance 3.
    for (int i = 0; i < 3; ++i) {
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) {
            // The channels are cast to int because a stream would print bytes as characters.
            return ::testing::AssertionFailure()
                   << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                   << ") is not within " << tolerance << " of (" << int(expected.r) << ", " << int(expected.g)
                   << ", " << int(expected.b) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The depth has to be positive too, since a point behind the camera can still project to x and y
// inside the window. The upper limits are exclusive: column 270 is already past the edge.
bool OnScreen(glm::vec3 p) {
    return p.z > 0.0f && p.x >= 0 && p.y >= 0 && p.x < kWidth && p.y < kHeight;
}

// An unweighted sum from 0 to 765, meant for comparing lighter with darker and not as perceived
// luminance.
int Brightness(glm::u8vec4 c) {
    return int(c.r) + int(c.g) + int(c.b);
}

// Light travelling along +Z: straight onto faces that look at a camera behind them (facing -Z).
DirectionalLight FrontLight(float ambient = 0.0f) {
    // White at intensity 1 adds no tint of its own, so a face met head-on shows its material
    // colour and expected bytes can be computed straight from that colour.
    DirectionalLight light;
    light.direction = {0.0f, 0.0f, 1.0f};
    light.color = glm::vec3(1.0f);
    light.intensity = 1.0f;
    light.ambient = glm::vec3(ambient);
    return light;
}

// Opens a hidden window with the GL context named by the parameter and puts a renderer on it. A
// test adjusts the frame settings, sets a light, calls Render and examines the returned image;
// TearDown then fails the test if an error was logged on the way.
class GlRenderer : public ::testing::TestWithParam<Context> {
  protected:
    void SetUp() override {
        // Set before the window opens, because SDL picks its video driver when video starts. The
        // last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions options;
        options.title = "render test";
        options.width = kWidth;
        options.height = kHeight;
        options.hidden = true;
        options.vsync = false;
        options.forceGles = GetParam() == Context::Gles;
        WindowOpenResult opened = Window::Open(options);
        // A machine without GL skips the test instead of failing it. TearDown still runs after a
        // skip, with window and renderer both null, which resetting a unique_ptr allows.
        if (!opened.window) GTEST_SKIP() << "no GL in this environment: " << opened.error;
        window = std::move(opened.window);
        // Without this check, a fallback to the other kind of context would let both runs test the
        // same one.
        ASSERT_EQ(window->IsGles(), GetParam() == Context::Gles);
        // The drawable is measured in pixels and may differ from the requested size on a scaled
        // display; every probed position would then be off.
        ASSERT_EQ(window->DrawableSize(), glm::ivec2(kWidth, kHeight));
        // Created after the window, because GL calls need its context to be current.
        renderer = CreateGlRenderer();
        ASSERT_NE(renderer, nullptr);
        frame.width = kWidth;
        frame.height = kHeight;
        // The same colour at both ends makes the sky flat, so tests can expect one value wherever
        // nothing is drawn.
        frame.skyTop = frame.skyBottom = {0.2f, 0.3f, 0.4f, 1.0f};
    }

    void TearDown() override {
        // The renderer goes first, while the window's context still exists for releasing GL
        // objects. Both are gone before the log is counted, so errors raised during shutdown are
        // included.
        renderer.reset();
        window.reset();
        // Shader logs, GL errors and refused draws all arrive here: no test expects any.
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        // Repeats the text of each error as a failure of its own, because the count alone would
        // not say what went wrong.
        for (const LogRecord& record : log.Records()) {
            if (record.level == LogLevel::Error) ADD_FAILURE() << record.text;
        }
    }

    // Draws one complete frame and returns a copy of its pixels, which stays valid when later
    // frames are drawn. The light is not set here: it is the one last given to the renderer.
    // Failed checks do not stop the helper, so the caller still gets an image to look at.
    Image Render(const std::function<void(Renderer&)>& submit) {
        renderer->BeginFrame(frame);
        submit(*renderer);
        renderer->EndFrame();
        Image image;
        EXPECT_TRUE(renderer->ReadFrame(image));
        EXPECT_EQ(image.width, kWidth);
        EXPECT_EQ(image.height, kHeight);
        return image;
    }

    // Stands for the whole sky only while top and bottom colours are equal.
    glm::u8vec4 Sky() const { return ToBytes(frame.skyTop); }

    // Declared before window and renderer, so it is built before them and destroyed after them.
    LogCapture log;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    FrameSettings frame;
};

// ---- the composed scene ------------------------------------------------------------------------

struct Scene {
    // Looks down from the front and above, so the ground, the box's front face and the sky behind
    // the glass are all in view.
    Camera camera = Camera::LookingAt({0.0f, 3.2f, -5.0f}, {0.0f, 0.4f, 0.0f});
    Material ground, box, sphere;
    glm::vec3 boxCentre{-0.8f, 0.5f, 0.0f};
    glm::vec3 sphereCentre{0.9f, 0.5f, 0.3f};
    glm::vec3 glassCentre{0.0f, 1.8f, 2.0f};
    glm::vec4 glassColor{1.0f, 1.0f, 1.0f, 0.5f};
    glm::vec4 panelColor{0.1f, 0.8f, 0.2f, 1.0f};
    ScissorRect panel{10, 20, 80, 40};  // the UI rectangle, in pixels
    // Applies to the box alone; the sphere keeps its fixed 0.6, so a test can vary one shadow and
    // leave the other as it is.
    float shadowRadius = 0.9f;

    Scene() {
        camera.fieldOfView = 50.0f;
        ground.color = {0.85f, 0.7f, 0.5f, 1.0f};
        box.color = {0.8f, 0.2f, 0.15f, 1.0f};
        sphere.color = {0.2f, 0.4f, 0.9f, 1.0f};
    }

    void Submit(Renderer& r) const {
        r.SetCamera(camera);
        r.DrawMesh(GetPrimitive(PrimitiveShape::Plane), At({0, 0, 0}, glm::vec3(0.6f)), ground);
        r.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(boxCentre), box, MeshDrawOptions{shadowRadius});
        r.DrawMesh(GetPrimitive(PrimitiveShape::Sphere), At(sphereCentre), sphere, MeshDrawOptions{0.6f});
        WorldQuad glass;
        glass.model = At(glassCentre, glm::vec3(1.2f, 0.6f, 1.0f));
        glass.color = glassColor;
        r.DrawWorldQuad(glass);
        float x = float(panel.x), y = float(panel.y), w = float(panel.width), h = float(panel.height);
        glm::u8vec4 c = ToBytes(panelColor);
        // Corners run counter-clockwise from the bottom left, and the indices split them into two
        // triangles that share the diagonal from 0 to 2. The panel reaches from (10, 20) up to,
        // but not including, (90, 60).
        const UIVertex vertices[] = {{{x, y}, {0, 0}, c},
                                     {{x + w, y}, {1, 0}, c},
                                     {{x + w, y + h}, {1, 1}, c},
                                     {{x, y + h}, {0, 1}, c}};
        const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
        r.DrawUI(vertices, indices);
    }
};

TEST_P(GlRenderer, SceneShowsSkyLitBoxGlassAndPanel) {
    Scene scene;
    frame.skyTop = {0.45f, 0.7f, 0.95f, 1.0f};
    frame.skyBottom = {0.9f, 0.95f, 1.0f, 1.0f};
    renderer->SetLight(FrontLight());
    Image image = Render([&](Renderer& r) { scene.Submit(r); });

    // Sky gradient: the top row is the top colour; lower down, above the ground, it is paler.
    EXPECT_TRUE(Near(image.At(0, 0), ToBytes(frame.skyTop), 2));
    EXPECT_TRUE(Near(image.At(kWidth - 1, 0), ToBytes(frame.skyTop), 2));
    // The bottom colour is the brighter of the two, so brightness has to rise from row 0 to row
    // 80.
    EXPECT_GT(Brightness(image.At(kWidth / 2, kHeight / 6)), Brightness(image.At(kWidth / 2, 0)));

    // The box's front face, lit head-on without ambient, shows exactly its material colour.
    glm::vec3 boxFront = scene.boxCentre - glm::vec3(0.0f, 0.0f, 0.5f);
    glm::vec3 onScreen = scene.camera.WorldToScreenPoint(boxFront, kScreen);
    EXPECT_TRUE(Near(PixelAt(image, onScreen), ToBytes(scene.box.color), 3));
    // Its centre projects onto that face too (the camera looks down at it from the front).
    EXPECT_TRUE(Near(PixelAt(image, scene.camera.WorldToScreenPoint(scene.boxCentre, kScreen)),
                     ToBytes(scene.box.color), 3));

    // The glass quad over the sky: half its colour, half the sky behind it.
    glm::vec3 glass = scene.camera.WorldToScreenPoint(scene.glassCentre, kScreen);
    // A second frame with nothing but the camera gives the sky behind the glass, which saves
    // repeating the gradient's formula here. The first image is a separate copy and still shows
    // the full scene.
    glm::vec4 skyThere =
        glm::vec4(PixelAt(Render([&](Renderer& r) { r.SetCamera(scene.camera); }), glass)) / 255.0f;
    // With alpha 0.5 this is the average of both colours: a sky byte of 200 under white gives
    // about 228.
    glm::vec4 blended = glm::mix(skyThere, scene.glassColor, scene.glassColor.a);
    EXPECT_TRUE(Near(PixelAt(image, glass), ToBytes(blended), 3));

    // The UI panel covers exactly its pixel rectangle.
    const ScissorRect& p = scene.panel;
    // The first and last pixel of the panel, (10, 20) and (89, 59), are tested against neighbours
    // just outside, (9, 20) and (90, 60), so an edge that is off by one pixel shows.
    for (glm::vec2 inside : {glm::vec2(p.x, p.y), glm::vec2(p.x + p.width - 1, p.y + p.height - 1)}) {
        EXPECT_TRUE(Near(PixelAt(image, inside), ToBytes(scene.panelColor), 1));
    }
    for (glm::vec2 outside : {glm::vec2(p.x - 1, p.y), glm::vec2(p.x + p.width, p.y + p.height)}) {
        // The wide tolerance demands a clearly different colour, not just a slightly different
        // one.
        EXPECT_FALSE(Near(PixelAt(image, outside), ToBytes(scene.panelColor), 40));
    }

    // For the eye: the same scene under the default light.
    renderer->SetLight(DirectionalLight{});
    // The returned image is dropped on purpose: the frame just drawn is what SaveScreenshot
    // writes.
    Render([&](Renderer& r) { scene.Submit(r); });
    // The process id keeps test processes running at the same time from writing to one file.
    std::string path = ::testing::TempDir() + "render_scene_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    // When the variable is set, a second copy goes to that path and is left there for someone to
    // look at.
    if (const char* keep = std::getenv("MUSTER_RENDER_CHECK_PNG")) renderer->SaveScreenshot(keep);
    std::remove(path.c_str());
}

TEST_P(GlRenderer, BlobShadowDarkensTheGroundUnderItsObject) {
    Scene scene;
    scene.shadowRadius = 1.4f;
    renderer->SetLight(DirectionalLight{});
    // A ground point in front of the box, well inside the shadow's radius but not hidden by the box,
    // and one beyond the radius.
    glm::vec3 ground = scene.boxCentre + glm::vec3(0.0f, -0.5f, -0.6f);
    // The point lies on the ground at z = -0.6, just 0.1 in front of the box's face at -0.5. The
    // one beyond is at z = -1.8, outside the radius of 1.4. The sphere's centre is about 1.9 away
    // from the nearer point, so its shadow of 0.6 does not reach there.
    glm::vec3 screen = scene.camera.WorldToScreenPoint(ground, kScreen);
    glm::vec3 beyond = scene.camera.WorldToScreenPoint(ground + glm::vec3(0.0f, 0.0f, -1.2f), kScreen);
    // Pixels may be read only inside the image, so a camera change that moves the points out stops
    // the test here.
    ASSERT_TRUE(OnScreen(screen));
    ASSERT_TRUE(OnScreen(beyond));

    Image shadowed = Render([&](Renderer& r) { scene.Submit(r); });
    // The same scene with radius 0 is the reference, so the shadow is the one thing that differs
    // between the two images.
    scene.shadowRadius = 0.0f;
    Image plain = Render([&](Renderer& r) { scene.Submit(r); });

    int lit = Brightness(PixelAt(plain, screen));
    int dark = Brightness(PixelAt(shadowed, screen));
    // Multiplying before dividing keeps the whole-number percentages meaningful: for a lit value
    // of 400 the shadow must fall between 120 and 340.
    EXPECT_LT(dark, lit * 85 / 100) << "shadow " << dark << " vs ground " << lit;
    EXPECT_GT(dark, lit * 30 / 100) << "a blob shadow is soft, not black";
    // Far outside the radius the ground is untouched.
    EXPECT_TRUE(Near(PixelAt(shadowed, beyond), PixelAt(plain, beyond), 1));
}

// ---- lighting and material properties ----------------------------------------------------------

// A box straight ahead of a camera looking along +Z: its front face fills the screen centre.
struct FacingBox {
    Camera camera;
    glm::vec3 centre{0.0f, 0.0f, 4.0f};
    glm::vec3 FaceCentre() const {
        // The unit box reaches half a unit towards the camera, so its front face is at z = 3.5.
        return camera.WorldToScreenPoint(centre - glm::vec3(0, 0, 0.5f), kScreen);
    }
};

TEST_P(GlRenderer, LightingFollowsTheLightsDirectionAndAmbient) {
    struct Case {
        const char* name;
        glm::vec3 direction;
        float ambient;
        float expectedScale;  // of the material colour; negative: only check it is between dark and full
    };
    // The face's normal is (0, 0, -1). The sideways light is at a right angle to it, where a plain
    // cosine term would give black, so the last case needs shading that wraps around the edge.
    // With ambient 0.5 a red of 0.9 becomes 0.45, or byte 115.
    const Case cases[] = {
        {"head-on light shows the material colour", {0, 0, 1}, 0.0f, 1.0f},
        {"light from behind leaves only the ambient", {0, 0, -1}, 0.5f, 0.5f},
        {"light from behind without ambient is black", {0, 0, -1}, 0.0f, 0.0f},
        {"grazing light still reaches the face softly", {1, 0, 0}, 0.0f, -1.0f},
    };
    FacingBox facing;
    Material material;
    material.color = {0.9f, 0.6f, 0.3f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectionalLight light = FrontLight(c.ambient);
        light.direction = c.direction;
        renderer->SetLight(light);
        Image image = Render([&](Renderer& r) {
            r.SetCamera(facing.camera);
            r.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(facing.centre), material);
        });
        glm::u8vec4 pixel = PixelAt(image, facing.FaceCentre());
        if (c.expectedScale >= 0.0f) {
            glm::vec4 expected(glm::vec3(material.color) * c.expectedScale, 1.0f);
            EXPECT_TRUE(Near(pixel, ToBytes(expected), 3));
        } else {
            // Only a range is checked here: above 60 and below three quarters of the full colour,
            // which is roughly 344 of 459.
            EXPECT_GT(Brightness(pixel), 60);
            EXPECT_LT(Brightness(pixel), Brightness(ToBytes(material.color)) * 3 / 4);
        }
    }
}

TEST_P(GlRenderer, HitFlashTurnsTheFigureWhite) {
    FacingBox facing;
    renderer->SetLight(DirectionalLight{});
    Material material;
    material.color = {0.1f, 0.3f, 0.8f, 1.0f};
    // Works on the shared material through a reference, so each call overwrites the flash value of
    // the one before.
    auto pixelWithHit = [&](float hit) {
        material.SetFloat("_hit", hit);
        Image image = Render([&](Renderer& r) {
            r.SetCamera(facing.camera);
            r.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(facing.centre), material);
        });
        return PixelAt(image, facing.FaceCentre());
    };
    glm::u8vec4 normal = pixelWithHit(0.0f);
    glm::u8vec4 half = pixelWithHit(0.5f);
    glm::u8vec4 full = pixelWithHit(1.0f);
    EXPECT_LT(normal.r, 120);
    EXPECT_TRUE(Near(full, Rgb(255, 255, 255), 4));
    // The middle value must lie clearly between the two ends, so a flash that merely switches on
    // or off would not pass.
    EXPECT_GT(half.r, normal.r + 60);
    EXPECT_LT(half.r, 250);
}

TEST_P(GlRenderer, OutlineDarkensJustOutsideTheSilhouette) {
    FacingBox facing;
    renderer->SetLight(DirectionalLight{});
    // A bright sky, with a sum near 690, makes the dark outline stand out: the probed pixel has to
    // drop below 120.
    frame.skyTop = frame.skyBottom = {0.9f, 0.9f, 0.9f, 1.0f};
    Material material;
    material.color = {0.9f, 0.8f, 0.2f, 1.0f};
    // The silhouette of a box seen straight on is its front face; probe 1.5 px beyond its right edge,
    // and just inside it.
    glm::vec3 edge = facing.camera.WorldToScreenPoint(facing.centre + glm::vec3(0.5f, 0.0f, -0.5f), kScreen);
    // The margins leave room for PixelAt cutting off fractions, so the probes do not land on the
    // edge pixel itself.
    glm::vec2 outside(edge.x + 1.5f, edge.y);
    glm::vec2 inside(edge.x - 3.0f, edge.y);
    auto render = [&](float useOutline) {
        material.SetFloat("_UseOutLine", useOutline);
        return Render([&](Renderer& r) {
            r.SetCamera(facing.camera);
            r.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(facing.centre), material);
        });
    };
    Image plain = render(0.0f);
    Image outlined = render(1.0f);
    // Shows first that the probe sees sky without an outline; otherwise a dark pixel in the second
    // image would prove nothing.
    EXPECT_TRUE(Near(PixelAt(plain, outside), Sky(), 2));
    EXPECT_LT(Brightness(PixelAt(outlined, outside)), 120);
    EXPECT_TRUE(Near(PixelAt(outlined, inside), PixelAt(plain, inside), 2)) << "the outline stays outside";
    // The counters describe the last frame, so the outlined image has to be the one rendered last.
    EXPECT_EQ(renderer->LastFrameStats().outlines, 1);
}

TEST_P(GlRenderer, EachInstanceOfAGroupKeepsItsPlaceColourFlashAndWinding) {
    // Five boxes of one mesh and material kind, drawn as one group: each must come out as if drawn alone.
    struct Box {
        glm::vec3 centre;
        glm::vec4 color;
        float hit;
        bool mirrored;
    };
    // The colours all differ, one box flashes and one is mirrored, so a value read from the wrong
    // instance shows up as a wrong pixel.
    const Box boxes[] = {
        {{-1.6f, 0.0f, 6.0f}, {0.8f, 0.2f, 0.15f, 1.0f}, 0.0f, false},
        {{-0.8f, 0.0f, 6.0f}, {0.2f, 0.7f, 0.3f, 1.0f}, 0.0f, false},
        {{0.0f, 0.0f, 6.0f}, {0.2f, 0.3f, 0.9f, 1.0f}, 1.0f, false},
        {{0.8f, 0.0f, 6.0f}, {0.9f, 0.8f, 0.1f, 1.0f}, 0.0f, true},
        {{1.6f, 0.6f, 6.0f}, {0.6f, 0.2f, 0.7f, 1.0f}, 0.0f, false},
    };
    Camera camera;
    renderer->SetLight(FrontLight());
    Image image = Render([&](Renderer& r) {
        r.SetCamera(camera);
        for (const Box& box : boxes) {
            // A new material for each box: grouping cannot rely on them sharing one material
            // object.
            Material material;
            material.color = box.color;
            material.SetFloat("_hit", box.hit);
            glm::vec3 scale(0.5f, 0.5f, 0.5f);
            // A negative scale on one axis reverses the order of the triangle corners. Drawn with
            // the winding of the others, this box would have its front and back faces swapped,
            // which is why it needs a draw call of its own.
            if (box.mirrored) scale.x = -scale.x;
            r.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(box.centre, scale), material);
        }
    });
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 2) << "one for the plain boxes, one for the mirrored";
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.centre.x);
        // At half scale the box reaches 0.25 towards the camera, so the front face is at z = 5.75.
        glm::vec3 face = camera.WorldToScreenPoint(box.centre - glm::vec3(0, 0, 0.25f), kScreen);
        ASSERT_TRUE(OnScreen(face));
        // A full flash replaces the colour with white, whatever the material's own colour is.
        glm::vec4 expected = box.hit > 0.0f ? glm::vec4(1.0f) : box.color;
        EXPECT_TRUE(Near(PixelAt(image, face), ToBytes(expected), 3));
    }
    // Between the boxes: the sky.
    glm::vec3 gap = camera.WorldToScreenPoint({-1.2f, 0.0f, 5.75f}, kScreen);
    // The neighbours end at x = -1.35 and begin again at -1.05, so -1.2 is the middle of the gap.
    EXPECT_TRUE(Near(PixelAt(image, gap), Sky(), 2));
}

// ---- textures, blending, UI --------------------------------------------------------------------

// A 2 x 2 image: red top-left, green top-right, blue bottom-left, white bottom-right.
Texture Quadrants() {
    Image image(2, 2);
    // Row 0 is the top row of the image.
    image.Set(0, 0, Rgb(255, 0, 0));
    image.Set(1, 0, Rgb(0, 255, 0));
    image.Set(0, 1, Rgb(0, 0, 255));
    image.Set(1, 1, Rgb(255, 255, 255));
    Texture texture(std::move(image));
    // Without smoothing a probe reads one texel unmixed, so a flipped or mirrored picture gives a
    // plainly wrong colour.
    texture.smooth = false;
    return texture;
}

TEST_P(GlRenderer, TexturesAppearUprightOnEverySurface) {
    Texture texture = Quadrants();
    Camera camera;  // looks along +Z: a quad at z = 2 faces it with +X to the right
    // The quad spans [-0.5, 0.5] at depth 2; probe a quarter of the way in from each corner.
    auto corner = [&](float x, float y) {
        // The arguments are signs: (-1, 1) becomes (-0.25, 0.25), the middle of the top-left
        // quarter.
        return camera.WorldToScreenPoint({x * 0.25f, y * 0.25f, 2.0f}, kScreen);
    };
    struct Case {
        const char* name;
        std::function<void(Renderer&)> draw;
    };
    const Case cases[] = {
        {"lit quad mesh",
         [&](Renderer& r) {
             Material material;
             // The texture is handed over by pointer, so it is declared outside the cases and
             // outlives the frames drawn with it.
             material.texture = &texture;
             r.DrawMesh(GetPrimitive(PrimitiveShape::Quad), At({0, 0, 2}), material);
         }},
        {"world quad",
         [&](Renderer& r) {
             WorldQuad quad;
             quad.model = At({0, 0, 2});
             quad.texture = &texture;
             r.DrawWorldQuad(quad);
         }},
        {"UI quad",
         [&](Renderer& r) {
             // Projecting the corners of the world quad makes the UI quad cover the same pixels,
             // so one set of probes serves all three cases.
             glm::vec2 lo = glm::vec2(camera.WorldToScreenPoint({-0.5f, -0.5f, 2.0f}, kScreen));
             glm::vec2 hi = glm::vec2(camera.WorldToScreenPoint({0.5f, 0.5f, 2.0f}, kScreen));
             glm::u8vec4 w(255);
             // Texture coordinate v is 0 at the lower edge and 1 at the upper one, and the first
             // image row must still come out on top. White vertices leave the texture untinted.
             const UIVertex v[] = {
                 {lo, {0, 0}, w}, {{hi.x, lo.y}, {1, 0}, w}, {hi, {1, 1}, w}, {{lo.x, hi.y}, {0, 1}, w}};
             const std::uint32_t i[] = {0, 1, 2, 0, 2, 3};
             r.DrawUI(v, i, &texture);
         }},
    };
    // Head-on light without ambient lets the lit mesh show the texture's colours unchanged, as the
    // two unlit kinds do.
    renderer->SetLight(FrontLight());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Render([&](Renderer& r) {
            r.SetCamera(camera);
            c.draw(r);
        });
        EXPECT_TRUE(Near(PixelAt(image, corner(-1, 1)), Rgb(255, 0, 0), 3)) << "top-left";
        EXPECT_TRUE(Near(PixelAt(image, corner(1, 1)), Rgb(0, 255, 0), 3)) << "top-right";
        EXPECT_TRUE(Near(PixelAt(image, corner(-1, -1)), Rgb(0, 0, 255), 3)) << "bottom-left";
        EXPECT_TRUE(Near(PixelAt(image, corner(1, -1)), Rgb(255, 255, 255), 3)) << "bottom-right";
    }
}

TEST_P(GlRenderer, TransparentQuadsBlendFarthestFirst) {
    Camera camera;
    frame.skyTop = frame.skyBottom = {0.0f, 0.0f, 0.0f, 1.0f};
    WorldQuad nearRed, farBlue;
    nearRed.model = At({0, 0, 2});
    nearRed.color = {1.0f, 0.0f, 0.0f, 0.5f};
    // Scaled up so that it still lies behind the near quad at the screen centre.
    farBlue.model = At({0, 0, 3}, glm::vec3(2.0f));
    farBlue.color = {0.0f, 0.0f, 1.0f, 0.5f};
    // Submitted near first: only sorting gives red over blue.
    Image image = Render([&](Renderer& r) {
        r.SetCamera(camera);
        r.DrawWorldQuad(nearRed);
        r.DrawWorldQuad(farBlue);
    });
    glm::u8vec4 centre = PixelAt(image, kScreen * 0.5f);
    // Blue over black gives (0, 0, 128), then red over that gives (128, 0, 64). The order of
    // submission would give (64, 0, 128).
    EXPECT_TRUE(Near(centre, Rgb(128, 0, 64), 3));
}

TEST_P(GlRenderer, TransparentMaterialShowsWhatIsBehindIt) {
    FacingBox facing;
    renderer->SetLight(FrontLight());
    Material opaque, glass;
    opaque.color = {0.0f, 1.0f, 0.0f, 1.0f};
    glass.color = {1.0f, 0.0f, 0.0f, 0.25f};
    Image image = Render([&](Renderer& r) {
        r.SetCamera(facing.camera);
        // The glass is submitted first although it is nearer, so the renderer has to draw opaque
        // meshes before transparent ones whatever the order of the calls.
        r.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(facing.centre - glm::vec3(0, 0, 1.5f)), glass);
        r.DrawMesh(GetPrimitive(PrimitiveShape::Box), At(facing.centre, glm::vec3(3.0f)), opaque);
    });
    // A quarter red over green: the transparent box in front did not hide the opaque one behind.
    EXPECT_TRUE(Near(PixelAt(image, kScreen * 0.5f), Rgb(64, 191, 0), 3));
}

TEST_P(GlRenderer, UIBlendsStraightAlphaAndHonoursTheScissor) {
    frame.skyTop = frame.skyBottom = {0.0f, 0.0f, 1.0f, 1.0f};
    auto quad = [](glm::vec2 lo, glm::vec2 hi, glm::u8vec4 c) {
        return std::array<UIVertex, 4>{
            {{lo, {0, 0}, c}, {{hi.x, lo.y}, {1, 0}, c}, {hi, {1, 1}, c}, {{lo.x, hi.y}, {0, 1}, c}}};
    };
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    // Alpha 128 over blue gives 128 for red and green and leaves blue at 255. Treating the colour
    // as premultiplied would give pure white instead.
    auto halfWhite = quad({0, 0}, {100, 100}, {255, 255, 255, 128});
    auto solidRed = quad({0, 200}, {200, 300}, {255, 0, 0, 255});
    Image image = Render([&](Renderer& r) {
        r.DrawUI(halfWhite, indices);
        // The scissor keeps x from 50 to 100 of a quad that spans 0 to 200, so the probes at 25
        // and 150 lie on the quad but must still show the sky.
        r.DrawUI(solidRed, indices, nullptr, ScissorRect{50, 200, 50, 100});
    });
    EXPECT_TRUE(Near(PixelAt(image, {50, 50}), Rgb(128, 128, 255), 2)) << "half white over blue";
    EXPECT_TRUE(Near(PixelAt(image, {75, 250}), Rgb(255, 0, 0), 0)) << "inside the scissor";
    EXPECT_TRUE(Near(PixelAt(image, {25, 250}), Rgb(0, 0, 255), 0)) << "left of the scissor";
    EXPECT_TRUE(Near(PixelAt(image, {150, 250}), Rgb(0, 0, 255), 0)) << "right of the scissor";
}

TEST_P(GlRenderer, LaterUIDrawsOverEarlierOnes) {
    auto quad = [](float x, glm::u8vec4 c) {
        return std::array<UIVertex, 4>{{{{x, 0}, {0, 0}, c},
                                        {{x + 100, 0}, {1, 0}, c},
                                        {{x + 100, 100}, {1, 1}, c},
                                        {{x, 100}, {0, 1}, c}}};
    };
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    auto red = quad(0, {255, 0, 0, 255});
    auto green = quad(50, {0, 255, 0, 255});
    // Multiplying by white changes no colour, but the texture keeps this quad from sharing a batch
    // with the untextured ones around it.
    Texture white(Image(1, 1, glm::u8vec4(255)));
    Image image = Render([&](Renderer& r) {
        r.DrawUI(red, indices);
        r.DrawUI(green, indices, &white);  // a different batch, still after
        // Overlaps both earlier quads, but the scissor limits it to x below 60 and y below 50. At
        // (55, 75) green therefore stays on top, while at (55, 25) this last red covers it.
        r.DrawUI(red, indices, nullptr, ScissorRect{0, 0, 60, 50});
    });
    EXPECT_TRUE(Near(PixelAt(image, {55, 75}), Rgb(0, 255, 0), 0));
    EXPECT_TRUE(Near(PixelAt(image, {55, 25}), Rgb(255, 0, 0), 0));
    EXPECT_TRUE(Near(PixelAt(image, {25, 75}), Rgb(255, 0, 0), 0));
}

TEST_P(GlRenderer, ScreenshotIsAReadablePngOfTheFrame) {
    Scene scene;
    renderer->SetLight(DirectionalLight{});
    Image frameImage = Render([&](Renderer& r) { scene.Submit(r); });
    std::string path = ::testing::TempDir() + "render_shot_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    int w = 0, h = 0, channels = 0;
    // Asking for four channels gives the same byte layout as the frame image, whatever the file
    // itself stores.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    // Removed right after loading, so a failed check below leaves no file behind.
    std::remove(path.c_str());
    // Stops here when loading failed, because the comparison below reads through the pointer.
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // Same rows in the same order: the UI panel near the bottom is near the bottom of the file.
    bool same = std::equal(frameImage.rgba.begin(), frameImage.rgba.end(), pixels);
    // The result of the comparison was kept in a variable so that the buffer can be freed before
    // it is checked.
    stbi_image_free(pixels);
    EXPECT_TRUE(same);
    glm::vec2 panelCentre(scene.panel.x + scene.panel.width / 2, scene.panel.y + scene.panel.height / 2);
    EXPECT_TRUE(Near(PixelAt(frameImage, panelCentre), ToBytes(scene.panelColor), 1));
}

TEST_P(GlRenderer, ChangedTextureIsUploadedAgain) {
    Texture texture(Image(1, 1, Rgb(255, 0, 0)));
    // Each call renders a new frame with the same texture object, so a copy kept on the GPU from
    // the first call could be used again in the second.
    auto draw = [&]() {
        glm::u8vec4 w(255);
        const UIVertex v[] = {
            {{0, 0}, {0, 0}, w}, {{50, 0}, {1, 0}, w}, {{50, 50}, {1, 1}, w}, {{0, 50}, {0, 1}, w}};
        const std::uint32_t i[] = {0, 1, 2, 0, 2, 3};
        return PixelAt(Render([&](Renderer& r) { r.DrawUI(v, i, &texture); }), {25, 25});
    };
    EXPECT_TRUE(Near(draw(), Rgb(255, 0, 0), 0));
    // The pixel changes in place while object and size stay the same, so MarkChanged is what
    // announces the new content.
    texture.image.Set(0, 0, Rgb(0, 0, 255));
    texture.MarkChanged();
    EXPECT_TRUE(Near(draw(), Rgb(0, 0, 255), 0));
}

// A one-channel texture draws as white with its bytes as alpha, tinted by the vertex colour like any
// other; the same texture turned into RGBA afterwards draws its colours again.
TEST_P(GlRenderer, AlphaTexturesDrawAsWhiteWithThatAlpha) {
    frame.skyTop = frame.skyBottom = {0.0f, 0.0f, 1.0f, 1.0f};
    Texture texture;
    texture.format = TextureFormat::Alpha8;
    texture.smooth = false;
    // The fields are filled by hand because this format holds one byte per pixel: 2 x 1 pixels are
    // 2 bytes, where an RGBA image would have 8.
    texture.image.width = 2;
    texture.image.height = 1;
    texture.image.rgba = {255, 128};  // left opaque, right half covered
    auto draw = [&](glm::u8vec4 tint) {
        // The quad is 100 pixels wide, so x = 25 falls on the first texel and x = 75 on the
        // second.
        const UIVertex v[] = {{{0, 0}, {0, 0}, tint},
                              {{100, 0}, {1, 0}, tint},
                              {{100, 50}, {1, 1}, tint},
                              {{0, 50}, {0, 1}, tint}};
        const std::uint32_t i[] = {0, 1, 2, 0, 2, 3};
        return Render([&](Renderer& r) { r.DrawUI(v, i, &texture); });
    };
    Image white = draw(glm::u8vec4(255));
    EXPECT_TRUE(Near(PixelAt(white, {25, 25}), Rgb(255, 255, 255), 0));
    EXPECT_TRUE(Near(PixelAt(white, {75, 25}), Rgb(128, 128, 255), 2)) << "half white over blue";
    Image red = draw({255, 0, 0, 255});
    EXPECT_TRUE(Near(PixelAt(red, {25, 25}), Rgb(255, 0, 0), 0));
    // Half-covered red over blue: 128 of red, and 127 left of the blue.
    EXPECT_TRUE(Near(PixelAt(red, {75, 25}), Rgb(128, 0, 127), 2));

    // Format and image change together, since the format tells how many bytes make up a pixel. The
    // right half was half covered before, so an opaque green there shows that both were taken
    // over.
    texture.format = TextureFormat::Rgba8;
    texture.image = Image(2, 1, Rgb(0, 255, 0));
    texture.MarkChanged();
    EXPECT_TRUE(Near(PixelAt(draw(glm::u8vec4(255)), {75, 25}), Rgb(0, 255, 0), 0)) << "its own colours";
}

TEST_P(GlRenderer, BrokenShaderIsLoggedWithTheCompilersMessage) {
    // The vertex shader is valid and the fragment shader uses an undeclared name, so the failure
    // must be reported for the fragment stage.
    const shaders::Source broken{"broken", "void main() { gl_Position = vec4(0.0); }",
                                 "out vec4 fragColor;\nvoid main() { fragColor = undefinedThing; }"};
    // A program id of 0 means failure; GL never gives 0 to a real program.
    EXPECT_EQ(shaders::CompileProgram(broken, GetParam() == Context::Gles), 0u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "fragment shader \"broken\" does not compile: "));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "undefinedThing")) << "the compiler's own log is included";
    log.Clear();  // expected: keep TearDown's no-error check for the rest
}

// Forms the last part of the test name, as in Contexts/GlRenderer.<test>/Gles. GoogleTest requires
// these names to be unique and free of spaces and punctuation.
std::string ContextName(const ::testing::TestParamInfo<Context>& info) {
    return info.param == Context::Core ? "Core" : "Gles";
}

// Runs each TEST_P above twice, once per context.
INSTANTIATE_TEST_SUITE_P(Contexts, GlRenderer, ::testing::Values(Context::Core, Context::Gles), ContextName);

}  // namespace
}  // namespace engine::render
