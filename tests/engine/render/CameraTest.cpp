// Screen math of the camera, without any GL.
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace engine::render {
namespace {

// Checks the camera's conversions between world points, screen points and rays using plain
// arithmetic. Poses supplies cameras with different positions, rotations and aspects, each paired
// with a screen size, and the first tests run over that whole list, comparing WorldToScreenPoint
// and ScreenPointToRay with Forward and with each other. The later tests fix what those round
// trips cannot reveal, such as handedness, the sign of depth and the meaning of the field of view.
// Screen points have their origin at the bottom left, and their z is the distance along the view
// direction.
struct Pose {
    const char* name;
    Camera camera;
    glm::vec2 screen;
};

std::vector<Pose> Poses() {
    Camera tilted = Camera::LookingAt({0.0f, 9.0f, -7.0f}, {0.0f, 0.0f, 1.0f});
    tilted.fieldOfView = 40.0f;
    Camera turned;
    turned.position = {3.0f, -2.0f, 5.0f};
    // angleAxis expects an axis of unit length, so the arbitrary axis is normalized first;
    // otherwise the result would not be a pure rotation.
    turned.rotation = glm::angleAxis(glm::radians(130.0f), glm::normalize(glm::vec3(0.3f, 1.0f, -0.2f)));
    turned.aspect = 2.0f;  // a fixed aspect that differs from the screen's
    return {
        {"identity portrait", Camera{}, {540.0f, 960.0f}},
        {"tilted down at the board", tilted, {540.0f, 960.0f}},
        {"turned with fixed aspect", turned, {800.0f, 600.0f}},
    };
}

TEST(Camera, PointStraightAheadLandsAtTheScreenCentre) {
    for (const Pose& pose : Poses()) {
        SCOPED_TRACE(pose.name);
        glm::vec3 ahead = pose.camera.position + pose.camera.Forward() * 12.5f;
        glm::vec3 screen = pose.camera.WorldToScreenPoint(ahead, pose.screen);
        EXPECT_NEAR(screen.x, pose.screen.x * 0.5f, 1e-3f);
        EXPECT_NEAR(screen.y, pose.screen.y * 0.5f, 1e-3f);
        // Depth is in world units along the view direction, so the 12.5 used to place the point
        // comes back unchanged.
        EXPECT_NEAR(screen.z, 12.5f, 1e-3f);
    }
}

TEST(Camera, RayThroughTheCentrePointsForwardFromTheNearPlane) {
    for (const Pose& pose : Poses()) {
        SCOPED_TRACE(pose.name);
        Ray ray = pose.camera.ScreenPointToRay(pose.screen * 0.5f, pose.screen);
        glm::vec3 forward = pose.camera.Forward();
        // A dot product of 1 with the unit forward vector checks direction and length together.
        EXPECT_NEAR(glm::dot(ray.direction, forward), 1.0f, 1e-5f);
        glm::vec3 expectedOrigin = pose.camera.position + forward * pose.camera.nearClip;
        EXPECT_NEAR(glm::distance(ray.origin, expectedOrigin), 0.0f, 1e-4f);
    }
}

TEST(Camera, RayThroughAnyPixelProjectsBackOntoThatPixel) {
    const glm::vec2 pixels[] = {{0.0f, 0.0f}, {539.0f, 959.0f}, {100.0f, 800.0f}, {400.5f, 33.25f}};
    for (const Pose& pose : Poses()) {
        SCOPED_TRACE(pose.name);
        for (glm::vec2 pixel : pixels) {
            // The pixels are written for a 540 x 960 screen and stretched to the pose's own size:
            // (100, 800) becomes about (148, 500) on 800 x 600.
            glm::vec2 point = pixel / glm::vec2(540.0f, 960.0f) * pose.screen;
            Ray ray = pose.camera.ScreenPointToRay(point, pose.screen);
            // Distance 0 is the ray's origin on the near plane. Every point along the ray must
            // land on the same pixel, near or far.
            for (float distance : {0.0f, 1.0f, 250.0f}) {
                glm::vec3 screen = pose.camera.WorldToScreenPoint(ray.GetPoint(distance), pose.screen);
                EXPECT_NEAR(screen.x, point.x, 0.02f) << "distance " << distance;
                EXPECT_NEAR(screen.y, point.y, 0.02f) << "distance " << distance;
            }
        }
    }
}

// The game's content is left-handed: with the default camera, +X must appear to the right and +Y up,
// or every scene would be mirrored.
TEST(Camera, WorldAxesAppearRightAndUpOnScreen) {
    Camera camera;
    glm::vec2 screen(540.0f, 960.0f);
    glm::vec3 centre = camera.WorldToScreenPoint({0.0f, 0.0f, 10.0f}, screen);
    glm::vec3 right = camera.WorldToScreenPoint({1.0f, 0.0f, 10.0f}, screen);
    glm::vec3 up = camera.WorldToScreenPoint({0.0f, 1.0f, 10.0f}, screen);
    // The margin of 10 pixels makes this a test of direction: a mirrored axis would put the point
    // on the other side of the centre.
    EXPECT_GT(right.x, centre.x + 10.0f);
    EXPECT_NEAR(right.y, centre.y, 1e-3f);
    EXPECT_GT(up.y, centre.y + 10.0f);
    EXPECT_NEAR(up.x, centre.x, 1e-3f);

    // Turning the camera 90 degrees about +Y makes it look along +X.
    camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(glm::distance(camera.Forward(), glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);
    // With the view along +X, the right-hand side of the screen is world -Z, so a point at z -1
    // must fall to the right of the centre column at 270.
    EXPECT_GT(camera.WorldToScreenPoint({10.0f, 0.0f, -1.0f}, screen).x, 270.0f);
}

TEST(Camera, PointBehindTheCameraHasNegativeDepth) {
    Camera camera = Camera::LookingAt({0.0f, 5.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    glm::vec3 behind = camera.position - camera.Forward() * 3.0f;
    // The sign is how callers can tell a point behind the camera from one in front, since x and y
    // alone do not show it.
    EXPECT_NEAR(camera.WorldToScreenPoint(behind, {540.0f, 960.0f}).z, -3.0f, 1e-4f);
}

TEST(Camera, VerticalFieldOfViewSpansTheScreenHeight) {
    Camera camera;
    camera.fieldOfView = 90.0f;  // tan(45 degrees) = 1: at depth d the top edge is at height d
    glm::vec2 screen(540.0f, 960.0f);
    EXPECT_NEAR(camera.WorldToScreenPoint({0.0f, 4.0f, 4.0f}, screen).y, 960.0f, 0.01f);
    // The horizontal extent follows from the screen's aspect: 4 * 540 / 960 = 2.25, so x 2.25 at
    // depth 4 falls on the right edge.
    float halfWidth = 4.0f * 540.0f / 960.0f;
    EXPECT_NEAR(camera.WorldToScreenPoint({halfWidth, 0.0f, 4.0f}, screen).x, 540.0f, 0.01f);
}

TEST(Camera, LookingAtStraightDownStillHasAFiniteRotation) {
    // The view direction is parallel to the world's up axis here, where a cross product of the two
    // is zero and cannot be normalized.
    Camera camera = Camera::LookingAt({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(glm::distance(camera.Forward(), glm::vec3(0.0f, -1.0f, 0.0f)), 0.0f, 1e-5f);
    glm::vec3 screen = camera.WorldToScreenPoint({0.0f, 0.0f, 0.0f}, {100.0f, 100.0f});
    EXPECT_NEAR(screen.x, 50.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 50.0f, 1e-3f);
}

}  // namespace
}  // namespace engine::render
