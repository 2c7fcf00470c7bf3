// The canvas in the real program under the virtual display, driven by real
// X pointer and key events (xdotool): a lens of example 2 dragged by whole
// holes with the Holes grid, saved with Ctrl+S, undone with Ctrl+Z and
// saved again; the saved layout files show the move and the exact undo.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "examples/examples.h"
#include "layout/layout_file.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "support/run_process.h"
#include "support/window_test_needs.h"

namespace fs = std::filesystem;

namespace {

double nearestHole(double v) { return 12.7 + std::round((v - 12.7) / kMmPerInch) * kMmPerInch; }

const Element* named(const Bench& bench, const std::string& name) {
    for (const Element& e : bench.elements)
        if (e.name == name) return &e;
    return nullptr;
}

// Starts the program on $1, waits for its window to settle (its frame log
// says so; the first frames fit the view to the board), reads the view ($2:
// the view file), drags from the bench point ($3, $4) by ($5, $6) holes,
// saves (Ctrl+S to the opened file), copies the file to $7, undoes (Ctrl+Z),
// saves and copies to $8. $0 is the program.
const char* const kScript = R"sh(
    prog=$0 layout=$1 view=$2 px=$3 py=$4 holesX=$5 holesY=$6 afterDrag=$7 afterUndo=$8
    "$prog" "$layout" & pid=$!
    trap 'kill $pid 2>/dev/null' EXIT
    wid=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid | head -n 1)
    [ -n "$wid" ] || { echo "no window"; exit 2; }
    n=0
    until awk '$4 == 0 && $5 == 1 { s = 1 } END { exit !s }' "$LUMESTACK_TEST_LOG" 2>/dev/null; do
        [ $n -lt 900 ] || { echo "the window never settled"; exit 3; }
        sleep 0.1; n=$((n + 1))
    done
    read cx cy cw ch ccx ccy ppm < "$view" || { echo "no view"; exit 3; }
    screen() { awk -v c="$1" -v s="$2" -v w="$3" -v p="$4" -v k="$5" -v sign="$6" \
        'BEGIN { printf "%d", c + s / 2 + sign * (w - k) * p }'; }
    sx=$(screen "$cx" "$cw" "$px" "$ppm" "$ccx" 1)
    sy=$(screen "$cy" "$ch" "$py" "$ppm" "$ccy" -1)
    dx=$(awk -v n="$holesX" -v p="$ppm" 'BEGIN { printf "%d", n * 25.4 * p }')
    dy=$(awk -v n="$holesY" -v p="$ppm" 'BEGIN { printf "%d", -n * 25.4 * p }')
    echo "press at $sx $sy, move by $dx $dy px"
    xdotool windowfocus "$wid"; sleep 0.3
    xdotool mousemove --window "$wid" "$sx" "$sy"; sleep 0.3
    xdotool mousedown 1; sleep 0.2
    i=1
    while [ $i -le 10 ]; do
        xdotool mousemove --window "$wid" $((sx + dx * i / 10)) $((sy + dy * i / 10)); sleep 0.05
        i=$((i + 1))
    done
    sleep 0.3; xdotool mouseup 1; sleep 0.5
    # Held for a moment: the GUI library sees only keys that are down at a frame.
    chord() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; }
    saveTo() {
        before=$(cksum < "$layout")
        chord ctrl+s
        n=0
        while [ "$(cksum < "$layout")" = "$before" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
        cp "$layout" "$1"
    }
    saveTo "$afterDrag"
    chord ctrl+z; sleep 0.5
    saveTo "$afterUndo"
    echo done
)sh";

}  // namespace

TEST(CanvasWindow, DragByHolesSavesThenUndoRestoresExactly) {
    if (const std::string why = missingForWindowTests(); !why.empty()) GTEST_SKIP() << why;
    const fs::path dir = fs::temp_directory_path() / ("lumestack_canvas_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");

    // Example 2 with the second lens on a hole centre, so that a drag by
    // whole holes moves it by whole inches; no detector window over the board.
    Bench bench = buildExample(2);
    Element* lens = nullptr;
    for (Element& e : bench.elements) {
        if (e.type == Detector) e.showWindow = false;
        if (e.type == Lens) lens = &e;
    }
    ASSERT_NE(lens, nullptr);
    lens->x = nearestHole(lens->x);
    lens->y = nearestHole(lens->y);
    const std::string lensName = lens->name;
    const BenchVec press = bodyCentre(*lens);
    const fs::path layout = dir / "expander.gwl";
    ASSERT_TRUE(saveLayoutFile(bench, layout.string()));
    Bench original;
    ASSERT_TRUE(loadLayoutFile(layout.string(), original));
    const Element before = *named(original, lensName);

    const int holesX = 3, holesY = 1;
    const std::vector<std::string> argv{"/bin/sh",
                                        "-c",
                                        kScript,
                                        LUMESTACK_BINARY_DIR "/lumestack",
                                        layout.string(),
                                        (dir / "view.txt").string(),
                                        std::to_string(press.x),
                                        std::to_string(press.y),
                                        std::to_string(holesX),
                                        std::to_string(holesY),
                                        (dir / "after_drag.gwl").string(),
                                        (dir / "after_undo.gwl").string()};
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + (dir / "config").string(), "APPDATA=",
                                       "LUMESTACK_TEST_VIEW=" + (dir / "view.txt").string(), "LUMESTACK_TEST_SNAP=3",
                                       "LUMESTACK_TEST_LOG=" + (dir / "frames.txt").string()};
    const ProcessResult run = runProcess(argv, env);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    Bench dragged, undone;
    ASSERT_TRUE(loadLayoutFile((dir / "after_drag.gwl").string(), dragged)) << run.out;
    ASSERT_TRUE(loadLayoutFile((dir / "after_undo.gwl").string(), undone)) << run.out;
    const Element* moved = named(dragged, lensName);
    const Element* restored = named(undone, lensName);
    ASSERT_TRUE(moved && restored);
    EXPECT_NEAR(moved->x - before.x, holesX * kMmPerInch, 1e-9) << run.out;
    EXPECT_NEAR(moved->y - before.y, holesY * kMmPerInch, 1e-9) << run.out;
    EXPECT_EQ(restored->x, before.x);
    EXPECT_EQ(restored->y, before.y);
    EXPECT_EQ(dragged.elements.size(), original.elements.size());
    fs::remove_all(dir);
}
