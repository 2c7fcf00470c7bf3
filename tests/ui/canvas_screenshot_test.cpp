// Runs the real windowed program unattended (under Xvfb when no display is
// set), saves its last frame and checks the bench canvas in the pixels: the
// board, its holes and the coloured, additively blended rays where the view
// says they must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "examples/examples.h"
#include "layout/layout_file.h"
#include "optics/geometry.h"
#include "optics/spectrum.h"
#include "optics/trace.h"
#include "support/run_process.h"
#include "ui/bench_view.h"
#include "ui/detector_plots.h"

namespace fs = std::filesystem;

namespace {

struct Rgb8 {
    int r = 0, g = 0, b = 0;
    int sum() const { return r + g + b; }
};

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    BenchView view;
    long long boardRedraws = 0, pictureRedraws = 0;  // of the cached layers

    Rgb8 at(ScreenPoint p) const {
        const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
        if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
        const unsigned char* px = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {px[0], px[1], px[2]};
    }
};

bool near(Rgb8 a, Rgb8 b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string describe(Rgb8 c) {
    return std::string("(") + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && fs::exists(fs::path(dir) / name)) return true;
    return false;
}

// Runs the program in `dir` on the given layout file, a name relative to
// `dir` (none: the start-up bench, which is example 0), and reads back its
// last frame and view. An empty result means success.
std::string takeShot(const fs::path& dir, const std::string& layoutFile, Shot& shot,
                     const std::vector<std::string>& extraEnv = {}) {
    // LUMESTACK_TEST_PROGRAM points the test at another build of the program.
    const char* other = std::getenv("LUMESTACK_TEST_PROGRAM");
    const std::string program = other && *other ? other : std::string(LUMESTACK_BINARY_DIR) + "/lumestack";
    if (!fs::exists(program)) return std::string("the program ") + program + " was not built";
    const bool haveDisplay = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    if (!haveDisplay && !onPath("xvfb-run")) return "SKIP no display and no xvfb-run";

    fs::create_directories(dir / "settings");
    const fs::path png = dir / "shot.png", view = dir / "view.txt", log = dir / "log.txt";
    fs::remove(png);
    fs::remove(view);
    const std::string settings = (dir / "settings").string();
    std::vector<std::string> env = {"APPDATA=" + settings, "XDG_CONFIG_HOME=" + settings, "LUMESTACK_TEST_FRAMES=12",
                                    "LUMESTACK_TEST_SCREENSHOT=" + png.string(), "LUMESTACK_TEST_VIEW=" + view.string()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // env -C starts the program in `dir`, so the layout file keeps its short name.
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir.string()};
    if (!haveDisplay) argv.insert(argv.end(), {"xvfb-run", "-a", "-s", "-screen 0 1600x1000x24"});
    argv.push_back(program);
    if (!layoutFile.empty()) argv.push_back(layoutFile);
    // A window program on a shared virtual display can lose its first start
    // to a starved display server on a loaded machine; a real fault fails
    // the second start too. Each start's output is kept.
    ProcessResult run;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        fs::remove(png);
        fs::remove(view);
        run = runProcess(argv, env);
        std::ofstream(log, std::ios::binary) << run.out << run.err;
        if (run.status == 0 && fs::exists(png) && fs::exists(view)) break;
        fs::copy_file(log, dir / ("log-start-" + std::to_string(attempt) + ".txt"),
                      fs::copy_options::overwrite_existing);
    }
    if (run.status != 0)
        return std::string("the program failed (") + std::to_string(run.status) + "), see " + log.string();

    std::ifstream vf(view);
    BenchView& v = shot.view;
    if (!(vf >> v.canvasX >> v.canvasY >> v.canvasWidth >> v.canvasHeight >> v.centreX >> v.centreY >>
          v.pixelsPerMm >> shot.boardRedraws >> shot.pictureRedraws))
        return std::string("no view was recorded in ") + view.string();

    int channels = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &shot.width, &shot.height, &channels, 4);
    if (!data) return std::string("could not read ") + png.string();
    shot.rgba.assign(data, data + size_t(shot.width) * size_t(shot.height) * 4);
    stbi_image_free(data);
    return "";
}

