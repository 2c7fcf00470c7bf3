// The properties panel in the real program under the virtual display,
// driven by real X pointer and key events (xdotool): a lens is placed from
// the palette by a click on the board, a focal length is typed into its
// section and solved, and the saved layout file holds the lens with that
// focal length. Where the tile and the fields are drawn is found by the
// same frames run headless at the window's size (the two views must agree).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless_gui.h"
#include "layout/layout_file.h"
#include "model/catalogue.h"
#include "optics/geometry.h"
#include "support/run_process.h"
#include "support/window_test_needs.h"
#include "ui/property_rows.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBiconvexLens = 9;

ImVec2 centreOf(const std::vector<DrawnControl>& drawn, const std::string& name) {
    for (const DrawnControl& c : drawn)
        if (c.name == name) return ImVec2((c.minX + c.maxX) / 2, (c.minY + c.maxY) / 2);
    return ImVec2(-1, -1);
}

// Where the program draws what the test clicks, and its canvas, found
// headless on an empty bench and then with a lens selected.
struct Targets {
    ImVec2 tile, panelScroll, focalField, solve;
    BenchView view;
};

Targets findTargets(double lensX, double lensY) {
    HeadlessGui gui;
    std::vector<DrawnControl> drawn;
    Targets t;
    for (int i = 0; i < 8; ++i) gui.frame();
    t.tile = HeadlessGui::drawnTextCentre("Elements", elementCatalogue()[kBiconvexLens].label);
    t.view = gui.app.view;
    Element lens = createElement(kBiconvexLens);
    lens.x = lensX;
    lens.y = lensY;
    gui.app.selectedId = addElement(gui.app.bench, lens).id;
    // The lens section runs below the panel: scrolled to its end.
    gui.frame();
    t.panelScroll = HeadlessGui::drawnTextCentre("Properties", "Biconvex lens");
    gui.mouseAt(t.panelScroll);
    for (int i = 0; i < 10; ++i) {
        gui.wheel(-1);
        gui.frame();
    }
    setControlLog(&drawn);
    for (int i = 0; i < 3; ++i) {
        drawn.clear();
        gui.frame();
    }
    setControlLog(nullptr);
    t.focalField = centreOf(drawn, "Set focal length");
    t.solve = centreOf(drawn, "Solve");
    return t;
}

// $0 the program, $1 the layout file, $2 the view file, $3 $4 the tile,
// $5 $6 the bench point to place at (mm), $7 $8 where to scroll the panel,
// $9 $10 the focal-length field, $11 $12 the Solve button, $13 the text typed.
const char* const kScript = R"sh(
    prog=$0 layout=$1 view=$2 tileX=$3 tileY=$4 px=$5 py=$6 wx=$7 wy=$8 fx=$9
    shift 9; fy=$1 sx=$2 sy=$3 typed=$4
    "$prog" "$layout" & pid=$!
    trap 'kill $pid 2>/dev/null' EXIT
    wid=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid | head -n 1)
    [ -n "$wid" ] || { echo "no window"; exit 2; }
    n=0   # the first frames fit the view to the board; the frame log says when it has settled
    until awk '$4 == 0 && $5 == 1 { s = 1 } END { exit !s }' "$LUMESTACK_TEST_LOG" 2>/dev/null; do
        [ $n -lt 900 ] || { echo "the window never settled"; exit 3; }
        sleep 0.1; n=$((n + 1))
    done
    read cx cy cw ch ccx ccy ppm < "$view" || { echo "no view"; exit 3; }
    echo "view $cx $cy $cw $ch $ccx $ccy $ppm"
    bx=$(awk -v c="$cx" -v s="$cw" -v w="$px" -v k="$ccx" -v p="$ppm" 'BEGIN { printf "%d", c + s / 2 + (w - k) * p }')
    by=$(awk -v c="$cy" -v s="$ch" -v w="$py" -v k="$ccy" -v p="$ppm" 'BEGIN { printf "%d", c + s / 2 - (w - k) * p }')
    move() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.3; }
    # Held for a moment: the GUI library sees only keys that are down at a frame.
    chord() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 0.3; }
    xdotool windowfocus "$wid"; sleep 0.3
    move "$tileX" "$tileY"; xdotool click 1; sleep 0.3
    move "$bx" "$by"; xdotool click 1; sleep 0.5
    move "$wx" "$wy"; xdotool click --repeat 10 --delay 50 5; sleep 0.4
    # Ctrl+click to type: a double-click can fall within one slow frame.
    move "$fx" "$fy"; xdotool keydown ctrl; sleep 0.3; xdotool click 1; sleep 0.3; xdotool keyup ctrl; sleep 0.3
    xdotool type --delay 60 "$typed"; sleep 0.3
    chord Return
    move "$sx" "$sy"; xdotool click 1; sleep 0.5
    before=$(cksum < "$layout")
    chord ctrl+s
    n=0
    while [ "$(cksum < "$layout")" = "$before" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
    echo done
)sh";

}  // namespace

