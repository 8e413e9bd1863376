// Renderer: the frame API every back end shares. Components submit draws between BeginFrame and
// EndFrame; EndFrame draws, in order: opaque meshes (with outlines), blob shadows, transparent meshes and
// world quads back to front, then the UI in submission order. This front end checks, classifies, sorts
// and caches; a back end (GlRenderer, NullRenderer) only executes. Not thread-safe: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/render/Camera.h"
#include "engine/render/FrameQueue.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"

namespace engine::render {

class Renderer {
  public:
    // A mesh or texture not drawn for this many frames has its GPU copy released; drawn again, it is
    // uploaded again. Keeps the caches bounded without explicit release calls.
    static constexpr std::uint64_t kEvictAfterFrames = 600;

    Renderer() = default;
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Calling a Draw function outside BeginFrame/EndFrame, or nesting frames, throws std::logic_error.
    void BeginFrame(const FrameSettings& settings);
    // The camera and light in effect at EndFrame light and sort the whole frame; both persist across frames.
    void SetCamera(const Camera& camera) { state.camera = camera; }
    void SetLight(const DirectionalLight& light) { state.light = light; }
    const Camera& GetCamera() const { return state.camera; }
    const DirectionalLight& GetLight() const { return state.light; }

    // Pointers inside the arguments (mesh, textures) must stay valid until EndFrame returns.
    // An unusable mesh is logged once per version and not drawn; an unusable texture is logged once per
    // version and the draw goes ahead untextured. Transparent materials (alpha < 1) ignore the outline.
    void DrawMesh(const Mesh& mesh, const glm::mat4& model, const Material& material,
                  const MeshDrawOptions& options = {});
    void DrawWorldQuad(const WorldQuad& quad);
    // Triangles in pixels over everything else, in call order. Indices refer to this call's vertices;
    // an index out of range rejects the whole call (logged). No texture: vertex colours only.
    void DrawUI(std::span<const UIVertex> vertices, std::span<const std::uint32_t> indices,
                const Texture* texture = nullptr, std::optional<ScissorRect> scissor = std::nullopt);
    void EndFrame();

    bool InFrame() const { return inFrame; }
    // Counts of the last completed frame (during a frame: of the one before).
    const FrameStats& LastFrameStats() const { return lastStats; }
    std::uint64_t FrameCount() const { return frameIndex; }

    // The pixels of the frame EndFrame just drew (call before the window swaps), rows top first.
    // False when this back end has no pixels or nothing was drawn yet.
    virtual bool ReadFrame(Image& out) = 0;
    // ReadFrame, written to a PNG file; false (logged) on failure.
    bool SaveScreenshot(const std::string& path);
    // "gl" or "null".
    virtual std::string_view Name() const = 0;

  protected:
    // Called from EndFrame with the frame in pass order; not called for a frame of zero size.
    virtual void Execute(const FrameQueue& frame) = 0;
    // Cache hooks: called when a mesh or texture is first drawn or changed, and when it is evicted.
    virtual void UploadMesh(const Mesh& /*mesh*/) {}
    virtual void ReleaseMesh(std::uint64_t /*id*/) {}
    virtual void UploadTexture(const Texture& /*texture*/) {}
    virtual void ReleaseTexture(std::uint64_t /*id*/) {}

  private:
    struct CacheEntry {
        std::uint32_t version = 0;
        std::uint64_t lastUsedFrame = 0;
        bool usable = false;
    };

    void RequireFrame(const char* function) const;
    bool CheckMesh(const Mesh& mesh);
    const Texture* CheckTexture(const Texture* texture);
    void EvictUnused();

    FrameQueue state;
    FrameStats stats;
    FrameStats lastStats;
    std::unordered_map<std::uint64_t, CacheEntry> meshCache;
    std::unordered_map<std::uint64_t, CacheEntry> textureCache;
    std::uint64_t frameIndex = 0;
    std::uint32_t submissionOrder = 0;
    bool inFrame = false;
};

}  // namespace engine::render
