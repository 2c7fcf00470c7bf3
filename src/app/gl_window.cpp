#include "app/gl_window.h"

#include <GLFW/glfw3.h>
#include <GL/gl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kTitle = "Lumestack 1.0.0 - Corvane";

void contextHints() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
}

// The sample count is fixed when a window is created, before its context can
// say which renderer stands behind it. So a hidden 1 x 1 window with the same
// kind of context is made first, asked for its renderer and destroyed; the
// main window is then created once, with the count that fits. An empty
// string means the probe failed.
std::string probeRenderer() {
    glfwDefaultWindowHints();
    contextHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* probe = glfwCreateWindow(1, 1, "probe", nullptr, nullptr);
    glfwDefaultWindowHints();
    if (!probe) return "";
    GLFWwindow* previous = glfwGetCurrentContext();
    glfwMakeContextCurrent(probe);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string name = renderer ? renderer : "";
    glfwMakeContextCurrent(previous);
    glfwDestroyWindow(probe);
    return name;
}

// LUMESTACK_TEST_MSAA=0 or 4; -1 when unset or anything else.
int samplesOverride() {
    const char* text = std::getenv("LUMESTACK_TEST_MSAA");
    if (!text || !*text) return -1;
    if (std::strcmp(text, "0") == 0) return 0;
    if (std::strcmp(text, "4") == 0) return 4;
    std::fprintf(stderr, "Ignoring LUMESTACK_TEST_MSAA=%s: not 0 or 4\n", text);
    return -1;
}

}  // namespace

bool isSoftwareRenderer(const char* renderer) {
    if (!renderer) return false;
    std::string lower(renderer);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swr", "swrast", "software rasterizer", "software renderer",
                             "gdi generic", "basic render driver"}) {
        const size_t at = lower.find(name);
        if (at == std::string::npos) continue;
        // Whole words only: "swr" must not match inside another name.
        const size_t end = at + std::strlen(name);
        const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
        const bool endOk = end == lower.size() || !std::isalnum(static_cast<unsigned char>(lower[end]));
        if (startOk && endOk) return true;
    }
    return false;
}

GLFWwindow* createMainWindow() {
    int samples = samplesOverride();
    if (samples < 0) samples = isSoftwareRenderer(probeRenderer().c_str()) ? 0 : 4;

    glfwDefaultWindowHints();
    contextHints();
    glfwWindowHint(GLFW_SAMPLES, samples);
    GLFWwindow* window = glfwCreateWindow(1520, 920, kTitle, nullptr, nullptr);
    if (!window && samples > 0) {
        // Some X servers offer no multisampled visual; the program works
        // without it, only the edges are less smooth.
        glfwWindowHint(GLFW_SAMPLES, 0);
        window = glfwCreateWindow(1520, 920, kTitle, nullptr, nullptr);
        if (window) std::fprintf(stderr, "Multisampling is not available; continuing without it.\n");
    }
    return window;
}
