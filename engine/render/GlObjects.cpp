/*
 * Makes and deletes GL objects for the owning handles and builds shader programs. BuildProgram
 * compiles the vertex stage, then the fragment stage, links them, and returns the program or the
 * driver's log as an error. Shader objects are plain ids, so each way out deletes those made so
 * far by hand.
 */
#include "engine/render/GlObjects.h"

#include <algorithm>
#include <vector>

namespace engine::gl {

// GL's delete calls mostly take a count and an array; these wrappers give them all the one-id
// signature that Handle's template argument needs.
void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void DeleteRenderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
void DeleteProgram(GLuint id) { glDeleteProgram(id); }

Buffer MakeBuffer()
{
    GLuint id = 0;
    // This only reserves a name; the object itself comes into being when the name is first bound.
    glGenBuffers(1, &id);
    return Buffer(id);
}

VertexArray MakeVertexArray()
{
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return VertexArray(id);
}

Texture MakeTexture()
{
    GLuint id = 0;
    glGenTextures(1, &id);
    return Texture(id);
}

Framebuffer MakeFramebuffer()
{
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    return Framebuffer(id);
}

Renderbuffer MakeRenderbuffer()
{
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    return Renderbuffer(id);
}

namespace {

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so the text is terminated even when there is no log and GL writes
    // nothing.
    std::vector<char> text(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return text.data();
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    return text.data();
}

// Shader objects are only needed until the program links, so they stay local.
GLuint Compile(GLenum stage, const char* source, std::string& error)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log belongs to the shader, so it is read before the delete below.
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader failed to compile: " + ShaderLog(shader);
        glDeleteShader(shader);
        // GL never names a shader 0, so 0 can mean failure.
        return 0;
    }
    return shader;
}

} // namespace

Result<Program> BuildProgram(const char* vertexSource, const char* fragmentSource)
{
    std::string error;
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (vs == 0) return Result<Program>::Failure(error);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return Result<Program>::Failure(error);
    }
    Program program(glCreateProgram());
    glAttachShader(program.Id(), vs);
    glAttachShader(program.Id(), fs);
    glLinkProgram(program.Id());
    // A shader still attached is only marked here and goes when the program does, so this serves a
    // failed link too.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program.Id(), GL_LINK_STATUS, &ok);
    // The log is copied into the error before `program` deletes itself on return.
    if (ok != GL_TRUE) return Result<Program>::Failure("program failed to link: " + ProgramLog(program.Id()));
    return Result<Program>::Success(std::move(program));
}

} // namespace engine::gl
