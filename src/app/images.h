// Image assets on screen: uploading an image file into an OpenGL texture,
// the window icon, and loading the program's three pictures at start-up.
#pragma once

#include <string>

#include "app/image_texture.h"

struct AppState;
struct GLFWwindow;

// Reads the image file and uploads it as a linear-filtered, edge-clamped RGBA
// texture; fills `record` and returns true on success. On failure (missing or
// broken file, no texture) the record is left as it was. Needs a current GL context.
bool loadImageTexture(const std::string& path, ImageTexture& record);

// Sets the window's only icon from an icon file; any failure keeps the default.
bool loadWindowIcon(GLFWwindow* window, const std::string& path);

// logo.rgba, logo_small.rgba and icon_small.rgba from the assets folder into
// logoImage, smallLogoImage and smallIconImage, in that order.
void loadAppImages(AppState& app, const std::string& assetsFolder);
