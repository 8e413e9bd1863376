// MeshRenderer: draws its object with a built-in shape or a mesh of its own, a material (colour, optional
// texture from a sprite path, float properties such as "_hit" and "_UseOutLine") and an optional blob
// shadow. The world submitter draws every active, enabled, visible one in hierarchy order. Not a
// billboard or a UI element: those are world quads and canvases.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

class MeshRenderer final : public Component {
    MUSTER_COMPONENT(MeshRenderer)

  public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer&) = default;

    render::PrimitiveShape shape() const { return shapeValue; }
    // Draws the shared primitive; forgets a mesh set with SetMesh.
    void SetShape(render::PrimitiveShape shape);
    // The finest cut the shared primitive is drawn at: small parts look the same on far fewer triangles.
    // A round shape is drawn coarser still wherever it is small enough on screen (ChooseDetail).
    render::PrimitiveDetail detail() const { return detailValue; }
    void SetDetail(render::PrimitiveDetail detail) { detailValue = drawnDetailValue = detail; }
    // The cut chosen for the latest frame; the finest allowed until a frame has chosen one.
    render::PrimitiveDetail drawnDetail() const { return drawnDetailValue; }
    // A mesh of the caller's making instead of the shape (clones share it); null goes back to the shape.
    void SetMesh(std::shared_ptr<const render::Mesh> mesh) { ownMesh = std::move(mesh); }
    // What Submit draws: the own mesh, or the shared primitive at the drawn cut.
    const render::Mesh& mesh() const;

    // The renderer's own material: game code changes it freely (a hit flash sets "_hit").
    render::Material& material() { return materialValue; }
    const render::Material& material() const { return materialValue; }
    void SetFloat(std::string_view name, float value) { materialValue.SetFloat(name, value); }
    float GetFloat(std::string_view name, float fallback = 0.0f) const {
        return materialValue.GetFloat(name, fallback);
    }
    void SetColor(const glm::vec4& color) { materialValue.color = color; }

    // The picture at a sprite path (built-in resources first, then the content package) as the
    // material's texture; resolved when the object wakes up, or at once when it is awake already.
    // A missing picture is logged and the mesh is drawn untextured. An empty path removes the texture.
    void SetTexturePath(std::string path);
    const std::string& texturePath() const { return texturePathValue; }
    void SetTexture(std::shared_ptr<const render::Texture> texture);

    // Radius of the soft round shadow under the object's origin, in world units; 0: no shadow.
    float shadowRadius() const { return shadowRadiusValue; }
    void SetShadowRadius(float radius) { shadowRadiusValue = radius > 0.0f ? radius : 0.0f; }
    bool visible() const { return visibleValue; }
    void SetVisible(bool visible) { visibleValue = visible; }

    // One DrawMesh with the object's local-to-world matrix (inside a frame).
    void Submit(render::Renderer& renderer) const;
    // The six clip planes of a view (GL clip space), each with its normal's length, worked out once per
    // frame (Gribb and Hartmann: each plane is the fourth row of the matrix plus or minus one of the others).
    struct ViewPlanes {
        std::array<glm::vec4, 6> planes{};
        std::array<float, 6> normalLengths{};
        static ViewPlanes For(const glm::mat4& viewProjection);
    };
    // False when the mesh and its shadow lie wholly outside the view: such a draw would only cost vertex
    // work for no pixel.
    bool InView(const ViewPlanes& view) const;
    bool InView(const glm::mat4& viewProjection) const { return InView(ViewPlanes::For(viewProjection)); }

    // What choosing a cut needs from a frame's camera, worked out once per frame.
    struct DetailView {
        glm::vec4 depthRow{0.0f, 0.0f, 0.0f, 1.0f};  // clip w of a world point p: dot(depthRow, (p, 1))
        float pixelsPerUnit = 0.0f;                  // screen pixels per world unit at clip w 1
        static DetailView For(const glm::mat4& viewProjection, const glm::vec2& screenSize);
    };
    // Picks the coarsest cut of a round shape, no finer than detail(), whose sag (its share of the part's
    // largest radius, in pixels at the part's distance) stays under half a pixel. Going coarser needs a
    // tenth more room than staying, so a part on the edge does not flip cut each frame as the camera
    // drifts. Own meshes and flat shapes keep their one cut.
    void ChooseDetail(const DetailView& view);

  protected:
    void Awake() override;

  private:
    void ResolveTexture();

    render::PrimitiveShape shapeValue = render::PrimitiveShape::Box;
    render::PrimitiveDetail detailValue = render::PrimitiveDetail::High;
    render::PrimitiveDetail drawnDetailValue = render::PrimitiveDetail::High;
    std::shared_ptr<const render::Mesh> ownMesh;
    render::Material materialValue;
    std::string texturePathValue;
    std::shared_ptr<const render::Texture> texture;
    float shadowRadiusValue = 0.0f;
    bool visibleValue = true;
    bool awake = false;
};

}  // namespace engine
