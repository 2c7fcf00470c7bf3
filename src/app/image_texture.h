// A picture uploaded to the GPU: its texture id (0 = not loaded) and size.
#pragma once

struct ImageTexture {
    unsigned int texture = 0;
    int width = 0;
    int height = 0;
};
