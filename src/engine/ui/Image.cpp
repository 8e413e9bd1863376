#include "engine/ui/Image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace engine::ui {
namespace {

struct Corner {
    Vector2 position;
    Vector2 uv;
};

// Keeps the points with dot(normal, p) <= offset.
struct HalfPlane {
    Vector2 normal;
    float offset = 0.0f;
};

// A convex part of the filled region: the intersection of up to two half-planes.
struct Piece {
    std::array<HalfPlane, 2> planes;
    int count = 0;
};

// A list in place with room for `N`: the mesh of an image is rebuilt whenever its fill changes (a life
// bar on every hit), and these lists have small known bounds, so nothing is allocated for them.
template <class T, std::size_t N>
class InPlaceList {
  public:
    void clear() { count = 0; }
    void push_back(const T& item) {
        if (count < N) items[count++] = item;
    }
    std::size_t size() const { return count; }
    const T* begin() const { return items.data(); }
    const T* end() const { return items.data() + count; }
    const T& operator[](std::size_t i) const { return items[i]; }
    void erase(std::size_t at) {
        for (std::size_t i = at; i + 1 < count; ++i) items[i] = items[i + 1];
        --count;
    }
    void swap(InPlaceList& other) { std::swap(*this, other); }

  private:
    std::array<T, N> items{};
    std::size_t count = 0;
};

// A rectangle cut by at most two half-planes has at most six corners.
using Polygon = InPlaceList<Corner, 8>;
// A radial fill is split into at most four parts of 90 degrees.
using Pieces = InPlaceList<Piece, 4>;

// One Sutherland-Hodgman step: keeps each corner on or inside the plane and adds a point where an
// edge passes strictly from one side to the other. A corner exactly on the plane is kept without
// an extra crossing. The out polygon must not be the same object as in, because it is cleared
// before in is read.
void Clip(const Polygon& in, const HalfPlane& plane, Polygon& out) {
    out.clear();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Corner& a = in[i];
        const Corner& b = in[(i + 1) % n];
        float da = glm::dot(plane.normal, a.position) - plane.offset;
        float db = glm::dot(plane.normal, b.position) - plane.offset;
        if (da <= 0.0f) out.push_back(a);
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
            // Signed distances of -3 at a and 1 at b give t = 0.75, three quarters of the way to
            // b.
            float t = da / (da - db);
            out.push_back({glm::mix(a.position, b.position, t), glm::mix(a.uv, b.uv, t)});
        }
    }
}

Vector2 Direction(float degrees) {
    float r = glm::radians(degrees);
    return {std::cos(r), std::sin(r)};
}

// The filled region of a rect as convex pieces; empty when nothing is filled.
Pieces FillPieces(FillMethod method, float amount, int origin, bool clockwise, const Rect& r) {
    Pieces pieces;
    if (method == FillMethod::None || amount >= 1.0f) {
        pieces.push_back({});
        return pieces;
    }
    if (amount <= 0.0f) return pieces;
    if (method == FillMethod::Horizontal) {
        Piece p;
        p.count = 1;
        p.planes[0] = origin == 1 ? HalfPlane{{-1, 0}, -(r.xMax() - amount * r.width)}
                                  : HalfPlane{{1, 0}, r.xMin() + amount * r.width};
        pieces.push_back(p);
        return pieces;
    }
    if (method == FillMethod::Vertical) {
        Piece p;
        p.count = 1;
        p.planes[0] = origin == 1 ? HalfPlane{{0, -1}, -(r.yMax() - amount * r.height)}
                                  : HalfPlane{{0, 1}, r.yMin() + amount * r.height};
        pieces.push_back(p);
        return pieces;
    }
    // Radial: the arc from the origin direction, split into parts of at most 90 degrees so that each
    // is exactly the intersection of two half-planes through the centre.
    static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    float start = kStart[std::clamp(origin, 0, 3)];
    float sweep = amount * 360.0f * (clockwise ? -1.0f : 1.0f);
    float low = std::min(start, start + sweep);
    float high = std::max(start, start + sweep);
    int parts = std::clamp(static_cast<int>(std::ceil((high - low) / 90.0f - 1e-4f)), 1, 4);
    Vector2 c = r.center();
    for (int i = 0; i < parts; ++i) {
        float a0 = low + (high - low) * static_cast<float>(i) / static_cast<float>(parts);
        float a1 = low + (high - low) * static_cast<float>(i + 1) / static_cast<float>(parts);
        Vector2 d0 = Direction(a0);
        Vector2 d1 = Direction(a1);
        Piece p;
        p.count = 2;
        // Left of the lower edge and right of the upper one (counter-clockwise angles).
        Vector2 n0(d0.y, -d0.x);
        Vector2 n1(-d1.y, d1.x);
        p.planes[0] = {n0, glm::dot(n0, c)};
        p.planes[1] = {n1, glm::dot(n1, c)};
        pieces.push_back(p);
    }
    return pieces;
}

}  // namespace

