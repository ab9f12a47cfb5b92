/*
 * Draws a list of shapes, and a ground square if asked, with one instanced call per group of equal
 * mesh, detail and blending. Draw runs the sequence: Fill sorts the items into _instances and
 * _groups, the instance array is uploaded once, uniforms and GL state are set, and DrawGroup
 * issues the calls in group order. Groups are ranges of the instance array, so both must come from
 * the same Fill. If the shader failed to build, Draw does nothing and reports zeros.
 */
#include "engine/render/Renderer3D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/platform/Log.h"
#include "engine/render/GraphicsContext.h"

namespace engine {

namespace {

// Attribute slots after the mesh's own position (0) and normal (1).
constexpr GLuint ModelSlot = 2;    // four columns: 2..5
constexpr GLuint ColorSlot = 6;
constexpr GLuint ParamsSlot = 7;

// The locations must equal ModelSlot, ColorSlot and ParamsSlot, because DrawGroup feeds attributes
// by number, not by name. For a scale of (2, 1, 1) the cofactor matrix is diag(1, 2, 2), which
// turns normal (1, 1, 0) into (1, 2, 0); lengths change, so the fragment shader normalises.
const char* VertexShader = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aParams;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out float vFlicker;
out float vGlow;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // The cofactor matrix keeps normals perpendicular under non-uniform scale, without an inverse.
    mat3 cofactor = mat3(cross(aModel1.xyz, aModel2.xyz), cross(aModel2.xyz, aModel0.xyz),
                         cross(aModel0.xyz, aModel1.xyz));
    vWorld = world.xyz;
    vNormal = cofactor * aNormal;
    vColor = aColor;
    vFlicker = aParams.x;
    vGlow = aParams.y;
    gl_Position = uViewProjection * world;
}
)";

// Fog is mixed in last, so glowing and flashing shapes fade with distance too. With fog from 100
// to 300 units uFog is (100, 0.005), and a surface 200 away is half fog. The highlight is cut
// where a surface faces away from the light, while the rim term remains there.
const char* FragmentShader = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in float vFlicker;
in float vGlow;
uniform vec3 uLightDirection;   // towards the light, unit length
uniform vec3 uLightColor;       // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;              // start, 1 / (end - start); 0 when off
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = uEye - vWorld;
    float distance = length(toEye);
    vec3 v = toEye / max(distance, 1e-5);
    float diffuse = max(dot(n, uLightDirection), 0.0);
    vec3 h = normalize(uLightDirection + v);
    float highlight = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), 40.0) * 0.18 : 0.0;
    float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0) * 0.22;
    vec3 lit = vColor.rgb * (uAmbient + uLightColor * diffuse) + uLightColor * (highlight + rim);
    lit = mix(lit, vColor.rgb, clamp(vGlow, 0.0, 1.0));
    lit = mix(lit, vec3(1.0), clamp(vFlicker, 0.0, 1.0));
    float fog = clamp((distance - uFog.x) * uFog.y, 0.0, 1.0);
    fragColor = vec4(mix(lit, uFogColor, fog), vColor.a);
}
)";

bool IsBlended(const DrawItem& item) { return item.color.a < 0.999f; }

// Items are grouped by mesh, detail and blending, in that nesting; opaque groups come first.
constexpr int BucketCount = 2 * PrimitiveMeshCount * MeshDetailCount;

// Blending is the most significant part of the number, then mesh, then detail, so every opaque
// bucket sorts before every blended one. Fill undoes this with division and remainder; change both
// together.
int Bucket(PrimitiveMesh mesh, MeshDetail detail, bool blended)
{
    return (blended ? PrimitiveMeshCount * MeshDetailCount : 0) + static_cast<int>(mesh) * MeshDetailCount +
           static_cast<int>(detail);
}

// How wide a unit of the item's largest scale looks on screen, for choosing its detail.
struct DetailPicker {
    Matrix4 viewProjection;
    float pixelsPerUnitAtOne;   // projection's y scale times half the frame height
    float coarseBelow;

