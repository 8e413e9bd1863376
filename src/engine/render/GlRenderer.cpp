// The OpenGL back end. Sections: GPU caches (meshes, textures), program setup, the passes of
// Execute (sky, opaque + outlines, shadows, transparent, UI), frame read-back.
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/GlShaders.h"

namespace engine::render {
namespace {

// Goes into the frame block as it stands, without the ToLinear step that the light colours get.
constexpr glm::vec4 kOutlineColor{0.09f, 0.07f, 0.07f, 1.0f};

// Interleaved vertex of uploaded meshes.
struct GpuVertex {
    // The members feed locations 0 to 3 in this order. They are packed floats, 44 bytes in all,
    // with uv at byte 24 and smoothNormal at byte 32.
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec3 smoothNormal;  // averaged over vertices at the same position, for the outline hull
};

// The GL names of one uploaded mesh. A vao of 0 means nothing has been generated yet, which is how
// UploadMesh tells a first upload from a repeated one. Copying the struct copies names only, so
// exactly one holder may delete them.
struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei indexCount = 0;
};

struct GpuTexture {
    GLuint name = 0;
};

// Approximates sRGB decoding with a 2.2 power, so 0.5 becomes about 0.218. Negative components are
// raised to 0 first, because pow is undefined for a negative base.
glm::vec3 ToLinear(const glm::vec3& c) {
    return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(2.2f));
}

// Area-weighted vertex normals, for meshes that come without any.
std::vector<glm::vec3> ComputeNormals(const Mesh& mesh) {
    // Starting from zero matters, since each triangle adds its share to its three corners. The
    // indices must lie below positions.size(); they are used here without a check.
    std::vector<glm::vec3> normals(mesh.positions.size(), glm::vec3(0.0f));
    // Writing the bound as i + 2 skips an incomplete last triangle (7 indices give two triangles)
    // and avoids the unsigned wrap that size() - 2 would give on an empty list.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        // Left unnormalised on purpose: the length of the cross product is twice the triangle's
        // area, which gives the weighting. A right triangle with legs of 2 adds a vector of length
        // 4, one with legs of 1 a vector of length 1.
        glm::vec3 face =
            glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    // A vertex that no triangle uses, or whose faces cancel out, has a zero sum; normalising that
    // would give NaN, so it points up instead.
    for (glm::vec3& n : normals) n = glm::dot(n, n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    return normals;
}

// A position rounded to a grid of 0.0001 units, so that vertices split for their normals or uvs
// can still be found as one point despite tiny float differences.
struct PositionKey {
    std::int64_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
    // The products wrap as unsigned numbers, which is harmless: equal keys still give equal
    // hashes, and colliding keys are told apart by operator==.
    std::size_t operator()(const PositionKey& k) const {
        std::size_t h = static_cast<std::size_t>(k.x) * 73856093u;
        h ^= static_cast<std::size_t>(k.y) * 19349663u;
        h ^= static_cast<std::size_t>(k.z) * 83492791u;
        return h;
    }
};

// Works in two passes: the first sums the normals of all vertices that share a position, the
// second writes each vertex with its own normal and the normalised sum. Normals and uvs may each
// be empty; otherwise they need one entry per position.
std::vector<GpuVertex> BuildVertices(const Mesh& mesh) {
    std::vector<glm::vec3> computed;
    const std::vector<glm::vec3>* normals = &mesh.normals;
    if (mesh.normals.empty()) {
        computed = ComputeNormals(mesh);
        normals = &computed;
    }
    // Coordinates 0.50001 and 0.50004 both round to 5000 and share a key, while 0.50006 rounds to
    // 5001 and does not.
    auto key = [](const glm::vec3& p) {
        return PositionKey{std::llround(p.x * 1e4f), std::llround(p.y * 1e4f), std::llround(p.z * 1e4f)};
    };
    std::unordered_map<PositionKey, glm::vec3, PositionKeyHash> sums;
    // A new key starts from a zero vector. At the corner of a cube with split faces, the normals
    // (1,0,0), (0,1,0) and (0,0,1) sum to (1,1,1), so all three vertices get the same diagonal
    // direction and the outline hull stays closed there.
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) sums[key(mesh.positions[i])] += (*normals)[i];

    std::vector<GpuVertex> vertices(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        GpuVertex& v = vertices[i];
        v.position = mesh.positions[i];
        v.normal = (*normals)[i];
        v.uv = mesh.uvs.empty() ? glm::vec2(0.0f) : mesh.uvs[i];
        glm::vec3 sum = sums[key(v.position)];
        // Opposite normals at one point, as on a thin two-sided sheet, cancel to nearly zero and
        // leave no direction to normalise; the vertex then keeps its own normal.
        v.smoothNormal = glm::dot(sum, sum) > 1e-12f ? glm::normalize(sum) : v.normal;
    }
    return vertices;
}

// Where the bound texture's red, green, blue and alpha come from when sampled.
void SetSwizzle(const std::array<GLint, 4>& from) {
    // The swizzle is stored in the texture object bound to the active unit, so it has to be set
    // after that texture is bound and lasts until it is set again.
    const GLenum channels[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                                GL_TEXTURE_SWIZZLE_A};
    for (std::size_t i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, channels[i], from[i]);
}

