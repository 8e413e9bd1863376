/*
 * Holds the GLSL text of the drawing programs and turns a Source into a linked GL program.
 * CompileProgram runs CompileStage for the vertex and then the fragment stage, so both see the
 * same prelude, Frame block and SampleImage helper. A failure is logged under the source's name
 * and returns 0, with the GL objects made so far deleted. Attribute locations are fixed in the
 * text, so vertex array setup must match them. Sampler units and the Frame binding stay at GL's
 * default of 0 unless a caller changes them.
 */
#include "engine/render/GlShaders.h"

#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace engine::render::shaders {
namespace {

// Shared helpers: colours arrive in display (sRGB) values; lighting happens in linear light (the light
// colours of the frame block are linear already).
constexpr std::string_view kCommon = R"(
// Image rows are stored top first; uv (0, 0) is the image's bottom-left corner.
vec4 SampleImage(sampler2D image, vec2 uv) { return texture(image, vec2(uv.x, 1.0 - uv.y)); }
// What every draw of a frame shares, uploaded once a frame (binding point 0).
layout(std140) uniform Frame {
    mat4 uViewProjection;
    vec4 uToLight;      // xyz: unit vector toward the light
    vec4 uLightColor;   // rgb: linear, times intensity
    vec4 uAmbient;      // rgb: linear
    vec4 uOutlineColor;
    vec4 uViewport;     // xy: frame size in pixels; z: blob shadow opacity
    vec4 uSkyTop;
    vec4 uSkyBottom;
};
)";

// The version line must lead the text, ahead of defines and declarations. GLSL ES gives fragment
// shaders no default float precision, so without the precision lines the float types in kCommon
// would not compile there.
std::string Header(bool gles) {
    if (gles) return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    return "#version 330 core\n";
}

GLuint CompileStage(GLenum stage, const Source& source, bool gles) {
    // The prelude has to precede the bodies, because their #ifdef lines test what it defines.
    std::string text = Header(gles);
    text += source.prelude;
    text += kCommon;
    text += stage == GL_VERTEX_SHADER ? source.vertex : source.fragment;
    GLuint shader = glCreateShader(stage);
    const char* pointer = text.c_str();
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminator and is 0 when there is no log; the buffer of at least one
    // zero byte keeps log.data() a valid C string.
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
    // Skipping the fragment stage after a vertex failure leaves fragment at 0, so the single test
    // below catches both failures.
    GLuint fragment = vertex != 0 ? CompileStage(GL_FRAGMENT_SHADER, source, gles) : 0;
    if (fragment == 0) {
        if (vertex != 0) glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting an attached shader only marks it: GL frees it together with the program, so the
    // program is the one object left to own, on link failure too.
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

namespace {

// With wrap 0.35, a surface side-on to the light (dot 0) still gets 0.35 / 1.35, about 0.26, and
// the light fades out at dot -0.35, about 110 degrees. The shade may exceed 1. The untextured
// variant clamps here; the textured one must wait until the texel is multiplied in.
constexpr std::string_view kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 4) in mat4 aModelViewProjection;  // per instance, locations 4-7
layout(location = 8) in mat3 aNormalMatrix;  // per instance, locations 8-10
layout(location = 11) in vec4 aColor;        // per instance
layout(location = 12) in vec2 aParams;       // per instance: hit flash, outline width
// Lit per vertex: the light is diffuse only (no highlight to lose between vertices), and what the
// software rasteriser sets up and stores for every binned triangle, and computes for every fragment,
// shrinks to one colour (untextured) or a shade and the uv (textured).
#ifdef UNTEXTURED
out vec4 vColor;  // lit and flashed, in display values
#else
out vec4 vShadeHit;  // rgb: colour times the shade, times (1 - flash); a: the flash
out vec3 vUvAlpha;
#endif
void main() {
    vec3 n = normalize(aNormalMatrix * aNormal);
    // Wrapped Lambert: the terminator moves past 90 degrees so the shaded side of a low-poly figure
    // keeps its shape instead of going flat.
    const float wrap = 0.35;
    float diffuse = clamp((dot(n, uToLight.xyz) + wrap) / (1.0 + wrap), 0.0, 1.0);
    // Lit in linear light and shown in display values: ToDisplay(ToLinear(albedo) * light) is
    // min(albedo * light^(1/2.2), 1) for albedo in 0..1, so the shade stays in display values.
    vec3 shade = pow(uAmbient.rgb + uLightColor.rgb * diffuse, vec3(1.0 / 2.2));
    float hit = aParams.x;
#ifdef UNTEXTURED
    vColor = vec4(mix(min(aColor.rgb * shade, 1.0), vec3(1.0), hit), aColor.a);
#else
    vShadeHit = vec4(aColor.rgb * shade * (1.0 - hit), hit);
    vUvAlpha = vec3(aUv, aColor.a);
#endif
    gl_Position = aModelViewProjection * vec4(aPosition, 1.0);
}
)";

// Example with hit 0.25: a lit colour of 0.4 arrives as 0.3 and leaves as 0.55, equal to mix(0.4,
// 1, 0.25). An overbright 1.5 arrives as 1.125, is capped at 0.75 and leaves as 1. The flash does
// not touch alpha.
constexpr std::string_view kLitFragment = R"(
#ifdef UNTEXTURED
in vec4 vColor;
#else
in vec4 vShadeHit;
in vec3 vUvAlpha;
uniform sampler2D uTexture;
#endif
out vec4 fragColor;
void main() {
#ifdef UNTEXTURED
    fragColor = vColor;
#else
    vec4 texel = SampleImage(uTexture, vUvAlpha.xy);
    // mix(min(c, 1), 1, hit) with the (1 - hit) already in the shade.
    float hit = vShadeHit.a;
    fragColor = vec4(min(texel.rgb * vShadeHit.rgb, 1.0 - hit) + hit, texel.a * vUvAlpha.z);
#endif
}
)";

}  // namespace