    MeshDetail operator()(const DrawItem& item) const
    {
        if (coarseBelow <= 0 || !HasCoarseDetail(item.mesh)) return MeshDetail::Full;
        const float* m = item.model.m;
        const float scale2 = std::max({m[0] * m[0] + m[1] * m[1] + m[2] * m[2], m[4] * m[4] + m[5] * m[5] + m[6] * m[6],
                                       m[8] * m[8] + m[9] * m[9] + m[10] * m[10]});
        // Clip w of the item's origin: the view depth for a perspective, 1 for an orthographic view.
        const Matrix4& vp = viewProjection;
        const float w = vp(3, 0) * m[12] + vp(3, 1) * m[13] + vp(3, 2) * m[14] + vp(3, 3);
        // An origin on or behind the eye plane has no usable size on screen: dividing by w would
        // give infinity or a negative number.
        if (w <= 1e-4f) return MeshDetail::Coarse;
        // With a projection y scale of 1.732 and a frame 1080 pixels high, one unit spans about
        // 935 pixels at depth 1. A shape of scale 1 at depth 50 gets 18.7 pixels, below the
        // default 24, so it is coarse; at depth 30 it gets 31.2 and stays full.
        const float pixels = std::sqrt(scale2) * pixelsPerUnitAtOne / w;
        return pixels < coarseBelow ? MeshDetail::Coarse : MeshDetail::Full;
    }
};

} // namespace

Renderer3D::Renderer3D(GraphicsContext& context) : _context(context)
{
    auto program = gl::BuildProgram(VertexShader, FragmentShader);
    if (!program) {
        // The object stays usable: _program remains empty, which Draw checks.
        Log::Error("Renderer3D: " + program.Error());
    } else {
        _program = std::move(program).Value();
        const GLuint id = _program.Id();
        _uViewProjection = glGetUniformLocation(id, "uViewProjection");
        _uLightDirection = glGetUniformLocation(id, "uLightDirection");
        _uLightColor = glGetUniformLocation(id, "uLightColor");
        _uAmbient = glGetUniformLocation(id, "uAmbient");
        _uEye = glGetUniformLocation(id, "uEye");
        _uFogColor = glGetUniformLocation(id, "uFogColor");
        _uFog = glGetUniformLocation(id, "uFog");
    }
    _instanceBuffer = gl::MakeBuffer();
}

Renderer3D::~Renderer3D() = default;

void Renderer3D::Fill(std::span<const DrawItem> items, const DrawItem* ground, const RenderCamera& camera)
{
    // A counting sort by bucket: one pass counts, one pass places.
    const DetailPicker pick{camera.ViewProjection(),
                            camera.projection(1, 1) * 0.5f * static_cast<float>(_context.FrameSize().height),
                            _coarseBelowPixels};
    _buckets.resize(items.size());
    std::array<std::uint32_t, BucketCount> counts{};
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        // Keeping the bucket means detail is picked once per item and the placing pass cannot
        // disagree with the count. It is stored in a byte, so BucketCount must not exceed 256.
        _buckets[i] = static_cast<std::uint8_t>(Bucket(item.mesh, pick(item), IsBlended(item)));
        ++counts[_buckets[i]];
    }
    const int groundBucket = ground ? Bucket(ground->mesh, MeshDetail::Full, false) : 0;
    // The ground needs its own slot in the count, or the last item of its bucket would land in the
    // next bucket's range.
    if (ground) ++counts[static_cast<size_t>(groundBucket)];

    std::array<std::uint32_t, BucketCount> next{};
    std::uint32_t total = 0;
    _groups.clear();
    // Turns counts into start offsets: counts 3, 0, 2 give starts 0, 3, 3 and a total of 5. An
    // empty bucket makes no group, hence no draw call.
    for (int b = 0; b < BucketCount; ++b) {
        next[static_cast<size_t>(b)] = total;
        const std::uint32_t n = counts[static_cast<size_t>(b)];
        const int perBlend = PrimitiveMeshCount * MeshDetailCount;
        if (n > 0)
            _groups.push_back({static_cast<PrimitiveMesh>((b % perBlend) / MeshDetailCount),
                               static_cast<MeshDetail>(b % MeshDetailCount), b >= perBlend, total, n});
        total += n;
    }
    _instances.resize(total);
    auto place = [&](const DrawItem& item, int bucket) {
        InstanceData& d = _instances[next[static_cast<size_t>(bucket)]++];
        std::memcpy(d.model, item.model.m, sizeof d.model);
        d.color[0] = item.color.r;
        d.color[1] = item.color.g;
        d.color[2] = item.color.b;
        d.color[3] = item.color.a;
        d.params[0] = item.flicker;
        d.params[1] = item.glow;
        d.params[2] = d.params[3] = 0;
    };
    if (ground) place(*ground, groundBucket);
    for (size_t i = 0; i < items.size(); ++i) place(items[i], _buckets[i]);
}

