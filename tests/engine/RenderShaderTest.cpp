// The built-in programs also compile as OpenGL ES 3.0 (phones), with only the version
// line changed. Needs an X display with Mesa, which offers ES contexts.
#include <gtest/gtest.h>
#include "engine/render/Shaders.h"
#include <SDL.h>
#include <epoxy/gl.h>
#include <cstdlib>
#include <string>

namespace {

// Builds each pairing of vertex and fragment source under several feature sets in a real OpenGL ES
// 3.0 context and expects clean compiles and links. A hidden window supplies the context; without
// a display or such a context the test skips instead of failing. Four feature sets times four
// programs give 16 links and 32 shader compiles, with failures carrying the driver's log.
TEST(RenderShaders, EveryProgramCompilesAndLinksAsGLES30) {
    // Checked before SDL starts, because a failed video init below counts as a failure, not a
    // skip.
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    // SDL reads these attributes when it creates the window and context, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* w = SDL_CreateWindow("es", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext ctx = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!ctx) {
        if (w) SDL_DestroyWindow(w);
        GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << SDL_GetError();
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // ES drivers begin this string with "OpenGL ES", so a desktop context handed back instead is
    // caught here.
    ASSERT_NE(std::string(version ? version : "").find("OpenGL ES 3"), std::string::npos) << version;
    using namespace eng::shaders;
    struct Pair {
        const char* name;
        const char* vs;
        const char* fs;
    };
    const Pair programs[] = {{"Standard", MeshVS, LitFS},
                             {"Unlit", MeshVS, UnlitFS},
                             {"Shadow", ShadowVS, ShadowFS},
                             {"Skybox", SkyVS, SkyFS}};
    // Every switch in at least one build: none, all, and the fog and shadow modes between.
    const Features builds[] = {
        {}, {true, true, 2, 3, false, false, true}, {false, false, 1, 1, true, true}, {true, false, 0, 2, false, true}};
    for (const Features& f : builds)
        for (const Pair& p : programs) {
            SCOPED_TRACE(std::string(p.name) + " cut " + std::to_string(f.alphaTest) + " lights " +
                         std::to_string(f.lights) + " shadows " + std::to_string(f.shadows) + " fog " +
                         std::to_string(f.fog));
            const std::string head = Header(true, f);
            GLuint prog = glCreateProgram();
            for (auto [type, src] : {std::pair{GLenum(GL_VERTEX_SHADER), p.vs}, {GLenum(GL_FRAGMENT_SHADER), p.fs}}) {
                // The header goes first because GLSL wants its version line ahead of other code.
                std::string text = head + Common + src;
                const char* c = text.c_str();
                GLuint s = glCreateShader(type);
                glShaderSource(s, 1, &c, nullptr);
                glCompileShader(s);
                GLint ok = 0;
                glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
                char log[2048] = {0};
                glGetShaderInfoLog(s, sizeof log, nullptr, log);
                // EXPECT lets the loop go on, so one run reports every broken combination.
                EXPECT_TRUE(ok) << log;
                glAttachShader(prog, s);
                // An attached shader is only marked here; GL frees it when the program is deleted.
                glDeleteShader(s);
            }
            glLinkProgram(prog);
            GLint linked = 0;
            glGetProgramiv(prog, GL_LINK_STATUS, &linked);
            char log[2048] = {0};
            glGetProgramInfoLog(prog, sizeof log, nullptr, log);
            EXPECT_TRUE(linked) << log;
            glDeleteProgram(prog);
        }
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
    // These attributes are process-wide and outlast the window, so a later window could otherwise
    // inherit the ES profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

} // namespace
