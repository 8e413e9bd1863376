/*
 * Rasterises shapes into a buffer of float RGBA pixels and saves it as an 8-bit PNG. Each shape
 * method hands a bounding box and a signed distance function, negative inside and measured in
 * pixels, to Fill or FillShaded. These turn the distance at each pixel centre into coverage, and
 * Blend lays the colour over what is already there, so the order of calls decides what is on top.
 * Coordinates are in pixels with y growing downwards.
 */
#include "icongen/Canvas.h"

#include <algorithm>
#include <cmath>

#include <stb_image_write.h>

namespace tools {
namespace {

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Signed distance to a rounded box centred at the origin.
float BoxDistance(float px, float py, Point half, float radius) {
    // With half (10, 10) and radius 2, the point (13, 0) gives qx 5 and qy -8, so the result is 5
    // + 0 - 2 = 3 outside. The centre gives -8 for both, so 0 - 8 - 2 = -10 inside.
    const float qx = std::fabs(px) - half.x + radius;
    const float qy = std::fabs(py) - half.y + radius;
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

}  // namespace

Canvas::Canvas(int width, int height)
    : w(width), h(height), pixels(static_cast<size_t>(width * height) * 4, 0.0f) {}

Color Canvas::At(int x, int y) const {
    // Rows are stored top to bottom, four floats per pixel: with w 256, pixel (3, 2) starts at (2
    // * 256 + 3) * 4 = 2060. x and y are not checked, so the caller must keep them on the canvas.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

void Canvas::Blend(int x, int y, Color color, float coverage) {
    const float a = color.a * coverage;
    // Also keeps outA above zero for the division in mix.
    if (a <= 0.0f) return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    const float da = pixels[i + 3];
    const float outA = a + da * (1.0f - a);
    // Dividing by outA keeps the alpha straight. Half-covered white over opaque black gives 0.5
    // grey with alpha 1; over an empty pixel it stays pure white with alpha 0.5.
    auto mix = [&](float src, float dst) { return (src * a + dst * da * (1.0f - a)) / outA; };
    pixels[i] = mix(color.r, pixels[i]);
    pixels[i + 1] = mix(color.g, pixels[i + 1]);
    pixels[i + 2] = mix(color.b, pixels[i + 2]);
    pixels[i + 3] = outA;
}

template <class Distance, class Shade>
void Canvas::FillShaded(float minX, float minY, float maxX, float maxY, Distance distance, Shade shade) {
    // The box grows by a pixel on each side to make room for the soft edge, then is clipped to the
    // canvas. This clipping is what keeps Blend's indices valid; a shape wholly outside leaves an
    // empty loop.
    const int x0 = std::max(0, static_cast<int>(std::floor(minX - 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(minY - 1)));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(maxX + 1)));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(maxY + 1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Samples the pixel's centre. A distance of -0.5 or less gives full coverage, 0 gives
            // half and 0.5 or more gives none.
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // One pixel of soft edge: coverage falls from 1 to 0 across the boundary.
            const float coverage = Clamp01(0.5f - distance(px, py));
            if (coverage > 0.0f) Blend(x, y, shade(px, py), coverage);
        }
}

template <class Distance>
void Canvas::Fill(float minX, float minY, float maxX, float maxY, Distance distance, Color color) {
    FillShaded(minX, minY, maxX, maxY, distance, [color](float, float) { return color; });
}

void Canvas::Circle(Point c, float radius, Color color) {
    Fill(
        c.x - radius, c.y - radius, c.x + radius, c.y + radius,
        [=](float x, float y) { return Length(x - c.x, y - c.y) - radius; }, color);
}

void Canvas::Ring(Point c, float inner, float outer, Color color, float cutY) {
    Fill(
        c.x - outer, c.y - outer, c.x + outer, c.y + outer,
        [=](float x, float y) {
            const float d = Length(x - c.x, y - c.y);
            // The largest of several distances is their intersection: outside the inner circle,
            // within the outer one and above the cut. For radii 40 and 46, a point at 43 gives -3.
            // The default cutY makes the last term hugely negative, so it has no say.
            return std::max({inner - d, d - outer, y - cutY});
        },
        color);
}

void Canvas::RoundBox(Point c, Point half, float radius, Color color) {
    Fill(
        c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y,
        [=](float x, float y) { return BoxDistance(x - c.x, y - c.y, half, radius); }, color);
}

void Canvas::RotatedBox(Point c, Point half, float radius, float degrees, Color color) {
    const float a = degrees * 3.14159265f / 180.0f, cs = std::cos(a), sn = std::sin(a);
    // Half the diagonal, so the bounding box holds the shape at any angle.
    const float reach = Length(half.x, half.y);
    Fill(
        c.x - reach, c.y - reach, c.x + reach, c.y + reach,
        [=](float x, float y) {
            const float dx = x - c.x, dy = y - c.y;
            // Turns the sample point back by the angle, not the box forward, so the upright box
            // formula still serves. As y grows downwards, positive degrees turn the box clockwise
            // on screen.
            return BoxDistance(dx * cs + dy * sn, -dx * sn + dy * cs, half, radius);
        },
        color);
}

void Canvas::Line(Point a, Point b, float thickness, Color color) {
    const float r = thickness * 0.5f;
    Fill(
        std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
        [=](float x, float y) {
            const float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
            const float len2 = bx * bx + by * by;
            // Position of the nearest point along the segment, held to its ends. From (0, 0) to
            // (10, 0), the point (15, 0) gives t 1 and lies 5 from the end. If a and b coincide, t
            // is 0 and the line becomes a dot.
            const float t = len2 > 0 ? Clamp01((px * bx + py * by) / len2) : 0.0f;
            return Length(px - bx * t, py - by * t) - r;
        },
        color);
}

void Canvas::Polygon(const std::vector<Point>& v, Color color) {
    if (v.size() < 3) return;
    float minX = v[0].x, minY = v[0].y, maxX = v[0].x, maxY = v[0].y;
    for (const Point& p : v) {
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    // Distance to the nearest edge, negative inside by the crossing rule.
    Fill(
        minX, minY, maxX, maxY,
        [&v](float x, float y) {
            float best = 1e30f;
            bool inside = false;
            // j trails i by one and starts at the last point, which closes the outline.
            for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
                const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
                const float wx = x - v[i].x, wy = y - v[i].y;
                const float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
                best = std::min(best, Length(wx - ex * t, wy - ey * t));
                // Flips for each edge crossed by a ray towards larger x, so either winding works.
                // Comparing both ends with the same ">" counts a shared corner once, and skips
                // horizontal edges before the division by ey.
                if ((v[i].y > y) != (v[j].y > y) && x < v[i].x + ex * (y - v[i].y) / ey) inside = !inside;
            }
            return inside ? -best : best;
        },
        color);
}

void Canvas::VerticalGradientBox(Point c, Point half, float radius, Color top, Color bottom) {
    FillShaded(
        c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y,
        [=](float x, float y) { return BoxDistance(x - c.x, y - c.y, half, radius); },
        [=](float, float y) {
            // 0 at the top edge and 1 at the bottom: with c.y 128 and half.y 112, y 16 gives 0 and
            // y 128 gives 0.5. The clamp matters for soft-edge pixels just outside the box.
            const float t = Clamp01((y - (c.y - half.y)) / (2 * half.y));
            return Color{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                         top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
        });
}

bool Canvas::WritePng(const std::string& path) const {
    // Values are clamped, scaled and rounded, so 0.5 becomes 128. Alpha is stored straight, as PNG
    // expects, and needs no conversion.
    std::vector<unsigned char> bytes(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        bytes[i] = static_cast<unsigned char>(std::lround(Clamp01(pixels[i]) * 255.0f));
    return stbi_write_png(path.c_str(), w, h, 4, bytes.data(), w * 4) != 0;
}

}  // namespace tools
