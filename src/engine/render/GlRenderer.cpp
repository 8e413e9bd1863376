// The OpenGL back end. Sections: GPU caches (meshes, textures), program setup, the passes of
// Execute (sky, opaque + outlines, shadows, transparent, UI), frame read-back.
#include "engine/render/GlRenderer.h"

#include <algorithm>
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

// Shared by all outlines of a frame; only the width varies per command.
constexpr glm::vec4 kOutlineColor{0.09f, 0.07f, 0.07f, 1.0f};

// Interleaved vertex of uploaded meshes.
struct GpuVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec3 smoothNormal;  // averaged over vertices at the same position, for the outline hull
};

// Plain GL names with no destructor: copying or erasing one frees nothing on the GPU. ReleaseMesh
// and ~GlRenderer do the deleting. A vao of 0 marks an entry whose objects have not been generated
// yet.
struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    GLsizei indexCount = 0;
};

// Name 0 marks a texture not generated yet; as with GpuMesh, deletion is explicit.
struct GpuTexture {
    GLuint name = 0;
};

// Approximates sRGB decoding with a 2.2 power, so 0.5 becomes about 0.218. Negative channels are
// raised to 0 first, because pow of a negative base is undefined here.
glm::vec3 ToLinear(const glm::vec3& c) {
    return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(2.2f));
}

// Area-weighted vertex normals, for meshes that come without any.
std::vector<glm::vec3> ComputeNormals(const Mesh& mesh) {
    std::vector<glm::vec3> normals(mesh.positions.size(), glm::vec3(0.0f));
    // The i + 2 bound drops an incomplete triangle at the end of the index list.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        // The cross product's length is twice the triangle's area. Adding it unnormalised is what
        // gives large faces more weight in the shared vertices.
        glm::vec3 face =
            glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    // A vertex used by no triangle, or only by degenerate ones, has a zero sum; normalising that
    // would give NaN, so it points up instead.
    for (glm::vec3& n : normals) n = glm::dot(n, n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    return normals;
}

// A position snapped to an integer grid, so that vertices split for normals or UVs can be found
// again by exact comparison.
struct PositionKey {
    std::int64_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};

// Mixes the three cells into one hash. Different keys may collide, which costs only time, since
// the map still compares them with operator==.
struct PositionKeyHash {
    std::size_t operator()(const PositionKey& k) const {
        std::size_t h = static_cast<std::size_t>(k.x) * 73856093u;
        h ^= static_cast<std::size_t>(k.y) * 19349663u;
        h ^= static_cast<std::size_t>(k.z) * 83492791u;
        return h;
    }
};

// Builds the interleaved vertices in two passes: the first sums the normals of the vertices that
// share a grid cell, the second writes each vertex with its own normal and the normalised sum.
// Normals and UVs may be empty; otherwise they need one entry per position, as they are indexed
// alike.
std::vector<GpuVertex> BuildVertices(const Mesh& mesh) {
    // Declared out here because normals may point at it until the function returns.
    std::vector<glm::vec3> computed;
    const std::vector<glm::vec3>* normals = &mesh.normals;
    if (mesh.normals.empty()) {
        computed = ComputeNormals(mesh);
        normals = &computed;
    }
    auto key = [](const glm::vec3& p) {
        // Cells are 0.0001 units wide: 0.12341 and 0.12344 both round to 1234 and count as one
        // position.
        return PositionKey{std::llround(p.x * 1e4f), std::llround(p.y * 1e4f), std::llround(p.z * 1e4f)};
    };
    std::unordered_map<PositionKey, glm::vec3, PositionKeyHash> sums;
    // A new cell starts at zero. At a cube corner the three face normals +X, +Y and +Z add up to
    // (1, 1, 1), so the three split vertices all get about (0.577, 0.577, 0.577) and the outline
    // hull does not tear open at the edge.
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) sums[key(mesh.positions[i])] += (*normals)[i];

    std::vector<GpuVertex> vertices(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        GpuVertex& v = vertices[i];
        v.position = mesh.positions[i];
        v.normal = (*normals)[i];
        v.uv = mesh.uvs.empty() ? glm::vec2(0.0f) : mesh.uvs[i];
        glm::vec3 sum = sums[key(v.position)];
        // Opposite normals, as on a two-sided sheet, cancel out; the vertex then falls back on its
        // own normal.
        v.smoothNormal = glm::dot(sum, sum) > 1e-12f ? glm::normalize(sum) : v.normal;
    }
    return vertices;
}