const Source kLit{"lit", kLitVertex, kLitFragment};
// The define reaches both stages, which keeps the vertex outputs and fragment inputs matched. This
// variant declares no uTexture.
const Source kLitUntextured{"lit untextured", kLitVertex, kLitFragment, "#define UNTEXTURED\n"};

// Clip space spans 2 units across the viewport, so a width of 3 on 1200 pixels is 0.005;
// multiplying by clip.w cancels the perspective divide and keeps the width constant with distance.
// A normal pointing along the view has no screen direction, so its vertex stays put instead of
// dividing by zero.
const Source kOutline{"outline", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec3 aSmoothNormal;
layout(location = 4) in mat4 aModelViewProjection;
layout(location = 8) in mat3 aNormalMatrix;
layout(location = 12) in vec2 aParams;  // y: width in pixels
void main() {
    vec4 clip = aModelViewProjection * vec4(aPosition, 1.0);
    // Normals averaged over coincident vertices keep the pushed-out hull closed at hard edges.
    vec4 clipNormal = uViewProjection * vec4(aNormalMatrix * aSmoothNormal, 0.0);
    float len = length(clipNormal.xy);
    if (len > 1e-6) clip.xy += clipNormal.xy / len * (2.0 * aParams.y / uViewport.xy) * clip.w;
    gl_Position = clip;
}
)",
                      R"(
out vec4 fragColor;
void main() { fragColor = uOutlineColor; }
)"};

// The quad is laid flat in x and z, with its edges one radius from the centre. Opacity is full up
// to 0.15 of the radius, half at 0.575 and zero from 1 outward, which hides the corners. Blending
// must be on for the fade to show.
const Source kShadow{"shadow", R"(
layout(location = 0) in vec3 aPosition;      // the unit quad, x and y from -0.5 to 0.5
layout(location = 4) in vec4 aCenterRadius;  // per instance
out vec2 vLocal;
void main() {
    vLocal = aPosition.xy * 2.0;
    vec3 world = aCenterRadius.xyz + vec3(vLocal.x, 0.0, vLocal.y) * aCenterRadius.w;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)",
                     R"(
in vec2 vLocal;
out vec4 fragColor;
void main() {
    float d = length(vLocal);
    fragColor = vec4(0.0, 0.0, 0.0, uViewport.z * (1.0 - smoothstep(0.15, 1.0, d)));
}
)"};

// aUvRect holds the uv at the quad's (0, 0) corner in xy and at (1, 1) in zw: for (0.5, 0, 1, 0.5)
// the middle samples (0.75, 0.25). Locations 8 and 9 carry other data than in kLit, so the
// instance layouts are not interchangeable.
const Source kQuad{"quad", R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 4) in mat4 aModelViewProjection;  // per instance, locations 4-7
layout(location = 8) in vec4 aColor;                // per instance
layout(location = 9) in vec4 aUvRect;               // per instance
out vec2 vUv;
flat out vec4 vColor;
void main() {
    vUv = mix(aUvRect.xy, aUvRect.zw, aUv);
    vColor = aColor;
    gl_Position = aModelViewProjection * vec4(aPosition, 1.0);
}
)",
                   R"(
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * SampleImage(uTexture, vUv); }
)"};

// Draw three vertices without attributes: ids 0, 1, 2 give (-1, -1), (3, -1), (-1, 3). Depth lands
// on the far plane, so a strict less-than test against a depth buffer cleared to 1 would reject
// it.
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
out vec4 fragColor;
void main() { fragColor = mix(uSkyBottom, uSkyTop, clamp(vHeight, 0.0, 1.0)); }
)"};

// Pixel (0, 0) is the bottom-left corner and y grows upward: in a 1280 by 720 frame, (640, 720)
// maps to (0, 1). The viewport size must be nonzero. Attributes 1 and 2 are uv and colour here,
// unlike in the mesh programs.
const Source kUI{"ui", R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uViewport.xy * 2.0 - 1.0, 0.0, 1.0);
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