// The pointer is recorded in the bound vertex array together with the buffer bound to
// GL_ARRAY_BUFFER at this moment, so both must be bound before the call.
void SetAttribute(GLuint location, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<const void*>(offset));
}

// The per-frame uniform block, in std140 layout (all members 16-byte aligned).
struct FrameBlock {
    // One mat4 and seven vec4 make 176 bytes without padding. Values with three components are
    // widened to vec4 to keep it so. The order has to match the uniform block in the shaders.
    glm::mat4 viewProjection;
    glm::vec4 toLight;
    glm::vec4 lightColor;
    glm::vec4 ambient;
    glm::vec4 outlineColor;
    glm::vec4 viewport;  // xy: frame size; z: shadow opacity
    glm::vec4 skyTop;
    glm::vec4 skyBottom;
};

// Per-instance attributes of lit meshes and their outlines (locations 4-12). The view-projection is
// applied once per instance here rather than once per vertex in the shader.
struct MeshInstance {
    // Packed floats again: the matrix takes 64 bytes, normalMatrix 36, color starts at byte 100
    // and params at byte 116, for a stride of 124.
    glm::mat4 modelViewProjection;
    glm::mat3 normalMatrix;
    glm::vec4 color;
    glm::vec2 params;  // hit flash, outline width
};

// Per-instance attributes of world quads (locations 4-9).
struct QuadInstance {
    glm::mat4 modelViewProjection;
    glm::vec4 color;
    glm::vec4 uvRect;
};

// Per-instance attribute of blob shadows (location 4): centre and radius.
using ShadowInstance = glm::vec4;

// One per-instance attribute: its location, float count and offset in the instance.
struct InstanceAttribute {
    GLuint location;
    GLint size;
    std::size_t offset;
};

// A matrix attribute takes one location per column, so the tables below step through a matrix in
// these sizes: 16 bytes for a mat4 column, 12 for a mat3 column.
constexpr std::size_t kMat4Column = sizeof(glm::vec4);
constexpr std::size_t kMat3Column = sizeof(glm::vec3);

// Describes how one instance type is read from the stream buffer. EnableInstanceAttributes uses
// the locations once at setup, PointInstanceAttributes uses everything before each draw.
struct InstanceLayout {
    std::size_t stride;
    std::vector<InstanceAttribute> attributes;
};

// Location 9, the second column of normalMatrix, for example, reads three floats at 64 + 12 = byte
// 76 of each instance.
const InstanceLayout kMeshAttributes{sizeof(MeshInstance),
                                     {{4, 4, offsetof(MeshInstance, modelViewProjection) + 0 * kMat4Column},
                                      {5, 4, offsetof(MeshInstance, modelViewProjection) + 1 * kMat4Column},
                                      {6, 4, offsetof(MeshInstance, modelViewProjection) + 2 * kMat4Column},
                                      {7, 4, offsetof(MeshInstance, modelViewProjection) + 3 * kMat4Column},
                                      {8, 3, offsetof(MeshInstance, normalMatrix) + 0 * kMat3Column},
                                      {9, 3, offsetof(MeshInstance, normalMatrix) + 1 * kMat3Column},
                                      {10, 3, offsetof(MeshInstance, normalMatrix) + 2 * kMat3Column},
                                      {11, 4, offsetof(MeshInstance, color)},
                                      {12, 2, offsetof(MeshInstance, params)}}};

// Reuses locations 4 to 9 with other meanings than the mesh table, so a vertex array has to serve
// one layout or the other. Initialise adapts the unit quad's array to this one.
const InstanceLayout kQuadAttributes{sizeof(QuadInstance),
                                     {{4, 4, offsetof(QuadInstance, modelViewProjection) + 0 * kMat4Column},
                                      {5, 4, offsetof(QuadInstance, modelViewProjection) + 1 * kMat4Column},
                                      {6, 4, offsetof(QuadInstance, modelViewProjection) + 2 * kMat4Column},
                                      {7, 4, offsetof(QuadInstance, modelViewProjection) + 3 * kMat4Column},
                                      {8, 4, offsetof(QuadInstance, color)},
                                      {9, 4, offsetof(QuadInstance, uvRect)}}};

const InstanceLayout kShadowAttributes{sizeof(glm::vec4), {{4, 4, 0}}};

// Once per vertex array: the instance attributes are on and advance once per instance.
void EnableInstanceAttributes(const InstanceLayout& layout) {
    for (const InstanceAttribute& attribute : layout.attributes) {
        glEnableVertexAttribArray(attribute.location);
        // With the default divisor of 0 the attribute would advance for each vertex instead of
        // staying fixed over a whole instance.
        glVertexAttribDivisor(attribute.location, 1);
    }
}

// Before each instanced draw: the bound vertex array's instance attributes read from offset in buffer.
void PointInstanceAttributes(const InstanceLayout& layout, GLuint buffer, std::size_t offset) {
    // The draws used here have no base-instance argument, so a batch's start is expressed by
    // moving the pointers. For a batch at byte 176, color is read from 176 + 100 = 276, then every
    // 124 bytes. Each pointer captures the buffer bound here.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (const InstanceAttribute& attribute : layout.attributes) {
        glVertexAttribPointer(attribute.location, attribute.size, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(layout.stride),
                              reinterpret_cast<const void*>(offset + attribute.offset));
    }
}

