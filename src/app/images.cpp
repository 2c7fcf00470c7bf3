// Uploads image asset files into GL textures and sets the window icon.
#include "app/images.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include "app/app_state.h"
#include "app/image_file.h"

bool loadImageTexture(const std::string& path, ImageTexture& record) {
    ImageFile image;
    if (!readImageFile(path, image)) return false;

    // The current binding is remembered and put back after the upload, so other GL code finds its
    // texture still bound.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return false;
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is uploaded. GL's default minifying filter expects mipmaps, and without this
    // setting the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Row length 0 means rows follow each other at the image's own width, clearing any value other
    // code left behind.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows of 4-byte pixels are always 4-aligned, whatever the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));

    record.texture = texture;
    record.width = image.width;
    record.height = image.height;
    return true;
}

bool loadWindowIcon(GLFWwindow* window, const std::string& path) {
    if (!window) return false;
    ImageFile image;
    if (!readIconFile(path, image)) return false;
    // The struct only points at the pixels owned by the local image; GLFW copies them before
    // glfwSetWindowIcon returns.
    GLFWimage icon{image.width, image.height, image.pixels.data()};
    glfwSetWindowIcon(window, 1, &icon);
    return true;
}

// The results are ignored on purpose of independence: a picture that fails to load leaves its
// record as it was and does not stop the next.
void loadAppImages(AppState& app, const std::string& assetsFolder) {
    loadImageTexture(assetsFolder + "/logo.rgba", app.logoImage);
    loadImageTexture(assetsFolder + "/logo_small.rgba", app.smallLogoImage);
    loadImageTexture(assetsFolder + "/icon_small.rgba", app.smallIconImage);
}
