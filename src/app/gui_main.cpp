// Start-up, main loop and shutdown of the windowed program.
//
// Two environment variables drive unattended runs (tests, screenshots):
// LUMESTACK_TEST_FRAMES=N closes the window after N drawn frames, as if the
// user had closed it; LUMESTACK_TEST_SCREENSHOT=path.png saves the last
// drawn frame as a PNG. The command line is not affected.
#include "app/gui_main.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <stb/stb_image_write.h>

#include "app/app_state.h"
#include "app/documents.h"
#include "app/file_dialogs.h"
#include "app/frame.h"
#include "app/images.h"
#include "app/style.h"
#include "app/tiles.h"
#include "examples/examples.h"
#include "layout/layout_file.h"

namespace {

void glfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description ? description : "");
}

// A whole positive frame count, or 0 (run until closed) for anything else.
long testFrameLimit() {
    const char* text = std::getenv("LUMESTACK_TEST_FRAMES");
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n <= 0) {
        std::fprintf(stderr, "Ignoring LUMESTACK_TEST_FRAMES=%s: not a positive whole number\n", text);
        return 0;
    }
    return n;
}

// Reads back the frame just drawn (before the swap) and writes it as PNG.
bool saveScreenshot(GLFWwindow* window, const char* path) {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The GUI's blending leaves partial alpha in the frame buffer; the
    // screen shows it opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    stbi_flip_vertically_on_write(1);
    const bool ok = stbi_write_png(path, w, h, 4, pixels.data(), w * 4) != 0;
    stbi_flip_vertically_on_write(0);
    if (!ok) std::fprintf(stderr, "Could not write the screenshot %s\n", path);
    return ok;
}

GLFWwindow* createWindow() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, 4);
    const char* title = "Lumestack 1.0.0 - Corvane";
    GLFWwindow* window = glfwCreateWindow(1520, 920, title, nullptr, nullptr);
    if (!window) {
        // Some X servers (Xvfb among them) offer no multisampled visual; the
        // program works without it, only the edges are less smooth.
        glfwWindowHint(GLFW_SAMPLES, 0);
        window = glfwCreateWindow(1520, 920, title, nullptr, nullptr);
        if (window) std::fprintf(stderr, "Multisampling is not available; continuing without it.\n");
    }
    return window;
}

void openCommandLineFile(AppState& app, const std::string& path) {
    Bench bench;
    std::string error;
    if (loadLayoutFile(path, bench, &error)) {
        adoptBench(app, bench);
        app.currentFile = path;
    } else {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
}

}  // namespace

int runGui(const ProgramPaths& paths, const std::string& pendingFile) {
    glfwSetErrorCallback(glfwError);
    if (!glfwInit()) {
        std::fprintf(stderr, "Could not initialise the window system.\n");
        return 1;
    }
    GLFWwindow* window = createWindow();
    if (!window) {
        std::fprintf(stderr, "Could not create an OpenGL 3.3 window. Check the graphics driver.\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    float scaleX = 1, scaleY = 1;
    glfwGetWindowContentScale(window, &scaleX, &scaleY);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    loadWindowIcon(window, paths.assetsFolder + "/icon.rgba");

    ImGuiIO& io = ImGui::GetIO();
    // The library keeps the pointer: the string must outlive the context.
    const std::string settingsFile = paths.settingsFile;
    io.IniFilename = settingsFile.empty() ? nullptr : settingsFile.c_str();
    io.ConfigWindowsMoveFromTitleBarOnly = true;

    {
        AppState app;
        app.uiScale = std::max(1.0f, scaleX);
        installLayoutSettings(app);
        loadFonts(app, paths.fontsFolder);
        applyStyle(app.uiScale);
        adoptBench(app, buildExample(0));
        app.nativeDialogsAvailable = nativeFileDialogsAvailable();
        if (!pendingFile.empty()) openCommandLineFile(app, pendingFile);

        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init("#version 330");
        loadAppImages(app, paths.assetsFolder);

        const long frameLimit = testFrameLimit();
        const char* screenshot = std::getenv("LUMESTACK_TEST_SCREENSHOT");
        long framesDrawn = 0;

        while (!app.quitRequested && !glfwWindowShouldClose(window)) {
            glfwPollEvents();
            if (glfwGetWindowAttrib(window, GLFW_ICONIFIED)) {
                glfwWaitEventsTimeout(0.1);
                continue;
            }
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            ImGui::NewFrame();
            runFrame(app);
            ImGui::Render();
            int fbWidth = 0, fbHeight = 0;
            glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
            glViewport(0, 0, fbWidth, fbHeight);
            glClearColor(0.082f, 0.098f, 0.125f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

            framesDrawn++;
            const bool lastTestFrame = frameLimit > 0 && framesDrawn >= frameLimit;
            if (lastTestFrame && screenshot && *screenshot) saveScreenshot(window, screenshot);
            glfwSwapBuffers(window);
            runNativeDialogStep(app);
            if (lastTestFrame) glfwSetWindowShouldClose(window, GLFW_TRUE);
        }

        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        // Writes the GUI layout settings file, which asks app for the tile shares.
        ImGui::DestroyContext();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