// A program: the per-frame block on its binding point, the sampler on unit 0. Everything else a draw
// needs comes from the frame block or per-instance attributes, so no uniform changes between draws.
struct Program {
    GLuint id = 0;

    bool Build(const shaders::Source& source, bool gles) {
        id = shaders::CompileProgram(source, gles);
        // A failed build leaves id at 0, which glDeleteProgram ignores, so the destructor needs no
        // special case.
        if (id == 0) return false;
        GLuint block = glGetUniformBlockIndex(id, shaders::kFrameBlock);
        // A program that does not use the frame block reports GL_INVALID_INDEX and is left without
        // a binding.
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(id, block, shaders::kFrameBlockBinding);
        // glUniform1i writes to the program in use, so this has to come before the sampler is set.
        // A program without uTexture reports location -1 and skips that step.
        glUseProgram(id);
        GLint texture = glGetUniformLocation(id, "uTexture");
        if (texture >= 0) glUniform1i(texture, 0);
        return true;
    }
};

// Frames in flight at most: the window waits for the one before the last, so three sets of per-frame
// buffers are never written while the GPU still reads them; each has its own fence all the same.
constexpr int kFrameBuffers = 3;

// One frame's streamed data: the frame block, instances and UI vertices in one buffer, UI indices in
// another. Kept and reused: written with one upload a frame, grown only when a frame needs more.
struct FrameBuffers {
    // Both capacities are in bytes and start at 0, so the first use allocates. uiVao remembers
    // indices as its element buffer, which lets DrawUI fill it just by binding the array. The
    // fence is null while no submitted frame is pending on this set.
    GLuint data = 0;
    GLuint indices = 0;
    GLuint uiVao = 0;
    std::size_t dataCapacity = 0;
    std::size_t indexCapacity = 0;
    GLsync fence = nullptr;
};

// Keeps GPU copies of meshes and textures under their Id() and turns each FrameQueue into GL
// calls. Initialise has to succeed before anything else is called, and every GL-using method, the
// destructor included, needs the same context current.
class GlRenderer final : public Renderer {
  public:
    GlRenderer() = default;
    ~GlRenderer() override;

    bool Initialise();

    bool ReadFrame(Image& out) override;
    std::string_view Name() const override { return "gl"; }

  protected:
    void Execute(const FrameQueue& frame) override;
    void UploadMesh(const Mesh& mesh) override;
    void ReleaseMesh(std::uint64_t id) override;
    void UploadTexture(const Texture& texture) override;
    void ReleaseTexture(std::uint64_t id) override;

  private:
    // These run in a fixed order inside Execute: FillFrameData builds staging and the offsets,
    // UploadFrameData copies staging to the GPU and sets streamBuffer, and only then can the Draw
    // methods point attributes at that data.
    void FillFrameData(const FrameQueue& frame, const glm::mat4& viewProjection);
    void UploadFrameData(FrameBuffers& buffers);
    void DrawSky(const FrameSettings& settings);
    void DrawOpaque(const FrameQueue& frame);
    void DrawShadows(const FrameQueue& frame);
    void DrawTransparent(const FrameQueue& frame);
    void DrawUI(const FrameQueue& frame, FrameBuffers& buffers);
    // Draws count instances that start at byte offset in streamBuffer. The head is the batch's
    // first command and stands for all of them in mesh and winding. Program, culling and depth
    // state are left to the caller.
    void DrawMeshBatch(const MeshCommand& head, std::size_t offset, std::uint32_t count);
    // The lit program for a batch (untextured meshes skip the sample), its texture bound; returns the
    // program, for callers that track the current one.
    GLuint UseLitFor(const MeshCommand& head, GLuint current);
    void BindTexture(const Texture* texture);
    static void SetWinding(bool mirrored);
    // Appends items to staging and returns the byte offset where they start.
    template <typename T>
    std::size_t Stage(const T* items, std::size_t count);
    void CheckErrors();

    bool gles = false;
    Program lit, litUntextured, outline, shadow, quad, sky, ui;
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    // Owned apart from the meshes map, so no ReleaseMesh call can delete it.
    GpuMesh unitQuad;
    GLuint shadowVao = 0;
    // Has no attributes. A core profile refuses to draw without a vertex array bound, even when
    // the vertex shader reads no input.
    GLuint emptyVao = 0;
    GLuint whiteTexture = 0;
    FrameBuffers frameBuffers[kFrameBuffers];
    int currentBuffers = 0;
    GLuint streamBuffer = 0;  // the data buffer of the frame being drawn
    // This frame's data as it will be uploaded, and where each part starts in it.
    std::vector<std::byte> staging;
    // Byte offsets into staging, and so equally into streamBuffer. They are valid only for the
    // frame being drawn, since FillFrameData sets them anew.
    std::size_t opaqueOffset = 0, shadowOffset = 0, uiVertexOffset = 0;
    std::vector<std::size_t> transparentOffsets;  // per transparent batch
    // Scratch lists, kept as members to reuse their storage. meshInstances serves the opaque pass
    // first and then each transparent mesh batch in turn, which works because Stage copies its
    // content out before the next clear.
    std::vector<MeshInstance> meshInstances;
    std::vector<QuadInstance> quadInstances;
    std::vector<ShadowInstance> shadowInstances;
    int frameWidth = 0, frameHeight = 0;
    bool hasFrame = false;
    std::vector<std::uint8_t> readBuffer;
    GLenum lastReportedError = GL_NO_ERROR;
};

