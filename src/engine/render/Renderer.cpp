/*
 * Records a frame's draws into queues, then sorts, batches and counts them before handing
 * everything to Execute. BeginFrame resets the queues and counts, the draw calls check their input
 * and append commands, and EndFrame turns the result into batches; a call out of that order
 * throws. Commands hold plain pointers to meshes and textures, so both must stay alive and in
 * place until EndFrame returns. Two caches keyed by id decide when a mesh or texture is uploaded,
 * refused or released.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Log.h"

namespace engine::render {
namespace {

// Distance along the view direction, not straight-line distance: with the camera at the origin
// looking along +Z, the point (3, 0, 4) has depth 4, not 5. Points behind the camera come out
// negative.
float DepthAlong(const Camera& camera, const glm::vec3& point) {
    return glm::dot(point - camera.position, camera.Forward());
}

// Untextured commands get key 0, so the opaque sort can compare them without following a null
// pointer.
std::uint64_t TextureKey(const Texture* texture) {
    return texture != nullptr ? texture->Id() : 0;
}

// Outlines are left out because only opaque commands carry them; BatchOpaque compares that flag
// itself. Textures have already been through CheckTexture, so an unusable one is null here and
// batches with untextured draws.
bool SameMeshBatch(const MeshCommand& a, const MeshCommand& b) {
    return a.mesh->Id() == b.mesh->Id() && a.texture == b.texture && a.mirrored == b.mirrored;
}

// Opaque meshes in groups of one mesh, texture, winding and outline, for instanced draws. Depth testing
// makes their order free, but for exact ties: within a group, submission order is kept.
void BatchOpaque(FrameQueue& frame) {
    const std::vector<MeshCommand>& opaque = frame.opaque;
    // Sorts indices rather than the commands themselves. A batch's `first` therefore points into
    // opaqueOrder, not into opaque: meshes A, B, A (A having the lower id) give the order 0, 2, 1
    // and the batches {0, 2} and {2, 1}.
    frame.opaqueOrder.resize(opaque.size());
    for (std::uint32_t i = 0; i < opaque.size(); ++i) frame.opaqueOrder[i] = i;
    std::sort(frame.opaqueOrder.begin(), frame.opaqueOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
        const MeshCommand& x = opaque[a];
        const MeshCommand& y = opaque[b];
        if (x.mesh->Id() != y.mesh->Id()) return x.mesh->Id() < y.mesh->Id();
        if (x.texture != y.texture) return TextureKey(x.texture) < TextureKey(y.texture);
        if (x.mirrored != y.mirrored) return y.mirrored;
        // Only whether there is an outline splits a group, not its width, so one batch can hold
        // outlines of different widths.
        bool xOutlined = x.outlineWidth > 0.0f, yOutlined = y.outlineWidth > 0.0f;
        if (xOutlined != yOutlined) return yOutlined;
        // std::sort is not stable, so the index breaks ties; this is what keeps submission order
        // within a group.
        return a < b;
    });
    for (std::uint32_t i = 0; i < frame.opaqueOrder.size(); ++i) {
        const MeshCommand& command = opaque[frame.opaqueOrder[i]];
        bool outlined = command.outlineWidth > 0.0f;
        if (!frame.opaqueBatches.empty()) {
            MeshBatch& last = frame.opaqueBatches.back();
            const MeshCommand& head = opaque[frame.opaqueOrder[last.first]];
            if (last.outlined == outlined && SameMeshBatch(head, command)) {
                ++last.count;
                continue;
            }
        }
        frame.opaqueBatches.push_back({i, 1, outlined});
    }
}

// Neighbours of the sorted transparent pass that one instanced draw takes without changing the order.
void BatchTransparent(FrameQueue& frame) {
    // Runs after the depth sort and only joins direct neighbours: mesh A, mesh A, a quad, mesh A
    // gives three batches, since joining the last mesh to the first two would draw it before the
    // quad.
    for (std::uint32_t i = 0; i < frame.transparent.size(); ++i) {
        const TransparentItem& item = frame.transparent[i];
        if (!frame.transparentBatches.empty()) {
            TransparentBatch& last = frame.transparentBatches.back();
            const TransparentItem& head = frame.transparent[last.first];
            bool same = false;
            // An item's index points into transparentMeshes or quads depending on its kind, so the
            // kinds must match before either list is read.
            if (head.kind == item.kind && item.kind == TransparentItem::Kind::Mesh) {
                same =
                    SameMeshBatch(frame.transparentMeshes[head.index], frame.transparentMeshes[item.index]);
            } else if (head.kind == item.kind) {
                const QuadCommand& a = frame.quads[head.index];
                const QuadCommand& b = frame.quads[item.index];
                same = a.texture == b.texture && a.depthTest == b.depthTest;
            }
            if (same) {
                ++last.count;
                continue;
            }
        }
        frame.transparentBatches.push_back({item.kind, i, 1});
    }
}

}  // namespace

void Renderer::BeginFrame(const FrameSettings& settings) {
    if (inFrame) throw std::logic_error("Renderer::BeginFrame called twice: call EndFrame first");
    inFrame = true;
    ++frameIndex;
    submissionOrder = 0;
    stats = FrameStats{};
    state.Clear();
    state.settings = settings;
}

void Renderer::RequireFrame(const char* function) const {
    if (!inFrame) {
        throw std::logic_error(std::string("Renderer::") + function +
                               " called outside a frame: call BeginFrame first");
    }
}

// Called for each mesh draw, but the mesh is examined and uploaded only when its id is new or its
// version has changed. A bad mesh is remembered too, so its error is logged once per version and
// not on every draw.
bool Renderer::CheckMesh(const Mesh& mesh) {
    CacheEntry& entry = meshCache[mesh.Id()];
    // A lastUsedFrame of 0 marks an entry that the lookup above has just created.
    bool known = entry.lastUsedFrame != 0 && entry.version == mesh.Version();
    entry.lastUsedFrame = frameIndex;
    if (known) return entry.usable;
    entry.version = mesh.Version();
    std::string problem = mesh.Problem();
    entry.usable = problem.empty();
    if (!entry.usable) {
        Log::Error("render: mesh " + std::to_string(mesh.Id()) + " not drawn: " + problem);
        // An earlier, valid version may still be on the GPU. The id may also never have been
        // uploaded, so ReleaseMesh has to cope with one it holds nothing for.
        ReleaseMesh(mesh.Id());
        return false;
    }
    UploadMesh(mesh);
    ++stats.meshUploads;
    return true;
}

// Works like CheckMesh, but a bad texture does not reject the draw: null comes back and the caller
// draws untextured.
const Texture* Renderer::CheckTexture(const Texture* texture) {
    if (texture == nullptr) return nullptr;
    CacheEntry& entry = textureCache[texture->Id()];
    bool known = entry.lastUsedFrame != 0 && entry.version == texture->Version();
    entry.lastUsedFrame = frameIndex;
    if (known) return entry.usable ? texture : nullptr;
    entry.version = texture->Version();
    entry.usable = texture->PixelsValid();
    if (!entry.usable) {
        const Image& image = texture->image;
        Log::Error("render: texture " + std::to_string(texture->Id()) +
                   " drawn untextured: " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " image with " + std::to_string(image.rgba.size()) + " bytes");
        ReleaseTexture(texture->Id());
        return nullptr;
    }
    UploadTexture(*texture);
    ++stats.textureUploads;
    return texture;
}

void Renderer::DrawMesh(const Mesh& mesh, const glm::mat4& model, const Material& material,
                        const MeshDrawOptions& options) {
    RequireFrame("DrawMesh");
    if (!CheckMesh(mesh)) {
        ++stats.rejected;
        return;
    }
    MeshCommand command;
    command.mesh = &mesh;
    command.texture = CheckTexture(material.texture);
    command.model = model;
    command.color = glm::clamp(material.color, glm::vec4(0.0f), glm::vec4(1.0f));
    command.hit = glm::clamp(material.GetFloat("_hit"), 0.0f, 1.0f);
    // A negative determinant means the matrix mirrors the mesh, e.g. a scale of (-1, 1, 1), which
    // turns its triangles' winding round.
    command.mirrored = glm::determinant(glm::mat3(model)) < 0.0f;
    bool outline = material.GetFloat("_UseOutLine") > 0.5f;
    glm::vec3 origin(model[3]);
    if (material.IsTransparent()) {
        auto index = static_cast<std::uint32_t>(state.transparentMeshes.size());
        state.transparentMeshes.push_back(command);
        // The depth of 0 is a placeholder that EndFrame fills in before sorting.
        state.transparent.push_back({TransparentItem::Kind::Mesh, index, origin, 0.0f, submissionOrder++});
        ++stats.transparent;
    } else {
        // Read only for opaque materials: a transparent one that asks for an outline gets none.
        if (outline) {
            command.outlineWidth = std::max(0.0f, material.GetFloat("_OutlineWidth", 3.0f));
            if (command.outlineWidth > 0.0f) ++stats.outlines;
        }
        state.opaque.push_back(command);
        ++stats.opaque;
    }
    // Applies to opaque and transparent meshes alike. The shadow keeps the origin's x and z and
    // takes the plane's height: an origin of (2, 5, 3) over a plane at 0 puts it at (2, 0, 3).
    if (options.blobShadowRadius > 0.0f) {
        state.shadows.push_back(
            {glm::vec3(origin.x, state.settings.shadowPlaneY, origin.z), options.blobShadowRadius});
        ++stats.shadows;
    }
}

void Renderer::DrawWorldQuad(const WorldQuad& quad) {
    RequireFrame("DrawWorldQuad");
    QuadCommand command;
    command.texture = CheckTexture(quad.texture);
    command.model = quad.model;
    command.color = glm::clamp(quad.color, glm::vec4(0.0f), glm::vec4(1.0f));
    command.uvRect = quad.uvRect;
    command.depthTest = quad.depthTest;
    auto index = static_cast<std::uint32_t>(state.quads.size());
    state.quads.push_back(command);
    // The matrix's translation is the quad's centre, because the unit quad is centred on its
    // origin.
    glm::vec3 sortPoint = quad.sortPoint.value_or(glm::vec3(quad.model[3]));
    state.transparent.push_back({TransparentItem::Kind::Quad, index, sortPoint, 0.0f, submissionOrder++});
    ++stats.transparent;
    ++stats.worldQuads;
}

void Renderer::DrawUI(std::span<const UIVertex> vertices, std::span<const std::uint32_t> indices,
                      const Texture* texture, std::optional<ScissorRect> scissor) {
    RequireFrame("DrawUI");
    if (indices.empty()) return;  // nothing to draw, e.g. an empty label
    if (indices.size() % 3 != 0) {
        Log::Error("render: UI draw rejected: " + std::to_string(indices.size()) +
                   " indices is not a multiple of 3");
        ++stats.rejected;
        return;
    }
    // All indices are checked before anything is appended, so a rejected draw leaves the queue
    // untouched.
    for (std::uint32_t index : indices) {
        if (index >= vertices.size()) {
            Log::Error("render: UI draw rejected: index " + std::to_string(index) + " is out of range (" +
                       std::to_string(vertices.size()) + " vertices)");
            ++stats.rejected;
            return;
        }
    }
    if (scissor && (scissor->width <= 0 || scissor->height <= 0)) {
        ++stats.ui;  // clipped away entirely: accepted, nothing to draw
        return;
    }
    const Texture* usable = CheckTexture(texture);
    auto base = static_cast<std::uint32_t>(state.uiVertices.size());
    auto firstIndex = static_cast<std::uint32_t>(state.uiIndices.size());
    state.uiVertices.insert(state.uiVertices.end(), vertices.begin(), vertices.end());
    // Each draw counts its indices from its own first vertex; with 4 vertices already queued,
    // index 2 becomes 6.
    for (std::uint32_t index : indices) state.uiIndices.push_back(base + index);
    ++stats.ui;

    bool scissored = scissor.has_value();
    ScissorRect rect = scissor.value_or(ScissorRect{});
    if (!state.uiBatches.empty()) {
        UIBatch& last = state.uiBatches.back();
        // Only the last batch is a candidate, since joining an earlier one would change what lies
        // on top. Its indices end where the new ones begin, so raising the count is enough: two
        // 6-index quads become one batch of 12.
        if (last.texture == usable && last.scissored == scissored && (!scissored || last.scissor == rect)) {
            last.indexCount += static_cast<std::uint32_t>(indices.size());
            return;
        }
    }
    state.uiBatches.push_back(
        {firstIndex, static_cast<std::uint32_t>(indices.size()), usable, scissored, rect});
}

void Renderer::EndFrame() {
    RequireFrame("EndFrame");
    inFrame = false;
    // Depths must be set before the sort, and the sort must be done before BatchTransparent looks
    // for neighbours.
    for (TransparentItem& item : state.transparent) item.depth = DepthAlong(state.camera, item.sortPoint);
    // Farthest first; equal depths keep submission order (std::sort, unlike stable_sort, never allocates).
    std::sort(state.transparent.begin(), state.transparent.end(),
              [](const TransparentItem& a, const TransparentItem& b) {
                  if (a.depth != b.depth) return a.depth > b.depth;
                  return a.order < b.order;
              });
    stats.uiBatches = static_cast<int>(state.uiBatches.size());
    BatchOpaque(state);
    BatchTransparent(state);
    const bool gradientSky = state.settings.skyTop != state.settings.skyBottom;
    // An outlined batch counts twice, for the mesh and for its outline. A plain sky, 5 opaque
    // batches of which 2 are outlined, some shadows, 3 transparent and 4 UI batches make 0 + 5 + 2
    // + 1 + 3 + 4 = 15.
    stats.drawCalls = (gradientSky ? 1 : 0) + static_cast<int>(state.opaqueBatches.size()) +
                      static_cast<int>(std::count_if(state.opaqueBatches.begin(), state.opaqueBatches.end(),
                                                     [](const MeshBatch& b) { return b.outlined; })) +
                      (state.shadows.empty() ? 0 : 1) + static_cast<int>(state.transparentBatches.size()) +
                      stats.uiBatches;
    // With no drawable area the batches and counts are still complete; only the drawing is
    // skipped.
    if (state.settings.width > 0 && state.settings.height > 0) Execute(state);
    lastStats = stats;
    if (frameIndex % 64 == 0) EvictUnused();
}

bool Renderer::SaveScreenshot(const std::string& path) {
    Image image;
    // Without a frame to read, nothing is written; otherwise the result is whatever WritePng
    // reports.
    if (!ReadFrame(image)) {
        Log::Error("screenshot: the " + std::string(Name()) + " renderer has no frame to save to " + path);
        return false;
    }
    return image.WritePng(path);
}

void Renderer::EvictUnused() {
    auto sweep = [this](std::unordered_map<std::uint64_t, CacheEntry>& cache, bool meshes) {
        for (auto it = cache.begin(); it != cache.end();) {
            // Anything drawn this frame has an age of 0. As the sweep runs on every 64th frame, an
            // entry can outlast the limit by up to that long.
            if (frameIndex - it->second.lastUsedFrame > kEvictAfterFrames) {
                if (meshes) {
                    ReleaseMesh(it->first);
                } else {
                    ReleaseTexture(it->first);
                }
                // The release comes first because it reads the key from the entry; erase then
                // returns the next valid iterator.
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    sweep(meshCache, true);
    sweep(textureCache, false);
}

}  // namespace engine::render