// Points the mesh's vertex array at this group's slice of the instance buffer, again on every call
// because the offset depends on group.first. An instance is 24 floats, 96 bytes, so a group
// starting at instance 10 has base 960 and reads its first colour from byte 1024.
void Renderer3D::DrawGroup(const Group& group)
{
    glBindVertexArray(_meshes.VertexArray(group.mesh, group.detail));
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer.Id());
    // GLES 3.0 has no base instance, so the group's start goes into the attribute offsets.
    const size_t base = static_cast<size_t>(group.first) * sizeof(InstanceData);
    auto attribute = [&](GLuint slot, size_t offset) {
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<const void*>(base + offset));
        glVertexAttribDivisor(slot, 1);
    };
    for (GLuint c = 0; c < 4; ++c) attribute(ModelSlot + c, offsetof(InstanceData, model) + c * 4 * sizeof(float));
    attribute(ColorSlot, offsetof(InstanceData, color));
    attribute(ParamsSlot, offsetof(InstanceData, params));
    glDrawElementsInstanced(GL_TRIANGLES, _meshes.IndexCount(group.mesh, group.detail), GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(group.count));
}

RenderStats Renderer3D::Draw(const RenderCamera& camera, const DirectionalLight& light, const RenderEnvironment& environment,
                             std::span<const DrawItem> items)
{
    _lastStats = {};
    if (!_context.InFrame()) {
        Log::Warning("Renderer3D: Draw outside BeginFrame/EndFrame is skipped");
        return _lastStats;
    }
    if (!_program) return _lastStats;

    const Vector3 eye = camera.Position();
    DrawItem ground;
    if (environment.drawGround) {
        const float extent = environment.groundExtent;
        ground.mesh = PrimitiveMesh::Plane;
        ground.model = Matrix4::TRS({eye.x, environment.groundHeight, eye.z}, Quaternion::Identity(),
                                    {extent, 1.0f, extent});
        ground.color = environment.ground;
        // Fill files the ground as opaque without looking at its alpha, so the alpha has to be 1.
        ground.color.a = 1.0f;
    }
    Fill(items, environment.drawGround ? &ground : nullptr, camera);
    if (_instances.empty()) return _lastStats;

    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instances.size() * sizeof(InstanceData)),
                 _instances.data(), GL_STREAM_DRAW);

    glUseProgram(_program.Id());
    const Matrix4 viewProjection = camera.ViewProjection();
    glUniformMatrix4fv(_uViewProjection, 1, GL_FALSE, viewProjection.m);
    const Vector3 toLight = (-light.direction).Normalized();
    glUniform3f(_uLightDirection, toLight.x, toLight.y, toLight.z);
    glUniform3f(_uLightColor, light.color.r * light.intensity, light.color.g * light.intensity,
                light.color.b * light.intensity);
    glUniform3f(_uAmbient, light.ambient.r, light.ambient.g, light.ambient.b);
    glUniform3f(_uEye, eye.x, eye.y, eye.z);
    glUniform3f(_uFogColor, environment.fogColor.r, environment.fogColor.g, environment.fogColor.b);
    // An end equal to the start would divide by zero; a factor of 0 keeps the shader's fog term at
    // 0 for any distance.
    const bool fog = environment.fogEnd > environment.fogStart;
    glUniform2f(_uFog, environment.fogStart, fog ? 1.0f / (environment.fogEnd - environment.fogStart) : 0.0f);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Outward faces are clockwise on screen in the left-handed space (see Meshes.h).
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    bool blending = false;
    for (const Group& group : _groups) {
        if (group.blended && !blending) {
            blending = true;
            glEnable(GL_BLEND);
            // Alpha has its own factors so that blending over an opaque frame leaves it opaque:
            // 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Blended shapes are still tested against opaque depth but write none, so a near one
            // drawn early does not cut out those behind it.
            glDepthMask(GL_FALSE);
        }
        DrawGroup(group);
        ++_lastStats.drawCalls;
        _lastStats.instances += static_cast<int>(group.count);
    }

    // A depth clear obeys this mask too, so leaving it off would carry old depth into the next
    // frame.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return _lastStats;
}

} // namespace engine