// ---- setup -------------------------------------------------------------------------------------

bool GlRenderer::Initialise() {
    // epoxy reports ten times the major version plus the minor, so 33 means 3.3. It asks the
    // current context, which therefore has to exist before Initialise is called.
    gles = !epoxy_is_desktop_gl();
    int version = epoxy_gl_version();
    if ((gles && version < 30) || (!gles && version < 33)) {
        Log::Error("render: OpenGL " + std::string(gles ? "ES " : "") + std::to_string(version / 10) + "." +
                   std::to_string(version % 10) + " is too old (need 3.3 core or ES 3.0)");
        return false;
    }
    // The chain stops at the first program that fails; the ones after it keep id 0.
    bool built = lit.Build(shaders::kLit, gles) && litUntextured.Build(shaders::kLitUntextured, gles) &&
                 outline.Build(shaders::kOutline, gles) && shadow.Build(shaders::kShadow, gles) &&
                 quad.Build(shaders::kQuad, gles) && sky.Build(shaders::kSky, gles) &&
                 ui.Build(shaders::kUI, gles);
    if (!built) return false;

    glGenVertexArrays(1, &emptyVao);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // Not just a choice of look: the default minifying filter expects mipmaps, and a texture
    // without them counts as incomplete and samples as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The unit quad of world quads and shadows, with the same layout as meshes.
    Mesh quadMesh;
    quadMesh.positions = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    quadMesh.normals.assign(4, glm::vec3(0.0f, 0.0f, -1.0f));
    quadMesh.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // Seen from the side the normals face (-Z), corners 0, 2, 1 run bottom-left, top-right,
    // bottom-right, which is clockwise and so matches the front-face rule in SetWinding.
    quadMesh.indices = {0, 2, 1, 0, 3, 2};
    UploadMesh(quadMesh);
    // Takes over the GL names that UploadMesh stored. Erasing the entry deletes no GL object; it
    // only leaves unitQuad as their single owner.
    unitQuad = meshes[quadMesh.Id()];
    meshes.erase(quadMesh.Id());

    // Blob shadows: the unit quad again, with its own per-instance layout.
    glGenVertexArrays(1, &shadowVao);
    glBindVertexArray(shadowVao);
    // The new vertex array shares the quad's vertex and index buffers but reads only positions. It
    // has to be bound first, because the element buffer binding is part of its state.
    glBindBuffer(GL_ARRAY_BUFFER, unitQuad.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, unitQuad.ebo);
    SetAttribute(0, 3, offsetof(GpuVertex, position));
    glBindVertexArray(unitQuad.vao);
    // UploadMesh switched on locations 4 to 12 for the mesh layout, but quads supply only 4 to 9.
    // The other three would stay enabled with no pointer ever set for them, and a draw fetches
    // from every enabled array.
    for (GLuint location = 10; location <= 12; ++location) glDisableVertexAttribArray(location);
    EnableInstanceAttributes(kQuadAttributes);
    glBindVertexArray(shadowVao);
    EnableInstanceAttributes(kShadowAttributes);

    for (FrameBuffers& buffers : frameBuffers) {
        glGenBuffers(1, &buffers.data);
        glGenBuffers(1, &buffers.indices);
        glGenVertexArrays(1, &buffers.uiVao);
        glBindVertexArray(buffers.uiVao);
        // Attaches the index buffer to uiVao for good. The vertex pointers wait until DrawUI,
        // because the UI vertices start at a different offset from frame to frame.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices);
        for (GLuint location = 0; location < 3; ++location) glEnableVertexAttribArray(location);
    }
    // With the last uiVao still bound, a later element buffer binding would replace its index
    // buffer.
    glBindVertexArray(0);

    CheckErrors();
    Log::Info(std::string("render: OpenGL back end on ") +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return true;
}

// Also runs after an Initialise that stopped halfway: names never generated are still 0, and the
// glDelete calls ignore 0.
GlRenderer::~GlRenderer() {
    for (auto& [id, mesh] : meshes) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ebo);
    }
    for (auto& [id, texture] : textures) glDeleteTextures(1, &texture.name);
    glDeleteVertexArrays(1, &unitQuad.vao);
    glDeleteBuffers(1, &unitQuad.vbo);
    glDeleteBuffers(1, &unitQuad.ebo);
    glDeleteVertexArrays(1, &shadowVao);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteTextures(1, &whiteTexture);
    for (FrameBuffers& buffers : frameBuffers) {
        if (buffers.fence != nullptr) glDeleteSync(buffers.fence);
        glDeleteVertexArrays(1, &buffers.uiVao);
        glDeleteBuffers(1, &buffers.data);
        glDeleteBuffers(1, &buffers.indices);
    }
    for (Program* program : {&lit, &litUntextured, &outline, &shadow, &quad, &sky, &ui})
        glDeleteProgram(program->id);
}