// Records one float attribute of GpuVertex in the bound vertex array, reading from the buffer
// bound to GL_ARRAY_BUFFER at this moment. Both must be bound before the call.
void SetAttribute(GLuint location, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                          reinterpret_cast<const void*>(offset));
}

// Uniform locations of one program, looked up once.
struct Program {
    GLuint id = 0;
    // A uniform the program lacks stays at -1, and GL silently ignores writes to that location.
    // That lets one struct serve all six programs.
    GLint model = -1, normalMatrix = -1, viewProjection = -1, modelViewProjection = -1;
    GLint color = -1, texture = -1, hit = -1, toLight = -1, lightColor = -1, ambient = -1;
    GLint viewport = -1, width = -1, center = -1, radius = -1, opacity = -1, uvRect = -1;
    GLint top = -1, bottom = -1, screen = -1;

    // Compiles the program and looks up its locations; on failure id is 0 and the result is false.
    // It leaves the new program current.
    bool Build(const shaders::Source& source, bool gles) {
        id = shaders::CompileProgram(source, gles);
        if (id == 0) return false;
        auto at = [this](const char* name) { return glGetUniformLocation(id, name); };
        model = at("uModel");
        normalMatrix = at("uNormalMatrix");
        viewProjection = at("uViewProjection");
        modelViewProjection = at("uModelViewProjection");
        color = at("uColor");
        texture = at("uTexture");
        hit = at("uHit");
        toLight = at("uToLight");
        lightColor = at("uLightColor");
        ambient = at("uAmbient");
        viewport = at("uViewport");
        width = at("uWidth");
        center = at("uCenter");
        radius = at("uRadius");
        opacity = at("uOpacity");
        uvRect = at("uUvRect");
        top = at("uTop");
        bottom = at("uBottom");
        screen = at("uScreen");
        // glUniform1i writes to the current program, so this has to come first. The sampler
        // setting is stored in the program; unit 0 is the one Execute makes active.
        glUseProgram(id);
        if (texture >= 0) glUniform1i(texture, 0);
        return true;
    }
};

// Owns the GL objects it creates, so its context must be current for the calls that touch GL, the
// destructor included. Meshes and textures arrive through the Upload functions and wait in the
// caches; Execute then draws a FrameQueue, finding them by id. Initialise has to succeed first,
// because the passes rely on the programs, the unit quad and the UI buffers it makes.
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
    void DrawSky(const FrameSettings& settings);
    void DrawOpaque(const FrameQueue& frame, const glm::mat4& viewProjection);
    void DrawShadows(const FrameQueue& frame, const glm::mat4& viewProjection);
    void DrawTransparent(const FrameQueue& frame, const glm::mat4& viewProjection);
    void DrawUI(const FrameQueue& frame);
    // Must run before DrawLitMesh, which sets only the uniforms that differ per mesh.
    void UseLitProgram(const FrameQueue& frame, const glm::mat4& viewProjection);
    void DrawLitMesh(const MeshCommand& command);
    void BindTexture(const Texture* texture);
    static void SetWinding(const glm::mat4& model);
    void CheckErrors();

    bool gles = false;
    Program lit, outline, shadow, quad, sky, ui;
    // Keyed by the id of the Mesh or Texture, so a draw command whose resource has been released
    // is noticed at lookup.
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    GpuMesh unitQuad;
    // Has no attributes or buffers; bound for the sky, since a core profile refuses to draw
    // without a vertex array.
    GLuint emptyVao = 0;
    // One white texel, bound wherever a draw has no usable texture.
    GLuint whiteTexture = 0;
    GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
    // In bytes, not elements; they only grow.
    std::size_t uiVertexCapacity = 0, uiIndexCapacity = 0;
    int frameWidth = 0, frameHeight = 0;
    // Set by Execute; until then ReadFrame has nothing to return.
    bool hasFrame = false;
    // Kept between calls so that repeated read-backs can reuse its storage.
    std::vector<std::uint8_t> readBuffer;
    GLenum lastReportedError = GL_NO_ERROR;
};

