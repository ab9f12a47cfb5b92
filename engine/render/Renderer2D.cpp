/*
 * Queues rectangles, stars and text as quads in canvas units and draws them in as few calls as
 * their order allows. Begin fixes the canvas scale and empties the queues, the Draw calls append
 * four vertices per quad through AddQuad, and End uploads everything and issues one draw per
 * batch. PushClip and PopClip set the clip that later quads carry, so clipping follows call order
 * as well. One shader serves all quads, choosing between shape and text by a code in the vertex,
 * which lets both share a batch.
 */
#include "engine/render/Renderer2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/platform/Log.h"
#include "engine/render/GraphicsContext.h"

namespace engine {

namespace {

// Canvas y grows downwards and clip space y upwards, hence the reversed sign: on a 540 x 960
// canvas (0, 0) maps to (-1, 1) and (540, 960) to (1, -1). The attribute locations must match the
// slots set up in the constructor. aShape holds the corner radius, the fill direction, the fill
// amount and the kind of quad: 0 rectangle, 1 text, 2 star.
const char* VertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalfSize;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec2 aUv;
uniform vec2 uCanvasSize;
out vec2 vLocal;
out vec2 vHalfSize;
out vec4 vColor;
out vec4 vShape;
out vec2 vUv;
void main() {
    vLocal = aLocal;
    vHalfSize = aHalfSize;
    vColor = aColor;
    vShape = aShape;
    vUv = aUv;
    vec2 ndc = vec2(aPosition.x / uCanvasSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uCanvasSize.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

// Codes arrive as floats, so they are compared against halves. Edges fade over one pixel: a point
// on the outline gets coverage 0.5, one a quarter pixel outside gets 0.25. fwidth runs before any
// branch because derivatives are undefined in non-uniform control flow; textureLod avoids them for
// the same reason. A partial fill cuts the coverage again: with half width 100 and amount 0.25 the
// horizontal edge lies at -100 + 50 = -50. A star is shrunk by the corner radius and its distance
// then reduced by it, which rounds the points without enlarging it.
const char* FragmentShader = R"(#version 300 es
precision highp float;
in vec2 vLocal;
in vec2 vHalfSize;
in vec4 vColor;
in vec4 vShape;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
const float TwoPi = 6.28318530718;
// Signed distance to a rounded box of half size b and corner radius r: negative inside.
float RoundedBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;
}
// Signed distance to a five-pointed star pointing up (y up), outer radius r, inner radius r * inner.
float Star(vec2 p, float r, float inner) {
    const vec2 k1 = vec2(0.809016994, -0.587785252);   // cos and -sin of 36 degrees
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = inner * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
void main() {
    float pixel = max(fwidth(vLocal.x), 1e-4);   // canvas units per pixel
    float alpha = vColor.a;
    if (vShape.w > 0.5 && vShape.w < 1.5) {
        alpha *= textureLod(uTexture, vUv, 0.0).r;
    } else {
        float radius = min(vShape.x, min(vHalfSize.x, vHalfSize.y));
        float d;
        if (vShape.w > 1.5) {
            // The star's lower points reach 0.81 of its radius, so it is lifted to sit centred;
            // canvas y grows downwards, the star's formula upwards.
            float r = min(vHalfSize.x / 0.9511, vHalfSize.y / 0.9045);
            vec2 p = vec2(vLocal.x, 0.0955 * r - vLocal.y);
            d = Star(p, r - radius, 0.5) - radius;
        } else {
            d = RoundedBox(vLocal, vHalfSize, radius);
        }
        float coverage = clamp(0.5 - d / pixel, 0.0, 1.0);
        float amount = vShape.z;
        if (vShape.y > 0.5 && amount < 1.0) {
            if (amount <= 0.0) discard;
            if (vShape.y < 1.5) {
                float edge = -vHalfSize.x + 2.0 * vHalfSize.x * amount;
                coverage *= clamp(0.5 + (edge - vLocal.x) / pixel, 0.0, 1.0);
            } else if (vShape.y < 2.5) {
                // y grows downwards, so the filled part starts at the bottom edge.
                float edge = vHalfSize.y - 2.0 * vHalfSize.y * amount;
                coverage *= clamp(0.5 + (vLocal.y - edge) / pixel, 0.0, 1.0);
            } else {
                // Clockwise from the top in y-down canvas space; sector edges soften over a pixel of arc.
                float angle = atan(vLocal.x, -vLocal.y);
                if (angle < 0.0) angle += TwoPi;
                float len = length(vLocal);
                float toEnd = (amount * TwoPi - angle) * len;
                float fromStart = angle * len;
                coverage *= clamp(0.5 + min(toEnd, fromStart) / pixel, 0.0, 1.0);
            }
        }
        alpha *= coverage;
    }
    if (alpha <= 0.0) discard;
    fragColor = vec4(vColor.rgb, alpha);
}
)";

// Scissor boxes snap outwards to whole pixels so a clip never hides a row it touches.
int FloorPx(float v) { return static_cast<int>(std::floor(v + 1e-3f)); }
// The small tolerance absorbs float noise: an edge that scales to 100.0004 gives 100, not 101.
int CeilPx(float v) { return static_cast<int>(std::ceil(v - 1e-3f)); }

} // namespace

// Needs a current context. If the shaders fail to build, the error is logged and the object stays
// usable, but End then draws nothing.
Renderer2D::Renderer2D(GraphicsContext& context, FontFiles fonts) : _context(context), _text(std::move(fonts))
{
    auto program = gl::BuildProgram(VertexShader, FragmentShader);
    if (!program) {
        Log::Error("Renderer2D: " + program.Error());
    } else {
        _program = std::move(program).Value();
        _uCanvasSize = glGetUniformLocation(_program.Id(), "uCanvasSize");
        _uTexture = glGetUniformLocation(_program.Id(), "uTexture");
    }
    _vao = gl::MakeVertexArray();
    _vertexBuffer = gl::MakeBuffer();
    _indexBuffer = gl::MakeBuffer();
    glBindVertexArray(_vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer.Id());
    // Each pointer captures the vertex buffer bound above, so End only has to bind the vertex
    // array and refill that buffer.
    auto attribute = [](GLuint slot, GLint size, size_t offset) {
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(Vertex, position));
    attribute(1, 2, offsetof(Vertex, local));
    attribute(2, 2, offsetof(Vertex, halfSize));
    attribute(3, 4, offsetof(Vertex, color));
    attribute(4, 4, offsetof(Vertex, shape));
    attribute(5, 2, offsetof(Vertex, uv));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer.Id());
    // The vertex array is released before other bindings change, so it keeps its index buffer.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

Renderer2D::~Renderer2D() = default;

void Renderer2D::Begin()
{
    const PixelSize size = _context.FrameSize();
    Begin(CanvasSpace(size.width, size.height).Scale());
}

// Belongs between BeginFrame and EndFrame, where the frame size is fixed; the canvas and the
// scissor boxes are computed from it. The scale stays in force after End, so MeasureText uses that
// of the latest Begin.
void Renderer2D::Begin(float pixelsPerUnit)
{
    if (_inPass) Log::Warning("Renderer2D: Begin without End; the unfinished pass is dropped");
    const PixelSize size = _context.FrameSize();
    _canvas = CanvasSpace(size.width, size.height, pixelsPerUnit);
    _vertices.clear();
    _batches.clear();
    _clips.clear();
    _clipStack.clear();
    _currentClip = -1;
    _clippedAway = false;
    _inPass = true;
}

// Font sizes are whole pixels and at least 1: size 14 at scale 1.5 gives 21, and a very small size
// does not round down to 0.
int Renderer2D::PixelSizeFor(float canvasSize) const
{
    return std::max(1, static_cast<int>(std::lround(canvasSize * _canvas.Scale())));
}

// Only the last batch is considered, so quads are drawn in call order. Plain shapes never sample
// the texture and fit into any batch with the same clip; text needs a batch with its own texture
// or with none yet. Rectangle, text A, rectangle, text B thus becomes two batches, the first
// holding three quads.
void Renderer2D::AddQuad(const CanvasRect& rect, const Vertex& prototype, GLuint texture)
{
    const bool textured = texture != 0;
    Batch* batch = _batches.empty() ? nullptr : &_batches.back();
    const bool fits = batch && batch->clip == _currentClip &&
                      (!textured || batch->texture == 0 || batch->texture == texture);
    if (!fits) {
        // Must come before the vertices are appended, since the vertex count gives the index of
        // the batch's first quad.
        _batches.push_back({static_cast<std::uint32_t>(_vertices.size() / 4), 0, 0, _currentClip});
        batch = &_batches.back();
    }
    if (textured) batch->texture = texture;
    ++batch->quadCount;

    const float hx = rect.width * 0.5f, hy = rect.height * 0.5f;
    // Corners run top left, top right, bottom right, bottom left; the index pattern in End relies
    // on this order.
    const float cornersX[4] = {rect.x, rect.Right(), rect.Right(), rect.x};
    const float cornersY[4] = {rect.y, rect.y, rect.Bottom(), rect.Bottom()};
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        Vertex vertex = prototype;
        vertex.position[0] = cornersX[i];
        vertex.position[1] = cornersY[i];
        // Measured from the quad's centre, which the shader's distance formulas expect: a
        // rectangle 40 wide runs from -20 to 20.
        vertex.local[0] = cornersX[i] - (rect.x + hx);
        vertex.local[1] = cornersY[i] - (rect.y + hy);
        vertex.halfSize[0] = hx;
        vertex.halfSize[1] = hy;
        vertex.uv[0] = u[i];
        vertex.uv[1] = v[i];
        _vertices.push_back(vertex);
    }
}

void Renderer2D::DrawRect(const CanvasRect& rect, const RectStyle& style)
{
    if (!_inPass) {
        Log::Warning("Renderer2D: DrawRect outside Begin/End is skipped");
        return;
    }
    // Invisible rectangles are dropped here and cost neither vertices nor a batch.
    if (_clippedAway || rect.Empty() || style.color.a <= 0.0f) return;
    const float amount = Clamp01(style.fillAmount);
    if (amount <= 0.0f) return;
    Vertex v{};
    v.color[0] = style.color.r;
    v.color[1] = style.color.g;
    v.color[2] = style.color.b;
    v.color[3] = style.color.a;
    // Only negative radii are corrected here; the shader limits large ones to half the shorter
    // side.
    v.shape[0] = std::max(style.cornerRadius, 0.0f);
    // A full rectangle gets code 0 whatever its direction, so the shader skips the fill cut.
    v.shape[1] = amount >= 1.0f                     ? 0.0f
                 : style.fill == RectFill::Horizontal ? 1.0f
                 : style.fill == RectFill::Vertical   ? 2.0f
                                                      : 3.0f;
    v.shape[2] = amount;
    v.shape[3] = style.shape == RectShape::Star ? 2.0f : 0.0f;
    AddQuad(rect, v, 0);
}

void Renderer2D::DrawText(const CanvasRect& rect, std::string_view text, const TextStyle& style)
{
    if (!_inPass) {
        Log::Warning("Renderer2D: DrawText outside Begin/End is skipped");
        return;
    }
    if (_clippedAway || text.empty() || style.color.a <= 0.0f) return;
    const float scale = _canvas.Scale();
    // 0 stands for no wrapping, so a very narrow rectangle is raised to 1 pixel to keep wrapping
    // on.
    const int wrap = style.wrap ? std::max(1, static_cast<int>(std::floor(rect.width * scale))) : 0;
    const TextTexture* t = _text.Get(text, PixelSizeFor(style.size), style.bold, wrap, style.align);
    if (t == nullptr) return;

    // Placed in whole pixels so glyphs stay as sharp as SDL_ttf drew them.
    const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    const float left = rect.x * scale, top = rect.y * scale;
    const float rw = rect.width * scale, rh = rect.height * scale;
    float x = left;
    // Text wider than the rectangle is not cut: 140 pixels centred in 100 start 20 pixels to the
    // left and overhang both sides equally. Clipping it takes a PushClip.
    if (style.align == TextAlign::Center) x = left + (rw - w) * 0.5f;
    else if (style.align == TextAlign::Right) x = left + rw - w;
    float y = top;
    if (style.vertical == TextVerticalAlign::Middle) y = top + (rh - h) * 0.5f;
    else if (style.vertical == TextVerticalAlign::Bottom) y = top + rh - h;
    // The size is the texture's own divided by the scale, so one texel covers one pixel.
    const CanvasRect placed{std::round(x) / scale, std::round(y) / scale, w / scale, h / scale};

    Vertex v{};
    v.color[0] = style.color.r;
    v.color[1] = style.color.g;
    v.color[2] = style.color.b;
    v.color[3] = style.color.a;
    v.shape[3] = 1.0f;
    AddQuad(placed, v, t->texture);
}

// Uses the same pixel size and wrap rounding as DrawText, so the result matches what would be
// drawn, converted back to canvas units.
Vector2 Renderer2D::MeasureText(std::string_view text, float size, bool bold, float wrapWidth)
{
    const float scale = _canvas.Scale();
    const int wrap = wrapWidth > 0 ? std::max(1, static_cast<int>(std::floor(wrapWidth * scale))) : 0;
    const TextTexture* t = _text.Get(text, PixelSizeFor(size), bold, wrap);
    if (t == nullptr) return {};
    return {static_cast<float>(t->width) / scale, static_cast<float>(t->height) / scale};
}

void Renderer2D::PushClip(const CanvasRect& rect)
{
    // Clips nest: an inner one can only narrow the enclosing one.
    const CanvasRect clip = _clipStack.empty() ? rect : _clipStack.back().Intersection(rect);
    _clipStack.push_back(clip);
    // While the clip is empty the Draw calls return early, until a PopClip restores a visible one.
    _clippedAway = clip.Empty();
    const float s = _canvas.Scale();
    const int x0 = FloorPx(clip.x * s), x1 = CeilPx(clip.Right() * s);
    const int y0 = FloorPx(clip.y * s), y1 = CeilPx(clip.Bottom() * s);
    // glScissor counts y from the bottom: on a 960-pixel-high canvas, rows 100 to 300 give y = 660
    // and height 200. Negative sizes would be a GL error, hence the limit at 0.
    _clips.push_back({x0, _canvas.PixelHeight() - y1, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    // Entries stay in the list until the next Begin, because queued batches refer to them by
    // index.
    _currentClip = static_cast<int>(_clips.size()) - 1;
}

void Renderer2D::PopClip()
{
    if (_clipStack.empty()) {
        Log::Warning("Renderer2D: PopClip without PushClip is ignored");
        return;
    }
    _clipStack.pop_back();
    if (_clipStack.empty()) {
        _currentClip = -1;
        _clippedAway = false;
        return;
    }
    // Back to the enclosing clip: a new entry keeps batch boundaries simple.
    const CanvasRect outer = _clipStack.back();
    // Taken off first because PushClip puts it back; otherwise the stack would grow by one with
    // each nested pop.
    _clipStack.pop_back();
    PushClip(outer);
}

RenderStats Renderer2D::End()
{
    RenderStats stats;
    if (!_inPass) {
        Log::Warning("Renderer2D: End without Begin is ignored");
        return stats;
    }
    // Cleared before the early return, so a pass with nothing to draw still counts as ended.
    _inPass = false;
    if (!_clipStack.empty()) Log::Warning("Renderer2D: a clip was still pushed at End");
    if (_batches.empty() || !_program || !_context.InFrame()) {
        // Text may have been fetched even though nothing is drawn, so the cache is trimmed here
        // too.
        _text.Trim();
        return stats;
    }

    const auto quads = static_cast<std::uint32_t>(_vertices.size() / 4);
    glBindVertexArray(_vao.Id());
    // The indices depend only on a quad's number, so the buffer is rewritten only when it must
    // grow. Doubling keeps that rare: with room for 100 quads, a pass of 120 makes room for 200.
    if (quads > _indexCapacityQuads) {
        _indexCapacityQuads = std::max(quads, _indexCapacityQuads * 2);
        std::vector<std::uint32_t> indices;
        indices.reserve(static_cast<size_t>(_indexCapacityQuads) * 6);
        // Two triangles per quad: quad 3 gives 12, 13, 14 and 12, 14, 15.
        for (std::uint32_t q = 0; q < _indexCapacityQuads; ++q)
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + i);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer.Id());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)), _vertices.data(),
                 GL_STREAM_DRAW);

    glUseProgram(_program.Id());
    glUniform2f(_uCanvasSize, _canvas.Size().x, _canvas.Size().y);
    glUniform1i(_uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    // Order alone decides what covers what, so depth is neither tested nor written.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha adds up towards opaque so the frame stays opaque where the UI is translucent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // No clip has this value (-1 is none), so the first batch sets the scissor state whatever was
    // left before.
    int scissor = -2;
    for (const Batch& batch : _batches) {
        if (batch.clip != scissor) {
            scissor = batch.clip;
            if (scissor < 0) {
                glDisable(GL_SCISSOR_TEST);
            } else {
                const PixelClip& c = _clips[static_cast<size_t>(scissor)];
                glEnable(GL_SCISSOR_TEST);
                glScissor(c.x, c.y, c.width, c.height);
            }
        }
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        // The offset is in bytes: a batch starting at quad 10 begins at 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<size_t>(batch.firstQuad) * 6 * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        stats.instances += static_cast<int>(batch.quadCount);
    }

    // Scissor and depth mask also limit glClear, so leaving them set would spoil the clearing of
    // the next frame.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Every texture of this pass has been drawn, so any of them may go now.
    _text.Trim();
    return stats;
}

} // namespace engine