void GlRenderer::CheckErrors() {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    // GL may hold several error flags and glGetError clears one per call, so the rest are drained
    // here. Otherwise they would surface in a later check and be blamed on the wrong frame.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (error == lastReportedError) return;  // once per kind, not once per frame
    lastReportedError = error;
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", error);
    Log::Error(std::string("render: OpenGL error ") + text);
}

// ---- caches ------------------------------------------------------------------------------------

void GlRenderer::UploadMesh(const Mesh& mesh) {
    // An unknown id gets a zeroed entry here, and the names are generated next. Uploading a known
    // mesh again keeps its names and replaces the buffer contents, which may then differ in size.
    GpuMesh& gpu = meshes[mesh.Id()];
    if (gpu.vao == 0) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ebo);
    }
    std::vector<GpuVertex> vertices = BuildVertices(mesh);
    // Bound before the element buffer, since that binding is stored in whichever vertex array is
    // current.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    SetAttribute(0, 3, offsetof(GpuVertex, position));
    SetAttribute(1, 3, offsetof(GpuVertex, normal));
    SetAttribute(2, 2, offsetof(GpuVertex, uv));
    SetAttribute(3, 3, offsetof(GpuVertex, smoothNormal));
    // Only switches the instance attributes on. Their pointers are set by DrawMeshBatch, because
    // the stream buffer and the offset change from draw to draw.
    EnableInstanceAttributes(kMeshAttributes);
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
}

void GlRenderer::ReleaseMesh(std::uint64_t id) {
    auto it = meshes.find(id);
    // Releasing an id that was never uploaded, or was already released, does nothing.
    if (it == meshes.end()) return;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ebo);
    meshes.erase(it);
}

void GlRenderer::UploadTexture(const Texture& texture) {
    GpuTexture& gpu = textures[texture.Id()];
    if (gpu.name == 0) glGenTextures(1, &gpu.name);
    glBindTexture(GL_TEXTURE_2D, gpu.name);
    // The default of 4 expects rows padded to four bytes. A tightly packed Alpha8 image 5 pixels
    // wide has 5-byte rows, and GL would step 8 bytes and shear the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (texture.format == TextureFormat::Alpha8) {
        // One channel, read back as white with that alpha, so the shaders need no second kind.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, texture.image.width, texture.image.height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, texture.image.rgba.data());
        SetSwizzle({GL_ONE, GL_ONE, GL_ONE, GL_RED});
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.image.width, texture.image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture.image.rgba.data());
        SetSwizzle({GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA});  // the texture name may have held Alpha8
    }
    GLint filter = texture.smooth ? GL_LINEAR : GL_NEAREST;
    GLint wrap = texture.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // No mipmaps are uploaded, so the minifying filter has to be one of the two plain ones.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void GlRenderer::ReleaseTexture(std::uint64_t id) {
    auto it = textures.find(id);
    if (it == textures.end()) return;
    glDeleteTextures(1, &it->second.name);
    textures.erase(it);
}

void GlRenderer::BindTexture(const Texture* texture) {
    // White is the neutral factor in a multiplication, so a draw with no texture, or with one that
    // was never uploaded, still has something valid to sample. Binds on the active unit, which
    // Execute sets to 0.
    GLuint name = whiteTexture;
    if (texture != nullptr) {
        auto it = textures.find(texture->Id());
        if (it != textures.end()) name = it->second.name;
    }
    glBindTexture(GL_TEXTURE_2D, name);
}

// ---- the passes --------------------------------------------------------------------------------

void GlRenderer::SetWinding(bool mirrored) {
    // Front faces appear clockwise; a mirroring model matrix turns them over.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
}

template <typename T>
std::size_t GlRenderer::Stage(const T* items, std::size_t count) {
    // Attribute offsets stay 16-byte aligned, whatever came before.
    std::size_t offset = (staging.size() + 15) & ~std::size_t{15};
    // Growing may move the storage, so callers keep offsets and not pointers. One mesh instance
    // staged at 176 ends at 300; the next part then starts at (300 + 15) rounded down to a
    // multiple of 16, which is 304.
    staging.resize(offset + count * sizeof(T));
    if (count > 0) std::memcpy(staging.data() + offset, items, count * sizeof(T));
    return offset;
}