TEST(PropertiesWindow, PlaceALensFromThePaletteAndTypeItsFocalLength) {
    if (const std::string why = missingForWindowTests(); !why.empty()) GTEST_SKIP() << why;
    const fs::path dir = fs::temp_directory_path() / ("lumestack_properties_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    const fs::path layout = dir / "empty.gwl";
    ASSERT_TRUE(saveLayoutFile(Bench{}, layout.string()));

    const double placeX = 250, placeY = 200;
    const Targets t = findTargets(placeX, placeY);
    ASSERT_GE(t.tile.x, 0) << "the palette drew no lens tile";
    ASSERT_GE(t.panelScroll.x, 0) << "the panel drew no lens title";
    ASSERT_GE(t.focalField.x, 0) << "the lens section drew no focal-length field";

    const std::vector<std::string> argv{"/bin/sh",
                                        "-c",
                                        kScript,
                                        LUMESTACK_BINARY_DIR "/lumestack",
                                        layout.string(),
                                        (dir / "view.txt").string(),
                                        std::to_string(int(t.tile.x)),
                                        std::to_string(int(t.tile.y)),
                                        std::to_string(placeX),
                                        std::to_string(placeY),
                                        std::to_string(int(t.panelScroll.x)),
                                        std::to_string(int(t.panelScroll.y)),
                                        std::to_string(int(t.focalField.x)),
                                        std::to_string(int(t.focalField.y)),
                                        std::to_string(int(t.solve.x)),
                                        std::to_string(int(t.solve.y)),
                                        "75 mm"};
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + (dir / "config").string(), "APPDATA=",
                                       "LUMESTACK_TEST_VIEW=" + (dir / "view.txt").string(),
                                       "LUMESTACK_TEST_LOG=" + (dir / "frames.txt").string()};
    const ProcessResult run = runProcess(argv, env);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The headless frames laid the window out as the program did.
    float cx = 0, cy = 0, cw = 0, ch = 0;
    const size_t line = run.out.find("view ");
    ASSERT_NE(line, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + line, "view %f %f %f %f", &cx, &cy, &cw, &ch), 4) << run.out;
    EXPECT_NEAR(cx, t.view.canvasX, 0.5);
    EXPECT_NEAR(cy, t.view.canvasY, 0.5);
    EXPECT_NEAR(cw, t.view.canvasWidth, 0.5);
    EXPECT_NEAR(ch, t.view.canvasHeight, 0.5);

    Bench saved;
    ASSERT_TRUE(loadLayoutFile(layout.string(), saved)) << run.out;
    ASSERT_EQ(saved.elements.size(), 1u) << run.out;
    const Element& lens = saved.elements.front();
    EXPECT_EQ(lens.type, Lens);
    EXPECT_NEAR(lens.x, placeX, 2.0);
    EXPECT_NEAR(lens.y, placeY, 2.0);
    EXPECT_NEAR(lensData(lens, referenceWavelength).efl, 75, 1e-6) << run.out;
    fs::remove_all(dir);
}
