// Canvas: a small RGBA picture with anti-aliased shape filling (circles, rounded boxes, thick lines,
// rings, polygons) by signed distance, for the icon generator. Straight alpha, "over" blending.
// Build tool only; not a general 2D renderer (no text, no images, no transforms).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

struct Point {
    float x, y;
};

class Canvas {
  public:
    Canvas(int width, int height);

    int width() const { return w; }
    int height() const { return h; }
    Color At(int x, int y) const;

    void Circle(Point center, float radius, Color color);
    // The band between two radii; with a cut, only the part where y <= cutY is kept (an upper arc).
    void Ring(Point center, float inner, float outer, Color color, float cutY = 1e9f);
    // An axis-aligned box centred at `center` with half sizes and corner radius.
    void RoundBox(Point center, Point half, float radius, Color color);
    // A rounded box turned by `degrees` about its centre.
    void RotatedBox(Point center, Point half, float radius, float degrees, Color color);
    // A line from a to b with round ends.
    void Line(Point a, Point b, float thickness, Color color);
    void Polygon(const std::vector<Point>& points, Color color);
    // A box from top to bottom colour.
    void VerticalGradientBox(Point center, Point half, float radius, Color top, Color bottom);

    bool WritePng(const std::string& path) const;

  private:
    template <class Distance>
    void Fill(float minX, float minY, float maxX, float maxY, Distance distance, Color color);
    template <class Distance, class Shade>
    void FillShaded(float minX, float minY, float maxX, float maxY, Distance distance, Shade shade);
    void Blend(int x, int y, Color color, float coverage);

    int w, h;
    std::vector<float> pixels;  // r, g, b, a per pixel
};

}  // namespace tools