// The whole frame's per-draw data, laid out as it will be uploaded: the frame block at the start, then
// the instances of each pass in the order the passes draw them, then the UI vertices.
void GlRenderer::FillFrameData(const FrameQueue& frame, const glm::mat4& viewProjection) {
    staging.clear();
    FrameBlock block;
    block.viewProjection = viewProjection;
    const DirectionalLight& light = frame.light;
    // The light's direction is the way it travels, so the vector towards the light is its
    // opposite. A zero direction cannot be normalised and counts as light from straight above.
    glm::vec3 toLight = glm::dot(light.direction, light.direction) > 1e-12f ? -glm::normalize(light.direction)
                                                                            : glm::vec3(0.0f, 1.0f, 0.0f);
    block.toLight = glm::vec4(toLight, 0.0f);
    block.lightColor = glm::vec4(ToLinear(light.color) * std::max(light.intensity, 0.0f), 0.0f);
    block.ambient = glm::vec4(ToLinear(light.ambient), 0.0f);
    block.outlineColor = kOutlineColor;
    block.viewport = glm::vec4(static_cast<float>(frameWidth), static_cast<float>(frameHeight),
                               glm::clamp(frame.settings.shadowOpacity, 0.0f, 1.0f), 0.0f);
    const glm::vec4& top = frame.settings.skyTop;
    const glm::vec4& bottom = frame.settings.skyBottom;
    block.skyTop = glm::vec4(top.r, top.g, top.b, 1.0f);
    block.skyBottom = glm::vec4(bottom.r, bottom.g, bottom.b, 1.0f);
    // Has to be the first thing staged: UploadFrameData binds the uniform range at byte 0, an
    // offset that meets any alignment a driver demands for uniform buffers.
    Stage(&block, 1);

    auto instance = [&viewProjection](const MeshCommand& command) {
        MeshInstance out;
        out.modelViewProjection = viewProjection * command.model;
        // The inverse transpose keeps normals perpendicular under uneven scaling. A model scaled
        // by (2, 1, 1) gives factors (0.5, 1, 1) for normals. The result is not unit length in
        // general.
        out.normalMatrix = glm::transpose(glm::inverse(glm::mat3(command.model)));
        out.color = command.color;
        out.params = glm::vec2(command.hit, command.outlineWidth);
        return out;
    };
    meshInstances.clear();
    // Writes the instances in opaqueOrder, so instance k belongs to opaque[opaqueOrder[k]] and a
    // batch's first serves both as an index into that order and as an instance number.
    for (std::uint32_t index : frame.opaqueOrder) meshInstances.push_back(instance(frame.opaque[index]));
    opaqueOffset = Stage(meshInstances.data(), meshInstances.size());

    transparentOffsets.clear();
    // Each batch is staged separately, since mesh and quad instances differ in size (124 and 96
    // bytes) and may alternate. Exactly one offset is pushed per batch, so transparentOffsets[b]
    // belongs to transparentBatches[b].
    for (const TransparentBatch& batch : frame.transparentBatches) {
        if (batch.kind == TransparentItem::Kind::Mesh) {
            meshInstances.clear();
            for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i)
                meshInstances.push_back(instance(frame.transparentMeshes[frame.transparent[i].index]));
            transparentOffsets.push_back(Stage(meshInstances.data(), meshInstances.size()));
            continue;
        }
        quadInstances.clear();
        for (std::uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
            const QuadCommand& command = frame.quads[frame.transparent[i].index];
            quadInstances.push_back({viewProjection * command.model, command.color, command.uvRect});
        }
        transparentOffsets.push_back(Stage(quadInstances.data(), quadInstances.size()));
    }

    shadowInstances.clear();
    for (const ShadowCommand& command : frame.shadows)
        shadowInstances.emplace_back(command.center, command.radius);
    shadowOffset = Stage(shadowInstances.data(), shadowInstances.size());
    uiVertexOffset = Stage(frame.uiVertices.data(), frame.uiVertices.size());
}

