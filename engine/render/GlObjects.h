#pragma once
// Owning handles for GL objects and shader compilation.
// Every handle must be destroyed while the context that made it is alive and current
// (the renderers are torn down before their GraphicsContext).

#include <GLES3/gl3.h>

#include <string>
#include <utility>

#include "engine/platform/Result.h"

namespace engine::gl {

// A GL name with the function that deletes it; move-only.
template<void (*Delete)(GLuint)>
class Handle {
public:
    Handle() = default;
    explicit Handle(GLuint id) : _id(id) {}
    ~Handle() { Reset(); }
    Handle(Handle&& o) noexcept : _id(std::exchange(o._id, 0)) {}
    Handle& operator=(Handle&& o) noexcept
    {
        if (this != &o) {
            Reset();
            _id = std::exchange(o._id, 0);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    GLuint Id() const { return _id; }                  // 0 when empty
    explicit operator bool() const { return _id != 0; }
    void Reset()
    {
        if (_id != 0) Delete(_id);
        _id = 0;
    }

private:
    GLuint _id = 0;
};

void DeleteBuffer(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteTexture(GLuint id);
void DeleteFramebuffer(GLuint id);
void DeleteRenderbuffer(GLuint id);
void DeleteProgram(GLuint id);

using Buffer = Handle<DeleteBuffer>;
using VertexArray = Handle<DeleteVertexArray>;
using Texture = Handle<DeleteTexture>;
using Framebuffer = Handle<DeleteFramebuffer>;
using Renderbuffer = Handle<DeleteRenderbuffer>;
using Program = Handle<DeleteProgram>;

Buffer MakeBuffer();
VertexArray MakeVertexArray();
Texture MakeTexture();
Framebuffer MakeFramebuffer();
Renderbuffer MakeRenderbuffer();

// Compiles and links a program from GLSL ES 3.00 sources; the error names the failing stage and the log.
Result<Program> BuildProgram(const char* vertexSource, const char* fragmentSource);

} // namespace engine::gl