// ---- setup -------------------------------------------------------------------------------------

bool GlRenderer::Initialise() {
    gles = !epoxy_is_desktop_gl();
    // Encoded as ten times major plus minor: 3.3 gives 33, which the message below splits again
    // with / and %.
    int version = epoxy_gl_version();
    if ((gles && version < 30) || (!gles && version < 33)) {
        Log::Error("render: OpenGL " + std::string(gles ? "ES " : "") + std::to_string(version / 10) + "." +
                   std::to_string(version % 10) + " is too old (need 3.3 core or ES 3.0)");
        return false;
    }
    // The chain stops at the first program that fails; the later ones keep id 0.
    bool built = lit.Build(shaders::kLit, gles) && outline.Build(shaders::kOutline, gles) &&
                 shadow.Build(shaders::kShadow, gles) && quad.Build(shaders::kQuad, gles) &&
                 sky.Build(shaders::kSky, gles) && ui.Build(shaders::kUI, gles);
    if (!built) return false;

    glGenVertexArrays(1, &emptyVao);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // Needed even for a single texel: the default minifying filter expects mipmaps, and without
    // them the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The unit quad of world quads and shadows, with the same layout as meshes.
    Mesh quadMesh;
    // One unit wide and centred on the origin, so a model matrix scales and turns it about its
    // middle.
    quadMesh.positions = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    quadMesh.normals.assign(4, glm::vec3(0.0f, 0.0f, -1.0f));
    quadMesh.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // Clockwise when seen from -Z with x to the right and y up, which agrees with the normals
    // above and with the front faces SetWinding selects.
    quadMesh.indices = {0, 2, 1, 0, 3, 2};
    // Goes through the mesh cache to reuse its upload code, then takes the names out. Erasing the
    // entry frees no GL object, and a later ReleaseMesh with this id finds nothing, so the quad
    // lives until the destructor.
    UploadMesh(quadMesh);
    unitQuad = meshes[quadMesh.Id()];
    meshes.erase(quadMesh.Id());

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiEbo);
    // Bound before the buffers: the vertex array remembers the element buffer itself and, for each
    // attribute, the array buffer bound when glVertexAttribPointer is called.
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<const void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<const void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE maps the bytes 0..255 to 0..1 on their way into the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UIVertex),
                          reinterpret_cast<const void*>(offsetof(UIVertex, color)));
    glBindVertexArray(0);

    CheckErrors();
    Log::Info(std::string("render: OpenGL back end on ") +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return true;
}

// The delete calls ignore name 0, so objects that were not created because a program failed to
// build need no special case.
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
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteTextures(1, &whiteTexture);
    glDeleteVertexArrays(1, &uiVao);
    glDeleteBuffers(1, &uiVbo);
    glDeleteBuffers(1, &uiEbo);
    for (Program* program : {&lit, &outline, &shadow, &quad, &sky, &ui}) glDeleteProgram(program->id);
}

void GlRenderer::CheckErrors() {
    // GL can hold several error flags at once. Only the first is logged; the loop below clears the
    // others, so that they are not blamed on a later call.
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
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
    // The lookup inserts an empty entry for a new id. Uploading a known mesh again keeps its names
    // and replaces the contents.
    GpuMesh& gpu = meshes[mesh.Id()];
    if (gpu.vao == 0) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ebo);
    }
    std::vector<GpuVertex> vertices = BuildVertices(mesh);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    // This binding becomes part of the vertex array, so it has to happen while gpu.vao is bound;
    // the draw calls bind only the vertex array and rely on it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    // These location numbers are a contract with the vertex shaders that read mesh vertices.
    SetAttribute(0, 3, offsetof(GpuVertex, position));
    SetAttribute(1, 3, offsetof(GpuVertex, normal));
    SetAttribute(2, 2, offsetof(GpuVertex, uv));
    SetAttribute(3, 3, offsetof(GpuVertex, smoothNormal));
    // Unbound so that a later element buffer binding cannot change this mesh.
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
}

void GlRenderer::ReleaseMesh(std::uint64_t id) {
    auto it = meshes.find(id);
    // An id that was never uploaded, or is already released, is ignored.
    if (it == meshes.end()) return;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ebo);
    meshes.erase(it);
}

