#pragma once
// Draws the UI over the frame: rounded rects and stars with fill amounts, text and clip rects, in canvas
// units (see CanvasSpace.h), in submission order.
//
// One pass is Begin, any number of Draw calls and clips, End. Shapes are batched into as few draw
// calls as the order allows: a new call starts only where a text needs another texture or the clip
// changes. Rounded corners come from a distance field in the fragment shader, antialiased over
// one pixel.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/CanvasSpace.h"
#include "engine/render/GlObjects.h"
#include "engine/render/Renderer3D.h"
#include "engine/render/TextCache.h"

namespace engine {

class GraphicsContext;

enum class RectFill : std::uint8_t {
    Horizontal,   // shows the left part, fillAmount of the width
    Vertical,     // shows the bottom part, fillAmount of the height
    Radial,       // shows a sector from the top, clockwise, fillAmount of 360 degrees
};

enum class RectShape : std::uint8_t {
    Box,    // the rect, its corners rounded by cornerRadius
    Star,   // a five-pointed star, point up, as large as fits centred in the rect; cornerRadius rounds its points
};

struct RectStyle {
    Color color = Color::White();
    float cornerRadius = 0.0f;                   // canvas units; limited to half the shorter side
    RectFill fill = RectFill::Horizontal;
    float fillAmount = 1.0f;                     // 0..1; 1 shows the whole rect whatever the method
    RectShape shape = RectShape::Box;
};

enum class TextVerticalAlign : std::uint8_t { Top, Middle, Bottom };

struct TextStyle {
    float size = 48.0f;                          // font size in canvas units
    Color color = Color::White();
    TextAlign align = TextAlign::Center;         // within the rect's width
    TextVerticalAlign vertical = TextVerticalAlign::Middle;
    bool bold = false;
    bool wrap = false;                           // break lines at the rect's width
};

class Renderer2D {
public:
    // The context must outlive the renderer; fonts that fail to open are logged and their text skipped.
    explicit Renderer2D(GraphicsContext& context, FontFiles fonts = {});
    ~Renderer2D();
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;

    // ---- pass
    void Begin();                                // starts a pass over the current frame; the canvas follows the frame size
    void Begin(float pixelsPerUnit);             // the same with the layout's own scale instead of the default rule
    RenderStats End();                           // draws everything submitted since Begin
    const CanvasSpace& Canvas() const { return _canvas; }   // of the current (or latest) pass

    // ---- drawing (between Begin and End)
    void DrawRect(const CanvasRect& rect, const RectStyle& style);
    void DrawText(const CanvasRect& rect, std::string_view text, const TextStyle& style);
    void PushClip(const CanvasRect& rect);       // later drawing shows only inside rect and every enclosing clip
    void PopClip();

    // Size of the text in canvas units at the current canvas scale (wrapped at wrapWidth canvas units when above 0).
    Vector2 MeasureText(std::string_view text, float size, bool bold = false, float wrapWidth = 0.0f);

    TextCache& Text() { return _text; }          // the texture cache, for inspection

private:
    struct Vertex {
        float position[2];   // canvas units
        float local[2];      // from the rect centre, canvas units
        float halfSize[2];
        float color[4];
        float shape[4];      // corner radius, fill (0 none, 1 horizontal, 2 vertical, 3 radial), fill amount, kind (0 box, 1 text, 2 star)
        float uv[2];
    };
    struct Batch {
        std::uint32_t firstQuad;
        std::uint32_t quadCount;
        GLuint texture;      // 0 while the batch has no text
        int clip;            // index into _clips, -1 for none
    };
    struct PixelClip {
        int x, y, width, height;   // GL scissor box, bottom-up
    };

    void AddQuad(const CanvasRect& rect, const Vertex& prototype, GLuint texture);
    int PixelSizeFor(float canvasSize) const;

    GraphicsContext& _context;
    TextCache _text;
    gl::Program _program;
    gl::VertexArray _vao;
    gl::Buffer _vertexBuffer;
    gl::Buffer _indexBuffer;
    std::uint32_t _indexCapacityQuads = 0;
    CanvasSpace _canvas;
    bool _inPass = false;
    std::vector<Vertex> _vertices;
    std::vector<Batch> _batches;
    std::vector<PixelClip> _clips;         // every clip used this pass
    std::vector<CanvasRect> _clipStack;    // canvas rects, innermost last
    int _currentClip = -1;
    bool _clippedAway = false;             // the current clip is empty: drawing is dropped
    GLint _uCanvasSize = -1, _uTexture = -1;
};

} // namespace engine
