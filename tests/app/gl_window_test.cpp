// Which OpenGL renderers count as software rasterizers, from the renderer
// strings that Mesa, Windows and macOS report.
#include <gtest/gtest.h>

#include "app/gl_window.h"

TEST(GlWindow, TellsSoftwareRenderersFromHardware) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Gallium 0.4 on SWR", true},
        {"SWR (LLVM 6.0, 256 bits)", true},
        {"Software Rasterizer", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"GDI Generic", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"Apple Software Renderer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"Apple M1", false},
        {"SWRX 9000", false},  // a name that only starts like one
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSoftwareRenderer(c.renderer), c.software) << c.renderer;
    EXPECT_FALSE(isSoftwareRenderer(nullptr));
}