void GlRenderer::UploadTexture(const Texture& texture) {
    // As with meshes, a repeated upload keeps the name. glTexImage2D allocates the level anew, so
    // the image may have changed size.
    GpuTexture& gpu = textures[texture.Id()];
    if (gpu.name == 0) glGenTextures(1, &gpu.name);
    glBindTexture(GL_TEXTURE_2D, gpu.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.image.width, texture.image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture.image.rgba.data());
    GLint filter = texture.smooth ? GL_LINEAR : GL_NEAREST;
    GLint wrap = texture.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // Neither filter uses mipmaps, as only level 0 is supplied.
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
    // White stands in both for a null texture and for one that is not in the cache, so the draw
    // still happens and no texture from an earlier draw leaks in.
    GLuint name = whiteTexture;
    if (texture != nullptr) {
        auto it = textures.find(texture->Id());
        if (it != textures.end()) name = it->second.name;
    }
    glBindTexture(GL_TEXTURE_2D, name);
}

// ---- the passes --------------------------------------------------------------------------------

void GlRenderer::SetWinding(const glm::mat4& model) {
    // Front faces appear clockwise; a mirroring model matrix turns them over.
    glFrontFace(glm::determinant(glm::mat3(model)) < 0.0f ? GL_CCW : GL_CW);
}

// Draws one frame into the default framebuffer. Frame size is stored first, because the outline
// and UI passes and ReadFrame use it.
void GlRenderer::Execute(const FrameQueue& frame) {
    frameWidth = frame.settings.width;
    frameHeight = frame.settings.height;
    glm::vec2 screen(static_cast<float>(frameWidth), static_cast<float>(frameHeight));
    glm::mat4 viewProjection = frame.camera.ViewProjection(screen);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frameWidth, frameHeight);
    // glClear obeys the scissor test and the colour and depth masks, so these must be reset before
    // DrawSky or part of the old frame could survive.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glActiveTexture(GL_TEXTURE0);

    // The order matters: shadows and transparent items test against the depth the opaque pass
    // wrote and blend over its colours, and the UI covers them all.
    DrawSky(frame.settings);
    DrawOpaque(frame, viewProjection);
    DrawShadows(frame, viewProjection);
    DrawTransparent(frame, viewProjection);
    DrawUI(frame);

    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    hasFrame = true;
    CheckErrors();
}

// Clears colour and depth, then paints a gradient only when the two sky colours differ.
void GlRenderer::DrawSky(const FrameSettings& settings) {
    bool gradient = settings.skyTop != settings.skyBottom;
    glm::vec4 clear = settings.skyBottom;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!gradient) return;
    // With the depth test off nothing is written to depth either, so the sky stays behind
    // everything drawn later.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky.id);
    glUniform4f(sky.top, settings.skyTop.r, settings.skyTop.g, settings.skyTop.b, 1.0f);
    glUniform4f(sky.bottom, settings.skyBottom.r, settings.skyBottom.g, settings.skyBottom.b, 1.0f);
    glBindVertexArray(emptyVao);
    // Three vertices without any attribute data: the vertex shader has to produce their positions
    // itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderer::UseLitProgram(const FrameQueue& frame, const glm::mat4& viewProjection) {
    glUseProgram(lit.id);
    glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    const DirectionalLight& light = frame.light;
    // The shader gets the direction towards the light: (0, -1, 0) becomes (0, 1, 0). A zero
    // direction cannot be normalised and counts as light from straight above.
    glm::vec3 toLight = glm::dot(light.direction, light.direction) > 1e-12f ? -glm::normalize(light.direction)
                                                                            : glm::vec3(0.0f, 1.0f, 0.0f);
    // Intensity scales the linear colour, so 2 really doubles the light; a negative value gives
    // none.
    glm::vec3 lightColor = ToLinear(light.color) * std::max(light.intensity, 0.0f);
    glm::vec3 ambient = ToLinear(light.ambient);
    glUniform3fv(lit.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(lit.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(lit.ambient, 1, glm::value_ptr(ambient));
}

// Needs the lit program current. The mesh pointer must not be null; a mesh missing from the cache
// is skipped.
void GlRenderer::DrawLitMesh(const MeshCommand& command) {
    auto it = meshes.find(command.mesh->Id());
    if (it == meshes.end()) return;
    // The inverse transpose keeps normals perpendicular under uneven scale: stretching x by 2
    // shrinks the normal's x to 0.5.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(command.model)));
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(command.model));
    glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4fv(lit.color, 1, glm::value_ptr(command.color));
    glUniform1f(lit.hit, command.hit);
    BindTexture(command.texture);
    SetWinding(command.model);
    glBindVertexArray(it->second.vao);
    // The null pointer is an offset of 0 into the element buffer recorded in the vertex array.
    glDrawElements(GL_TRIANGLES, it->second.indexCount, GL_UNSIGNED_INT, nullptr);
}

