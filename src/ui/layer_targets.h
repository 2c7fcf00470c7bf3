// Offscreen pictures for the canvas layers, in the GUI's OpenGL context: a
// texture with a framebuffer to draw into, the copy of one onto another and
// onto the screen.
#pragma once

struct ImDrawData;
struct ImDrawList;

struct LayerTarget {
    unsigned int texture = 0;
    unsigned int framebuffer = 0;
    int width = 0, height = 0;  // framebuffer pixels
};

// Where a target goes on the screen this frame (framebuffer pixels, top-left).
struct ScreenCopy {
    const LayerTarget* target = nullptr;
    int x = 0, y = 0;
};

// False when the context lacks framebuffer objects.
bool layerTargetsAvailable();

// Samples per pixel of the framebuffer bound for drawing (0 single-sampled).
int boundFramebufferSamples();

// Makes the target this size (keeps it when it is); false when the driver
// refuses, leaving the target empty.
bool ensureLayerTarget(LayerTarget& target, int width, int height);
void freeLayerTarget(LayerTarget& target);

// Draws the draw data into the target through the GUI library's renderer,
// after clearing it to transparent when asked; the GL state is restored.
void drawIntoLayerTarget(const LayerTarget& target, ImDrawData& drawData, bool clearFirst);

// Copies one whole target onto another of the same size.
void copyLayerTarget(const LayerTarget& from, const LayerTarget& to);

// Adds to the draw list the copy of the target onto the (single-sampled)
// screen at `copy`, a framebuffer blit inside the draw list's clip
// rectangle: a software renderer copies at memory speed where a textured
// quad would be shaded pixel by pixel. The record must live until the frame
// is rendered.
void addLayerToScreen(ImDrawList* list, const ScreenCopy& copy);