// One upload of the frame's data into buffers the GPU is done with: no orphaning, no waiting on the
// frame being drawn, and nothing allocated in a steady frame.
void GlRenderer::UploadFrameData(FrameBuffers& buffers) {
    if (buffers.fence != nullptr) {
        // The limit is in nanoseconds, so one second. The flush flag makes sure the fence has been
        // sent to the GPU; waiting on one still sitting in the command queue might never end.
        glClientWaitSync(buffers.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        glDeleteSync(buffers.fence);
        buffers.fence = nullptr;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffers.data);
    if (staging.size() > buffers.dataCapacity) {
        // Grows by half again to absorb small increases, with a floor of 256 KiB: 100000 bytes
        // needed gives 262144, 300000 gives 450000.
        buffers.dataCapacity = std::max<std::size_t>(staging.size() * 3 / 2, 256 * 1024);
        // Only reserves storage; the content arrives with the glBufferSubData call below, which
        // also covers the frames that need no growth.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffers.dataCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staging.size()), staging.data());
    glBindBufferRange(GL_UNIFORM_BUFFER, shaders::kFrameBlockBinding, buffers.data, 0, sizeof(FrameBlock));
    streamBuffer = buffers.data;
}

void GlRenderer::Execute(const FrameQueue& frame) {
    // Set before FillFrameData, which puts these sizes into the frame block's viewport. ReadFrame
    // uses them later as well.
    frameWidth = frame.settings.width;
    frameHeight = frame.settings.height;
    glm::vec2 screen(static_cast<float>(frameWidth), static_cast<float>(frameHeight));
    glm::mat4 viewProjection = frame.camera.ViewProjection(screen);

    // Takes the sets in turn, 0, 1, 2, 0, so the one used now is the one written longest ago.
    FrameBuffers& buffers = frameBuffers[currentBuffers];
    currentBuffers = (currentBuffers + 1) % kFrameBuffers;
    FillFrameData(frame, viewProjection);
    UploadFrameData(buffers);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frameWidth, frameHeight);
    // glClear obeys the scissor box and the colour and depth write masks, so state left over from
    // elsewhere could make DrawSky clear only part of the frame.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE0);

    // The order carries meaning: the sky clears colour and depth, opaque meshes fill depth,
    // shadows and transparent items test against that depth while blending over what is there, and
    // the UI ignores depth and covers everything.
    DrawSky(frame.settings);
    DrawOpaque(frame);
    DrawShadows(frame);
    DrawTransparent(frame);
    DrawUI(frame, buffers);

    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // Placed after the last draw that reads these buffers. When the same set comes round again,
    // UploadFrameData waits on this fence before overwriting it.
    buffers.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    hasFrame = true;
    CheckErrors();
}

void GlRenderer::DrawSky(const FrameSettings& settings) {
    bool gradient = settings.skyTop != settings.skyBottom;
    glm::vec4 clear = settings.skyBottom;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    // Runs for gradients too, because depth has to be reset in either case. With equal sky colours
    // the clear alone is the whole sky.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!gradient) return;
    // Disabling the test also stops depth writes, so the sky leaves depth at its cleared value and
    // cannot hide anything drawn later.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky.id);
    glBindVertexArray(emptyVao);
    // No attributes are bound, so the vertex shader has to derive its three corners from the
    // vertex number.
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderer::DrawMeshBatch(const MeshCommand& head, std::size_t offset, std::uint32_t count) {
    auto it = meshes.find(head.mesh->Id());
    // A mesh that is not in the cache is skipped without a message; the rest of the pass goes on.
    if (it == meshes.end()) return;
    SetWinding(head.mirrored);
    glBindVertexArray(it->second.vao);
    PointInstanceAttributes(kMeshAttributes, streamBuffer, offset);
    glDrawElementsInstanced(GL_TRIANGLES, it->second.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
}

GLuint GlRenderer::UseLitFor(const MeshCommand& head, GLuint current) {
    // Picks the program by the head alone, which is enough because a batch shares its texture.
    // Passing 0 as current forces the first glUseProgram, since no built program has that id.
    GLuint wanted = head.texture != nullptr ? lit.id : litUntextured.id;
    if (wanted != current) glUseProgram(wanted);
    if (head.texture != nullptr) BindTexture(head.texture);
    return wanted;
}

void GlRenderer::DrawOpaque(const FrameQueue& frame) {
    if (frame.opaqueBatches.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    auto head = [&](const MeshBatch& batch) -> const MeshCommand& {
        // Two steps: batch.first selects an entry of opaqueOrder, and that entry is the index into
        // opaque.
        return frame.opaque[frame.opaqueOrder[batch.first]];
    };
    // With the opaque part at byte 176, a batch whose first is 3 starts at 176 + 3 * 124 = 548.
    auto offset = [&](const MeshBatch& batch) { return opaqueOffset + batch.first * sizeof(MeshInstance); };
    GLuint current = 0;
    for (const MeshBatch& batch : frame.opaqueBatches) {
        current = UseLitFor(head(batch), current);
        DrawMeshBatch(head(batch), offset(batch), batch.count);
    }

    // Outlines: the back faces of a pushed-out hull; the figure itself hides the inner part.
    bool any = std::any_of(frame.opaqueBatches.begin(), frame.opaqueBatches.end(),
                           [](const MeshBatch& b) { return b.outlined; });
    if (!any) return;
    // Runs after all lit meshes so that their depth is already there to hide the hull's inner
    // part. The instance data is the same as for the lit draw, so nothing more is uploaded.
    glUseProgram(outline.id);
    glCullFace(GL_FRONT);
    for (const MeshBatch& batch : frame.opaqueBatches) {
        if (batch.outlined) DrawMeshBatch(head(batch), offset(batch), batch.count);
    }
    // Puts back the culling that the lit meshes use.
    glCullFace(GL_BACK);
}

void GlRenderer::DrawShadows(const FrameQueue& frame) {
    if (frame.shadows.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Shadows are tested against depth but do not write it, so overlapping blobs do not cut each
    // other out and later transparent items are not hidden by them.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it accumulates as coverage: 0.5 drawn over 0.5 leaves 0.5
    // + 0.5 * 0.5 = 0.75. With the colour factors it would come out as 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Lifted off the ground in depth only, so the blob never fights the ground it lies on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -4.0f);
    glUseProgram(shadow.id);
    glBindVertexArray(shadowVao);
    PointInstanceAttributes(kShadowAttributes, streamBuffer, shadowOffset);
    glDrawElementsInstanced(GL_TRIANGLES, unitQuad.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(frame.shadows.size()));
    // The offset would otherwise shift the depth of the transparent meshes and quads that follow.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::DrawTransparent(const FrameQueue& frame) {
    if (frame.transparentBatches.empty()) return;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Items arrive sorted back to front and blend in that order; writing depth would let one of
    // them hide parts of another that intersects it.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    // Programs switch only where a run of meshes meets a run of quads.
    GLuint current = 0;
    for (std::size_t b = 0; b < frame.transparentBatches.size(); ++b) {
        const TransparentBatch& batch = frame.transparentBatches[b];
        const TransparentItem& first = frame.transparent[batch.first];
        if (batch.kind == TransparentItem::Kind::Mesh) {
            // True at the start of the pass and after a run of quads, the two cases where culling
            // and the depth test may not be set for meshes. Between two mesh batches the state
            // still holds.
            if (current != lit.id && current != litUntextured.id) {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glEnable(GL_DEPTH_TEST);
            }
            const MeshCommand& head = frame.transparentMeshes[first.index];
            current = UseLitFor(head, current);
            DrawMeshBatch(head, transparentOffsets[b], batch.count);
            continue;
        }
        const QuadCommand& command = frame.quads[first.index];
        if (current != quad.id) {
            glUseProgram(quad.id);
            current = quad.id;
            glDisable(GL_CULL_FACE);
            // Binding once per run of quads is enough, as quad draws never change the vertex
            // array. Mesh draws do, but they also change current, so the next quad batch comes
            // through here again.
            glBindVertexArray(unitQuad.vao);
        }
        // Set for every quad batch, since neighbouring quad batches may differ in just this.
        if (command.depthTest) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        BindTexture(command.texture);
        PointInstanceAttributes(kQuadAttributes, streamBuffer, transparentOffsets[b]);
        glDrawElementsInstanced(GL_TRIANGLES, unitQuad.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(batch.count));
    }
    // Depth writes have to be on again, because the mask also applies to glClear.
    glDepthMask(GL_TRUE);
}

void GlRenderer::DrawUI(const FrameQueue& frame, FrameBuffers& buffers) {
    if (frame.uiBatches.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Straight alpha throughout, like the sprites it draws.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glBindVertexArray(buffers.uiVao);
    // The pointers below capture this buffer, so it has to be bound before they are set.
    glBindBuffer(GL_ARRAY_BUFFER, buffers.data);
    auto at = [this](std::size_t member) { return reinterpret_cast<const void*>(uiVertexOffset + member); };
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), at(offsetof(UIVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex), at(offsetof(UIVertex, uv)));
    // Normalised bytes: 255 reaches the shader as 1.0 and 0 as 0.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UIVertex), at(offsetof(UIVertex, color)));

    std::size_t indexBytes = frame.uiIndices.size() * sizeof(std::uint32_t);
    if (indexBytes > buffers.indexCapacity) {
        buffers.indexCapacity = std::max<std::size_t>(indexBytes * 3 / 2, 32 * 1024);
        // Targets the buffer that Initialise attached to uiVao, so the vertex array has to be
        // bound by now. Growth follows the same rule as the data buffer, with a floor of 32 KiB.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffers.indexCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), frame.uiIndices.data());

    for (const UIBatch& batch : frame.uiBatches) {
        if (batch.scissored) {
            glEnable(GL_SCISSOR_TEST);
            // GL counts the scissor box in framebuffer pixels from the bottom-left corner, and the
            // rectangle is passed on unchanged, so it must already be in those terms.
            glScissor(batch.scissor.x, batch.scissor.y, batch.scissor.width, batch.scissor.height);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        BindTexture(batch.texture);
        // With an element buffer bound, the last argument is a byte offset and not a pointer:
        // firstIndex 6 becomes 24, at four bytes per index.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(batch.firstIndex) * 4));
    }
    glDisable(GL_SCISSOR_TEST);
}

// ---- read-back ---------------------------------------------------------------------------------

bool GlRenderer::ReadFrame(Image& out) {
    // Before the first Execute, or when the last frame had no area, this returns false and leaves
    // out untouched.
    if (!hasFrame || frameWidth <= 0 || frameHeight <= 0) return false;
    auto rowBytes = static_cast<std::size_t>(frameWidth) * 4;
    readBuffer.resize(rowBytes * static_cast<std::size_t>(frameHeight));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The back buffer's content is undefined after a buffer swap, so a frame has to be read
    // between Execute and the swap.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, readBuffer.data());
    CheckErrors();
    out.width = frameWidth;
    out.height = frameHeight;
    out.rgba.resize(readBuffer.size());
    // GL rows run bottom-up; images run top-down.
    for (int y = 0; y < frameHeight; ++y) {
        // For a height of 3, output row 0 comes from read row 2, row 1 from row 1 and row 2 from
        // row 0.
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * rowBytes,
                    readBuffer.data() + static_cast<std::size_t>(frameHeight - 1 - y) * rowBytes, rowBytes);
    }
    // What blending left in the alpha channel means nothing on screen; keep screenshots opaque.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

}  // namespace

// The caller owns the result. Null means the context is too old or a program did not build; the
// half-made renderer is destroyed on the way out, so the context still has to be current then.
std::unique_ptr<Renderer> CreateGlRenderer() {
    auto renderer = std::make_unique<GlRenderer>();
    if (!renderer->Initialise()) return nullptr;
    return renderer;
}

}  // namespace engine::render