// Draws the fills of all opaque meshes first and the outlines in a second loop, so depth is
// complete before a hull is tested against it and the program changes once rather than per mesh.
void GlRenderer::DrawOpaque(const FrameQueue& frame, const glm::mat4& viewProjection) {
    if (frame.opaque.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    UseLitProgram(frame, viewProjection);
    for (const MeshCommand& command : frame.opaque) DrawLitMesh(command);

    // Outlines: the back faces of a pushed-out hull; the figure itself hides the inner part.
    bool any = std::any_of(frame.opaque.begin(), frame.opaque.end(),
                           [](const MeshCommand& c) { return c.outlineWidth > 0.0f; });
    if (!any) return;
    glUseProgram(outline.id);
    glUniformMatrix4fv(outline.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform2f(outline.viewport, static_cast<float>(frameWidth), static_cast<float>(frameHeight));
    glUniform4fv(outline.color, 1, glm::value_ptr(kOutlineColor));
    // Culling front faces leaves the back ones. SetWinding is still needed per mesh, as a mirrored
    // model would otherwise show the wrong side of its hull.
    glCullFace(GL_FRONT);
    for (const MeshCommand& command : frame.opaque) {
        if (command.outlineWidth <= 0.0f) continue;
        auto it = meshes.find(command.mesh->Id());
        if (it == meshes.end()) continue;
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(command.model)));
        glUniformMatrix4fv(outline.model, 1, GL_FALSE, glm::value_ptr(command.model));
        glUniformMatrix3fv(outline.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform1f(outline.width, command.outlineWidth);
        SetWinding(command.model);
        glBindVertexArray(it->second.vao);
        glDrawElements(GL_TRIANGLES, it->second.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glCullFace(GL_BACK);
}

void GlRenderer::DrawShadows(const FrameQueue& frame, const glm::mat4& viewProjection) {
    if (frame.shadows.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Depth is tested but not written, so overlapping shadows blend instead of hiding each other.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour is weighted by source alpha, but alpha itself uses GL_ONE: 0.5 drawn over 1 gives 0.5
    // + 1 * 0.5 = 1. The colour factors would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Lifted off the ground in depth only, so the blob never fights the ground it lies on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -4.0f);
    glUseProgram(shadow.id);
    glUniformMatrix4fv(shadow.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1f(shadow.opacity, glm::clamp(frame.settings.shadowOpacity, 0.0f, 1.0f));
    glBindVertexArray(unitQuad.vao);
    for (const ShadowCommand& command : frame.shadows) {
        glUniform3fv(shadow.center, 1, glm::value_ptr(command.center));
        glUniform1f(shadow.radius, command.radius);
        glDrawElements(GL_TRIANGLES, unitQuad.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    // Switched off again, or the offset would shift the transparent pass too.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Walks the items in their given order, which must already be back to front; nothing is sorted
// here.
void GlRenderer::DrawTransparent(const FrameQueue& frame, const glm::mat4& viewProjection) {
    if (frame.transparent.empty()) return;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Opaque depth still hides these items, but they do not hide one another; their order alone
    // decides the blending.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    // Programs switch only where a run of meshes meets a run of quads.
    GLuint current = 0;
    for (const TransparentItem& item : frame.transparent) {
        if (item.kind == TransparentItem::Kind::Mesh) {
            // A built program has a nonzero id, so the first item always takes one of the switch
            // branches. This branch must restore culling and the depth test, since a run of quads
            // may have turned both off.
            if (current != lit.id) {
                UseLitProgram(frame, viewProjection);
                current = lit.id;
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glEnable(GL_DEPTH_TEST);
            }
            DrawLitMesh(frame.transparentMeshes[item.index]);
            continue;
        }
        const QuadCommand& command = frame.quads[item.index];
        if (current != quad.id) {
            glUseProgram(quad.id);
            current = quad.id;
            glDisable(GL_CULL_FACE);
            // Bound at each switch to quads, because every mesh drawn in between binds its own
            // vertex array.
            glBindVertexArray(unitQuad.vao);
        }
        // Set per quad rather than at the switch, as neighbours within a run may differ.
        if (command.depthTest) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glm::mat4 mvp = viewProjection * command.model;
        glUniformMatrix4fv(quad.modelViewProjection, 1, GL_FALSE, glm::value_ptr(mvp));
        glUniform4fv(quad.color, 1, glm::value_ptr(command.color));
        glUniform4fv(quad.uvRect, 1, glm::value_ptr(command.uvRect));
        BindTexture(command.texture);
        glDrawElements(GL_TRIANGLES, unitQuad.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glDepthMask(GL_TRUE);
}

// Uploads all UI geometry at once and draws the batches in list order without depth, so later ones
// cover earlier ones.
void GlRenderer::DrawUI(const FrameQueue& frame) {
    if (frame.uiBatches.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Straight alpha throughout, like the sprites it draws.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glUniform2f(ui.screen, static_cast<float>(frameWidth), static_cast<float>(frameHeight));
    glBindVertexArray(uiVao);

    // Orphan and refill: the driver hands out fresh storage instead of waiting for the last frame.
    std::size_t vertexBytes = frame.uiVertices.size() * sizeof(UIVertex);
    std::size_t indexBytes = frame.uiIndices.size() * sizeof(std::uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // Doubling keeps a slowly growing UI from resizing each frame: 10,000 bytes reserve the
    // minimum of 65,536, while 70,000 reserve 140,000.
    if (vertexBytes > uiVertexCapacity) uiVertexCapacity = std::max<std::size_t>(vertexBytes * 2, 64 * 1024);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertexCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), frame.uiVertices.data());
    if (indexBytes > uiIndexCapacity) uiIndexCapacity = std::max<std::size_t>(indexBytes * 2, 32 * 1024);
    // No bind is needed here: uiVao, bound above, brings uiEbo with it.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiIndexCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), frame.uiIndices.data());

    for (const UIBatch& batch : frame.uiBatches) {
        if (batch.scissored) {
            glEnable(GL_SCISSOR_TEST);
            // glScissor counts from the bottom-left corner of the window, so the rectangle must
            // already be in that form.
            glScissor(batch.scissor.x, batch.scissor.y, batch.scissor.width, batch.scissor.height);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        BindTexture(batch.texture);
        // The offset is in bytes, and an index takes 4: a batch starting at index 6 begins at byte
        // 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(batch.firstIndex) * 4));
    }
    glDisable(GL_SCISSOR_TEST);
}

// ---- read-back ---------------------------------------------------------------------------------

bool GlRenderer::ReadFrame(Image& out) {
    // Leaves the output image untouched when no frame has been drawn or the size is empty.
    if (!hasFrame || frameWidth <= 0 || frameHeight <= 0) return false;
    auto rowBytes = static_cast<std::size_t>(frameWidth) * 4;
    readBuffer.resize(rowBytes * static_cast<std::size_t>(frameHeight));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Reads the back buffer, so it has to run after Execute and before the buffers are swapped;
    // after a swap its contents are undefined.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, readBuffer.data());
    CheckErrors();
    out.width = frameWidth;
    out.height = frameHeight;
    out.rgba.resize(readBuffer.size());
    // GL rows run bottom-up; images run top-down.
    for (int y = 0; y < frameHeight; ++y) {
        // With three rows, image row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * rowBytes,
                    readBuffer.data() + static_cast<std::size_t>(frameHeight - 1 - y) * rowBytes, rowBytes);
    }
    // What blending left in the alpha channel means nothing on screen; keep screenshots opaque.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

}  // namespace

// Needs a current GL context. Returns null when Initialise fails, and the half-built renderer is
// destroyed on the way out.
std::unique_ptr<Renderer> CreateGlRenderer() {
    auto renderer = std::make_unique<GlRenderer>();
    if (!renderer->Initialise()) return nullptr;
    return renderer;
}

}  // namespace engine::render