void Image::SetSprite(std::shared_ptr<const UiSprite> value) {
    spriteValue = std::move(value);
    SetVerticesDirty();
}
void Image::SetOverrideSprite(std::shared_ptr<const UiSprite> value) {
    overrideValue = std::move(value);
    SetVerticesDirty();
}
void Image::SetCornerRadius(float value) {
    radius = std::max(0.0f, value);
    SetVerticesDirty();
}
void Image::SetFillMethod(FillMethod value) {
    method = value;
    SetVerticesDirty();
}
void Image::SetFillAmount(float value) {
    // NaN would pass through clamp unchanged, so every value that is not finite becomes 0.
    float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    if (clamped == amount) return;
    amount = clamped;
    SetVerticesDirty();
}
void Image::SetFillOrigin(int value) {
    origin = value;
    SetVerticesDirty();
}
void Image::SetFillClockwise(bool value) {
    clockwise = value;
    SetVerticesDirty();
}
void Image::SetPreserveAspect(bool value) {
    keepAspect = value;
    SetVerticesDirty();
}

const render::Texture* Image::TextureForSlot(int /*slot*/) const {
    // A sprite takes precedence over the corner picture, matching OnPopulateMesh, which ignores
    // the radius while a sprite is active.
    if (const UiSprite* s = activeSprite()) return &s->texture;
    if (radius > 0.0f) return &UiSprite::RoundedCorners();
    return nullptr;
}

void Image::OnPopulateMesh(VertexHelper& vh, const Rect& rectIn, glm::u8vec4 color) {
    Rect r = rectIn;
    if (r.width <= 0.0f || r.height <= 0.0f) return;
    const UiSprite* s = activeSprite();
    if (s != nullptr && keepAspect && s->width() > 0 && s->height() > 0) {
        float aspect = static_cast<float>(s->width()) / static_cast<float>(s->height());
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }

    // The source quads: the whole rect, or nine slices for rounded corners.
    InPlaceList<std::array<Corner, 4>, 9> quads;
    float corner = s == nullptr ? std::min(radius, std::min(r.width, r.height) * 0.5f) : 0.0f;
    if (corner > 0.0f) {
        const float xs[4] = {r.xMin(), r.xMin() + corner, r.xMax() - corner, r.xMax()};
        const float ys[4] = {r.yMin(), r.yMin() + corner, r.yMax() - corner, r.yMax()};
        const float uvs[4] = {0.0f, 0.5f, 0.5f, 1.0f};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) continue;
                quads.push_back({Corner{{xs[i], ys[j]}, {uvs[i], uvs[j]}},
                                 Corner{{xs[i], ys[j + 1]}, {uvs[i], uvs[j + 1]}},
                                 Corner{{xs[i + 1], ys[j + 1]}, {uvs[i + 1], uvs[j + 1]}},
                                 Corner{{xs[i + 1], ys[j]}, {uvs[i + 1], uvs[j]}}});
            }
        }
    } else {
        quads.push_back({Corner{{r.xMin(), r.yMin()}, {0, 0}}, Corner{{r.xMin(), r.yMax()}, {0, 1}},
                         Corner{{r.xMax(), r.yMax()}, {1, 1}}, Corner{{r.xMax(), r.yMin()}, {1, 0}}});
    }

    Pieces pieces = FillPieces(method, amount, origin, clockwise, r);
    Polygon polygon, scratch;
    for (const auto& quad : quads) {
        for (const Piece& piece : pieces) {
            if (piece.count == 0) {
                vh.AddQuad({quad[0].position, quad[0].uv, color}, {quad[1].position, quad[1].uv, color},
                           {quad[2].position, quad[2].uv, color}, {quad[3].position, quad[3].uv, color});
                continue;
            }
            polygon.clear();
            for (const Corner& c : quad) polygon.push_back(c);
            for (int p = 0; p < piece.count && polygon.size() >= 3; ++p) {
                Clip(polygon, piece.planes[static_cast<std::size_t>(p)], scratch);
                polygon.swap(scratch);
            }
            // A cut through a corner repeats that corner; drop repeats so a straight cut of a
            // rectangle stays a four-cornered rectangle (world canvases draw those as quads).
            for (std::size_t k = 0; polygon.size() > 1 && k < polygon.size();) {
                const Corner& next = polygon[(k + 1) % polygon.size()];
                if (glm::all(glm::lessThan(glm::abs(polygon[k].position - next.position), Vector2(1e-4f))))
                    polygon.erase(k);
                else
                    ++k;
            }
            if (polygon.size() < 3) continue;
            auto first = static_cast<std::uint32_t>(vh.currentVertCount());
            for (const Corner& c : polygon) vh.AddVert({c.position, c.uv, color});
            for (std::uint32_t k = 1; k + 1 < polygon.size(); ++k)
                vh.AddTriangle(first, first + k, first + k + 1);
        }
    }
}

}  // namespace engine::ui