#define TAKE_SHOT(dir, file, shot, ...)                                \
    do {                                                               \
        const std::string why = takeShot(dir, file, shot, ##__VA_ARGS__); \
        if (why.rfind("SKIP ", 0) == 0) GTEST_SKIP() << why.substr(5);   \
        ASSERT_TRUE(why.empty()) << why;                               \
    } while (0)

// Screen distance from p to the segment a-b.
double distanceToSegment(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double rayAlpha(const RaySegment& s) { return (std::sqrt(std::clamp(double(s.brightness), 0.0, 1.0)) * 0.9 + 0.1) * 0.5; }

// What the canvas is expected to show near a screen point.
struct Surroundings {
    int raysNear = 0;           // segments within the radius
    bool oneWavelength = true;  // all of them of the same wavelength
    double additive[3] = {};    // summed alpha x colour of the rays through the point (0..1)
    double brightest[3] = {};   // largest colour channel among those rays (0..1)
    double nearestElementPx = 1e9;  // distance beyond the element's body and label
    bool covered = false;           // under a detector window
};

// The detector windows open over the canvas at their first-use places.
bool underDetectorWindow(const Shot& shot, const Bench& bench, ScreenPoint p) {
    int32_t ordinal = 0;
    for (const Element& e : bench.elements) {
        if (e.type != Detector) continue;
        const WindowPlacement w =
            firstUsePlacement(ordinal++, shot.view.canvasX, shot.view.canvasY, shot.view.canvasWidth, 1);
        if (e.showWindow && p.x >= w.x - 2 && p.x <= w.x + w.width + 2 && p.y >= w.y - 2 &&
            p.y <= w.y + w.height + 2)
            return true;
    }
    return false;
}

Surroundings surroundings(const Shot& shot, const Bench& bench, const TraceResult& tr, ScreenPoint p,
                          double rayRadius) {
    Surroundings s;
    float firstWavelength = -1;
    for (const RaySegment& seg : tr.segments) {
        if (rayAlpha(seg) < 0.02) continue;  // not drawn
        const double d = distanceToSegment(p, worldToScreen(shot.view, seg.x1, seg.y1),
                                           worldToScreen(shot.view, seg.x2, seg.y2));
        if (d > rayRadius) continue;
        ++s.raysNear;
        if (firstWavelength < 0) firstWavelength = seg.wavelength;
        if (std::fabs(seg.wavelength - firstWavelength) > 0.5f) s.oneWavelength = false;
        // A 1.2 px anti-aliased line: full cover within 0.1 px of its centre,
        // fading out over one more pixel.
        const double cover = std::clamp(1.1 - d, 0.0, 1.0);
        if (cover > 0) {
            const Rgb c = wavelengthColor(seg.wavelength);
            const double a = std::min(rayAlpha(seg), 1.0) * cover;
            const double ch[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k) {
                s.additive[k] += a * ch[k];
                s.brightest[k] = std::max(s.brightest[k], ch[k]);
            }
        }
    }
    for (const Element& e : bench.elements) {
        const BenchVec c = bodyCentre(e);
        const ScreenPoint q = worldToScreen(shot.view, c.x, c.y);
        // The body, and the label plate centred below it.
        const double body = (std::max(e.size, 40.0) / 2 + 12) * shot.view.pixelsPerMm;
        const double toBody = std::hypot(q.x - p.x, q.y - p.y) - body - 10;
        const double dx = std::fabs(double(p.x) - q.x) - 100, dy = std::max(double(q.y) - p.y, p.y - (q.y + body + 30));
        const double toLabel = std::max(dx, dy);
        s.nearestElementPx = std::min({s.nearestElementPx, toBody, toLabel});
    }
    s.covered = underDetectorWindow(shot, bench, p);
    return s;
}

int strongestChannel(const double c[3]) { return (c[0] >= c[1] && c[0] >= c[2]) ? 0 : (c[1] >= c[2] ? 1 : 2); }

const Rgb8 kBoardFill{0x25, 0x2B, 0x35};
const Rgb8 kHoleFill{0x0F, 0x12, 0x17};
const Rgb8 kCanvasBackground{0x15, 0x19, 0x20};

fs::path shotDir(const std::string& name) {
    return fs::path(LUMESTACK_BINARY_DIR) / "test_output" / "canvas_screenshot" / name;
}

TEST(CanvasScreenshot, ExampleZeroShowsBoardHolesAndAdditiveRays) {
    Shot shot;
    TAKE_SHOT(shotDir("example-0"), "", shot);
    const Bench bench = buildExample(0);
    const TraceResult tr = trace(bench);
    ASSERT_FALSE(tr.segments.empty());

    // The fit put the whole 24 x 18 in board inside the canvas.
    const BenchView& v = shot.view;
    const ScreenPoint tl = worldToScreen(v, 0, 18 * 25.4), br = worldToScreen(v, 24 * 25.4, 0);
    EXPECT_GE(tl.x, v.canvasX + 44);
    EXPECT_GE(tl.y, v.canvasY + 44);
    EXPECT_LE(br.x, v.canvasX + v.canvasWidth - 44);
    EXPECT_LE(br.y, v.canvasY + v.canvasHeight - 44);
    ASSERT_GE(v.pixelsPerMm * 25.4, 14) << "the window is too small to show holes and lines";

    // Quiet places: board between holes, hole centres, canvas beside the board.
    int boardChecked = 0, holesChecked = 0;
    for (int i = 1; i < 24; i += 2) {
        for (int j = 1; j < 18; j += 2) {
            const ScreenPoint corner = worldToScreen(v, i * 25.4, j * 25.4);
            const ScreenPoint hole = worldToScreen(v, (i + 0.5) * 25.4, (j + 0.5) * 25.4);
            for (const auto& [p, colour, count] :
                 {std::tuple{corner, kBoardFill, &boardChecked}, std::tuple{hole, kHoleFill, &holesChecked}}) {
                const Surroundings s = surroundings(shot, bench, tr, p, 12);
                if (s.raysNear > 0 || s.nearestElementPx < 0 || s.covered) continue;
                ++*count;
                EXPECT_TRUE(near(shot.at(p), colour, 6))
                    << "at bench (" << i << ", " << j << ") in: " << describe(shot.at(p)) << " want "
                    << describe(colour);
            }
        }
    }
    EXPECT_GE(boardChecked, 10);
    EXPECT_GE(holesChecked, 10);
    {
        const ScreenPoint beside{v.canvasX + 4, (tl.y + br.y) / 2};
        const Surroundings s = surroundings(shot, bench, tr, beside, 12);
        if (s.raysNear == 0 && !s.covered) {
            EXPECT_TRUE(near(shot.at(beside), kCanvasBackground, 6)) << describe(shot.at(beside));
        }
    }

    // Rays of one wavelength are lit in their colour; where several rays
    // cross, the light adds up beyond anything ordinary blending could show
    // (which never exceeds the brightest colour present, channel by channel).
    int lit = 0, crossings = 0, brighter = 0;
    std::string dim;
    const int board[3] = {kBoardFill.r, kBoardFill.g, kBoardFill.b};
    for (size_t i = 0; i < tr.segments.size() && (lit < 6 || crossings < 10); ++i) {
        const RaySegment& seg = tr.segments[i];
        for (double t : {0.2, 0.35, 0.5, 0.65, 0.8}) {
            ScreenPoint p = worldToScreen(v, seg.x1 + t * (seg.x2 - seg.x1), seg.y1 + t * (seg.y2 - seg.y1));
            p = {std::floor(p.x) + 0.5f, std::floor(p.y) + 0.5f};  // the centre of the pixel read
            if (p.x < v.canvasX + 5 || p.y < v.canvasY + 5 || p.x > v.canvasX + v.canvasWidth - 5 ||
                p.y > v.canvasY + v.canvasHeight - 5)
                continue;
            const Surroundings s = surroundings(shot, bench, tr, p, 3);
            if (s.nearestElementPx < 0 || s.covered) continue;
            const Rgb8 got = shot.at(p);
            const int ch[3] = {got.r, got.g, got.b};
            const Rgb c = wavelengthColor(seg.wavelength);
            const double colour[3] = {c.r, c.g, c.b};
            if (s.oneWavelength && lit < 6 && rayAlpha(seg) > 0.2) {
                ++lit;
                const int k = strongestChannel(colour);
                EXPECT_GT(ch[k], board[k] + 25) << "ray of " << seg.wavelength << " nm at " << p.x << ", " << p.y
                                                << ": " << describe(got);
            }
            if (crossings < 10) {
                for (int k = 0; k < 3; ++k) {
                    const double bound = std::max(double(board[k]), s.brightest[k] * 255);
                    const double added = std::min(1.0, s.additive[k]) * 255;
                    if (added < bound + 60) continue;
                    ++crossings;
                    if (ch[k] > bound + 15) ++brighter;
                    else
                        dim += std::string("\n  ") + std::to_string(s.raysNear) + " rays at " + std::to_string(p.x) + ", " +
                               std::to_string(p.y) + " channel " + std::to_string(k) + ": " + describe(got) +
                               ", one ray at most " + std::to_string(bound);
                    break;
                }
            }
        }
    }
    EXPECT_GE(lit, 3);
    ASSERT_GE(crossings, 1);
    // Each pixel is judged on a model of line coverage; most must agree.
    EXPECT_GE(2 * brighter, crossings) << brighter << " of " << crossings << " crossings are brighter:" << dim;
}

// Saves the canvas of every example beside the test output (the project's
// docs show them) and checks that each one draws its board and its rays.
TEST(CanvasScreenshot, EveryExampleDrawsItsBoardAndRays) {
    const fs::path dir = shotDir("examples");
    fs::create_directories(dir);
    for (int n = 0; n < exampleCount(); ++n) {
        SCOPED_TRACE(n);
        const Bench bench = buildExample(n);
        // Example 0 is the start-up bench; the others open from a file named
        // relative to the program's working folder (the menu bar shows it).
        const fs::path shotFolder = dir / std::to_string(n);
        const std::string layout = n == 0 ? "" : std::string("example-") + std::to_string(n) + ".gwl";
        fs::create_directories(shotFolder);
        if (!layout.empty()) {
            ASSERT_TRUE(saveLayoutFile(bench, (shotFolder / layout).string()));
        }
        Shot shot;
        TAKE_SHOT(shotFolder, layout, shot);
        fs::copy_file(dir / std::to_string(n) / "shot.png", dir / (std::string("example-") + std::to_string(n) + ".png"),
                      fs::copy_options::overwrite_existing);

        const ScreenPoint mid = worldToScreen(shot.view, bench.boardWidth * 25.4 / 2, bench.boardDepth * 25.4 / 2);
        EXPECT_NEAR(mid.x, shot.view.canvasX + shot.view.canvasWidth / 2, 1);
        // Count ray pixels: clearly brighter than the board along the segments.
        const TraceResult tr = trace(bench);
        int bright = 0, probed = 0;
        for (size_t i = 0; i < tr.segments.size() && probed < 200; i += std::max<size_t>(1, tr.segments.size() / 200)) {
            const RaySegment& s = tr.segments[i];
            if (rayAlpha(s) < 0.2) continue;
            const ScreenPoint p = worldToScreen(shot.view, (s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2);
            if (p.x < shot.view.canvasX || p.y < shot.view.canvasY ||
                p.x >= shot.view.canvasX + shot.view.canvasWidth || p.y >= shot.view.canvasY + shot.view.canvasHeight ||
                underDetectorWindow(shot, bench, p))
                continue;
            ++probed;
            if (shot.at(p).sum() > kBoardFill.sum() + 60) ++bright;
        }
        ASSERT_GT(probed, 0);
        EXPECT_GE(bright, probed / 2) << bright << " of " << probed << " ray points are lit";
    }
}

// The board and the rays come from cached layers; the picture must be the
// one the direct drawing makes, at rest and after a pan by whole pixels (the
// layers are then copied shifted, not drawn again): the same pixels, or
// within a level or two where blending rounds differently.
TEST(CanvasScreenshot, CachedLayersDrawWhatDirectDrawingDraws) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
    };
    const Case cases[] = {{"at-rest", {}}, {"panned", {"LUMESTACK_TEST_PAN=1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot cached, direct;
        std::vector<std::string> directEnv = c.env;
        directEnv.push_back("LUMESTACK_TEST_DIRECT_CANVAS=1");
        TAKE_SHOT(shotDir(std::string("layers-cached-") + c.name), "", cached, c.env);
        TAKE_SHOT(shotDir(std::string("layers-direct-") + c.name), "", direct, directEnv);
        EXPECT_GE(cached.pictureRedraws, 1);
        EXPECT_EQ(direct.pictureRedraws, 0);
        ASSERT_EQ(cached.width, direct.width);
        ASSERT_EQ(cached.height, direct.height);
        ASSERT_EQ(cached.view.canvasX, direct.view.canvasX);
        ASSERT_EQ(cached.view.centreX, direct.view.centreX);
        ASSERT_EQ(cached.view.pixelsPerMm, direct.view.pixelsPerMm);
        if (!c.env.empty()) {
            // It did pan, and the layers followed by being copied shifted.
            EXPECT_NE(cached.view.centreX, 24 * 25.4 / 2);
            EXPECT_LT(cached.pictureRedraws, 6);
        }

        long pixels = 0, differ = 0, farOff = 0;
        int worst = 0;
        for (int y = 0; y < cached.height; ++y) {
            for (int x = 0; x < cached.width; ++x) {
                const ScreenPoint p{float(x) + 0.5f, float(y) + 0.5f};
                const Rgb8 a = cached.at(p), b = direct.at(p);
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                ++pixels;
                if (d > 0) ++differ;
                if (d > 3) ++farOff;
                worst = std::max(worst, d);
            }
        }
        EXPECT_LE(farOff, pixels / 100) << differ << " pixels differ, the most by " << worst;
        EXPECT_LE(differ, pixels / 20) << "the most by " << worst;
    }
}

}  // namespace
