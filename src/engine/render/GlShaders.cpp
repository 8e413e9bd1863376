/*
 * Holds the GLSL bodies of the back end as constants and turns a vertex and fragment pair into a
 * linked GL program. CompileProgram compiles the two stages through CompileStage, which joins the
 * version header, the shared helpers and the body in that order. A failure at either step is
 * logged under the source's name and comes back as 0, with the GL objects made on the way deleted.
 * Attribute locations are fixed in the shader text, so vertex buffers must be laid out to match.
 * Compiling needs a current GL context.
 */
#include "engine/render/GlShaders.h"

#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace engine::render::shaders {
namespace {

// Shared helpers: colours arrive in display (sRGB) values; lighting happens in linear light.
constexpr std::string_view kCommon = R"(
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToDisplay(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }
// Image rows are stored top first; uv (0, 0) is the image's bottom-left corner.
vec4 SampleImage(sampler2D image, vec2 uv) { return texture(image, vec2(uv.x, 1.0 - uv.y)); }
)";

// GLSL wants #version before anything else, so this text must stay at the front of the joined
// source. The ES variant also sets a float precision, because ES fragment shaders have no default
// one.
std::string Header(bool gles) {
    if (gles) return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    return "#version 330 core\n";
}

GLuint CompileStage(GLenum stage, const Source& source, bool gles) {
    std::string text = Header(gles);
    text += kCommon;
    text += stage == GL_VERTEX_SHADER ? source.vertex : source.fragment;
    GLuint shader = glCreateShader(stage);
    // Passing no length array makes GL read up to the terminating zero, which c_str() supplies. GL
    // copies the text during glShaderSource, so the local string may go away afterwards.
    const char* pointer = text.c_str();
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero and is 0 when there is no log. Keeping at
    // least one zeroed byte makes log.data() a valid C string in either case.
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    Log::Error("render: " + std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader \"" +
               std::string(source.name) + "\" does not compile: " + std::string(log.data()));
    glDeleteShader(shader);
    return 0;
}

}  // namespace

unsigned int CompileProgram(const Source& source, bool gles) {
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, source, gles);
    // The fragment stage is skipped after a vertex failure, so the single test on fragment below
    // covers both stages.
    GLuint fragment = vertex != 0 ? CompileStage(GL_FRAGMENT_SHADER, source, gles) : 0;
    if (fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here and is freed together with the program,
    // so neither the success path nor the failure path has to track the stages any further.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    Log::Error("render: shader \"" + std::string(source.name) +
               "\" does not link: " + std::string(log.data()));
    glDeleteProgram(program);
    return 0;
}

// The wrap lets light reach past the edge: at dot 0 diffuse is 0.35 / 1.35, about 0.26, and it
// falls to 0 at dot -0.35, roughly 110 degrees from the light. The hit flash is mixed in after the
// conversion to display values, so uHit 1 gives pure white under any lighting while alpha stays as
// it was.
const Source kLit{"lit", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
)",
                  R"(
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform float uHit;
uniform vec3 uToLight;     // unit vector toward the light
uniform vec3 uLightColor;  // linear, times intensity
uniform vec3 uAmbient;     // linear
out vec4 fragColor;
void main() {
    vec4 albedo = uColor * SampleImage(uTexture, vUv);
    vec3 n = normalize(vNormal);
    // Wrapped Lambert: the terminator moves past 90 degrees so the shaded side of a low-poly figure
    // keeps its shape instead of going flat.
    const float wrap = 0.35;
    float diffuse = clamp((dot(n, uToLight) + wrap) / (1.0 + wrap), 0.0, 1.0);
    vec3 lit = ToLinear(albedo.rgb) * (uAmbient + uLightColor * diffuse);
    vec3 color = mix(ToDisplay(lit), vec3(1.0), uHit);
    fragColor = vec4(color, albedo.a);
}
)"};

// Clip space spans 2 units across the viewport, hence 2 * uWidth / uViewport; multiplying by
// clip.w cancels the later perspective divide, so the width stays the same at any distance. With 3
// pixels on a 1920 wide viewport the offset is 6 / 1920 = 0.003125, which is 3 pixels again. The
// length test avoids dividing by zero where a normal has no sideways part on screen.
const Source kOutline{"outline", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec3 aSmoothNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec2 uViewport;
uniform float uWidth;  // pixels
void main() {
    vec4 clip = uViewProjection * (uModel * vec4(aPosition, 1.0));
    // Normals averaged over coincident vertices keep the pushed-out hull closed at hard edges.
    vec4 clipNormal = uViewProjection * vec4(uNormalMatrix * aSmoothNormal, 0.0);
    float len = length(clipNormal.xy);
    if (len > 1e-6) clip.xy += clipNormal.xy / len * (2.0 * uWidth / uViewport) * clip.w;
    gl_Position = clip;
}
)",
                      R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)"};

// Quad x and y are doubled to -1..1 and laid along world x and z. Opacity is full up to 0.15 of
// the radius, half at 0.575 and zero from 1.0 on, so the quad's corners, at distance 1.41, stay
// invisible.
const Source kShadow{"shadow", R"(
layout(location = 0) in vec3 aPosition;  // the unit quad, x and y from -0.5 to 0.5
uniform mat4 uViewProjection;
uniform vec3 uCenter;
uniform float uRadius;
out vec2 vLocal;
void main() {
    vLocal = aPosition.xy * 2.0;
    vec3 world = uCenter + vec3(vLocal.x, 0.0, vLocal.y) * uRadius;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)",
                     R"(
in vec2 vLocal;
uniform float uOpacity;
out vec4 fragColor;
void main() {
    float d = length(vLocal);
    fragColor = vec4(0.0, 0.0, 0.0, uOpacity * (1.0 - smoothstep(0.15, 1.0, d)));
}
)"};

// uUvRect holds the uv of two opposite corners: (0.5, 0, 1, 1) shows the right half of the image,
// and swapping x with z mirrors it.
const Source kQuad{"quad", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
uniform mat4 uModelViewProjection;
uniform vec4 uUvRect;
out vec2 vUv;
void main() {
    vUv = mix(uUvRect.xy, uUvRect.zw, aUv);
    gl_Position = uModelViewProjection * vec4(aPosition, 1.0);
}
)",
                   R"(
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = uColor * SampleImage(uTexture, vUv); }
)"};

// Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3), so a draw of three vertices needs no
// attributes. Depth equals w, which puts the sky on the far plane: a depth test against a buffer
// cleared to 1 must accept equal values.
const Source kSky{"sky", R"(
out float vHeight;
void main() {
    // One triangle that covers the screen, from the vertex number alone.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)",
                  R"(
in float vHeight;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 fragColor;
void main() { fragColor = mix(uBottom, uTop, clamp(vHeight, 0.0, 1.0)); }
)"};

// Pixel (0, 0) is the bottom-left corner and y grows upward; on an 800 x 600 screen (400, 300)
// maps to the centre. Locations 1 and 2 mean uv and colour here, unlike in the mesh shaders, so
// the vertex layouts cannot be exchanged.
const Source kUI{"ui", R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)",
                 R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * SampleImage(uTexture, vUv); }
)"};

}  // namespace engine::render::shaders
