// The properties panel driven headless through whole frames, as a user
// works it: the pointer clicks the drawn controls, keys type into them, and
// each rule is checked on the element record (or the drawn text) after the
// frame.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/headless_gui.h"
#include "model/catalogue.h"
#include "model/normalize.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "ui/property_rows.h"

namespace {

// Catalogue entries used below.
constexpr int kPointSource = 0;
constexpr int kConcaveMirror = 5;
constexpr int kBiconvexLens = 9;
constexpr int kTransmissionGrating = 14;
constexpr int kBeamSplitter = 16;
constexpr int kDetector = 18;
constexpr int kPolarizer = 21;

// Fixture for tests that find controls by name. While it is up, the log in drawn supplies each
// control's rectangle, helpers click its middle, and checks read the element record or the panel's
// drawn text. A rectangle is only as fresh as the last settle, so each helper that acts ends by
// settling again.
class PropertiesPanel : public ::testing::Test {
protected:
    void SetUp() override {
        gui.mapKeys();
        // Tall enough that the longest section is drawn whole.
        ImGui::GetIO().DisplaySize = ImVec2(1520, 2400);
        // The tests type bare numbers and expect them back as millimetres, for example "30" giving
        // x == 30, so the display unit must not be inches.
        gui.app.inchUnits = false;
        setControlLog(&drawn);
        settle();
    }
    // Withdraws the pointer to drawn before the fixture's members are destroyed, so that no later
    // frame can write into a dead vector.
    void TearDown() override { setControlLog(nullptr); }

    // Adds the element and selects it; returns its id.
    int32_t place(const Element& e) {
        // Tests hold the id, not the reference, because element() looks the record up again on
        // each use and so stays valid across frames that add or delete elements.
        const int32_t id = addElement(gui.app.bench, e).id;
        gui.app.selectedId = id;
        settle();
        return id;
    }
    // The index is a position in the catalogue, so the constants above must follow when an entry
    // is inserted before theirs.
    int32_t place(int catalogueIndex) { return place(createElement(catalogueIndex)); }
    // The lookup is dereferenced without a check, so the id must still be on the bench; after a
    // delete, test the element count or selectedId instead.
    Element& element(int32_t id) { return *findElement(gui.app.bench, id); }
    Element& selected() { return element(gui.app.selectedId); }

    // A few frames with nothing pressed; the controls of the last one are kept.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            // Emptied before each frame so that occurrence numbers in find count the controls of a
            // single frame.
            drawn.clear();
            gui.frame();
        }
    }
    // Idle long enough that the next click cannot pair with the last one.
    void pause() {
        for (int i = 0; i < 20; ++i) gui.frame();
        // The idle frames above do not clear the log, so settling comes last and leaves just one
        // frame's controls in it.
        settle();
    }

    const DrawnControl* find(const std::string& name, int occurrence = 0) const {
        // The count drops only on a name match: occurrence 0 returns the first control of that
        // name, 1 skips one match and returns the second. The pointer leads into drawn and must
        // not be kept past the next settle.
        for (const DrawnControl& c : drawn)
            if (c.name == name && occurrence-- == 0) return &c;
        return nullptr;
    }
    ImVec2 centre(const std::string& name, int occurrence = 0) {
        const DrawnControl* c = find(name, occurrence);
        EXPECT_NE(c, nullptr) << "no control \"" << name << "\" #" << occurrence << " was drawn";
        // A missing control has already failed the test without ending it; a point outside the
        // window lets the click miss instead of dereferencing null.
        if (!c) return ImVec2(-100, -100);
        return ImVec2((c->minX + c->maxX) / 2, (c->minY + c->maxY) / 2);
    }

    void clickOn(const std::string& name, int occurrence = 0) {
        gui.click(centre(name, occurrence));
        settle();
    }
    // Opens a drop-down and picks one of its entries.
    void choose(const std::string& list, const std::string& entry, int occurrence = 0) {
        clickOn(list, occurrence);
        // The entry is looked up only after the click on the list has settled, since it is not
        // drawn until the list is open. The occurrence number applies to the list alone; the entry
        // is the first control with its name.
        clickOn(entry);
        pause();
    }
    // Double-click to type, then the text and a key (Enter to accept).
    void typeInto(const std::string& name, const char* text, int key = GLFW_KEY_ENTER, int occurrence = 0) {
        gui.doubleClick(centre(name, occurrence));
        // These frames let the double-clicked field turn into a text box before the characters
        // arrive.
        gui.frame();
        gui.frame();
        gui.type(text);
        gui.pressKey(key);
        pause();
    }
    // The Properties panel's text after one more frame; blanks do not count.
    std::string panelText() {
        // The frame makes changes written straight into the record visible in the text. It does
        // not clear drawn, so tests that go on to click after such a change settle first.
        gui.frame();
        return HeadlessGui::drawnText("Properties");
    }
    static std::string withoutBlanks(std::string s) {
        std::erase(s, ' ');
        return s;
    }
    // Only spaces are dropped and line breaks still count, so "Transmitted\n40.0 %" matches just
    // when the value directly follows its label on the next line.
    bool shows(const std::string& text) { return panelText().find(withoutBlanks(text)) != std::string::npos; }

    HeadlessGui gui;
    std::vector<DrawnControl> drawn;
};

TEST_F(PropertiesPanel, NothingSelectedExplainsHowToStart) {
    EXPECT_TRUE(shows("Nothing selected."));
    EXPECT_TRUE(shows("click an element on the bench to edit it."));
}

// Typed past the range the field clamps; the end of the panel brings the
// angle into (-180, 180]. Each typed value is one undo step.
TEST_F(PropertiesPanel, TypedAngleIsClampedNormalizedAndOneUndoStep) {
    // 370 - 360 = 10 and -190 + 360 = 170 show the wrap alone. -3700 would wrap to -100, so the
    // expected 0 shows that the clamp comes first. 180 stays, being the closed end of the range.
    const struct {
        const char* typed;
        double angle;
    } cases[] = {{"370", 10}, {"-3700", 0}, {"-190", 170}, {"180", 180}};
    const int32_t id = place(kConcaveMirror);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // 20 is none of the expected results, so an entry that was ignored is noticed. The history
        // is counted only after settling, which keeps this direct write apart from the typed step.
        element(id).angle = 20;
        settle();
        const size_t before = gui.app.history.size();
        typeInto("Angle", c.typed);
        EXPECT_DOUBLE_EQ(element(id).angle, c.angle);
        EXPECT_EQ(gui.app.history.size(), before + 1);
    }
}

// The library puts back its text rounded to the format; the exact value
// must come back.
TEST_F(PropertiesPanel, EscapeCancelsATypedValueExactly) {
    const int32_t id = place(kConcaveMirror);
    // Both values carry six decimals, so one that came back rounded to fewer would fail the
    // comparison.
    element(id).angle = 12.345678;
    element(id).reflectivity = 0.123456;
    settle();
    typeInto("Angle", "99", GLFW_KEY_ESCAPE);
    EXPECT_DOUBLE_EQ(element(id).angle, 12.345678);
    typeInto("Reflectivity", "50", GLFW_KEY_ESCAPE);
    EXPECT_DOUBLE_EQ(element(id).reflectivity, 0.123456);
}

// Tab goes on to the next field, length fields included, and commits the
// value typed so far.
TEST_F(PropertiesPanel, TabMovesThroughTypedFields) {
    const int32_t id = place(kConcaveMirror);
    gui.doubleClick(centre("X"));
    gui.frame();
    gui.frame();
    gui.type("30");
    // The texts land by position: the test relies on the tab order X, Y, Angle.
    gui.pressKey(GLFW_KEY_TAB);
    gui.type("40 mm + 1 in");
    gui.pressKey(GLFW_KEY_TAB);
    gui.type("45");
    gui.pressKey(GLFW_KEY_ENTER);
    pause();
    EXPECT_DOUBLE_EQ(element(id).x, 30);
    // 40 mm + 25.4 mm = 65.4 mm: a length field accepts a sum with mixed units.
    EXPECT_NEAR(element(id).y, 65.4, 1e-12);
    EXPECT_DOUBLE_EQ(element(id).angle, 45);
}

TEST_F(PropertiesPanel, LockedElementKeepsPositionButStaysEditable) {
    Element mirror = createElement(kConcaveMirror);
    mirror.x = 100;
    mirror.locked = true;
    const int32_t id = place(mirror);
    typeInto("X", "30");
    EXPECT_DOUBLE_EQ(element(id).x, 100);
    // Tab from the name skips the greyed rows to the fine offset.
    gui.click(centre("Name"));
    gui.pressKey(GLFW_KEY_TAB);
    gui.type("30");
    gui.pressKey(GLFW_KEY_ENTER);
    pause();
    EXPECT_DOUBLE_EQ(element(id).x, 100);
    // Had Tab stopped at a greyed row, the 30 would show up in x or angle; instead it arrives in
    // the fine offset, in micrometres.
    EXPECT_DOUBLE_EQ(element(id).angle, 0);
    EXPECT_DOUBLE_EQ(element(id).piston_um, 30);
    typeInto("Reflectivity", "50");
    EXPECT_DOUBLE_EQ(element(id).reflectivity, 0.5);
    // Repeating the same entry after unlocking shows that the lock, not the way of typing, kept x
    // at 100.
    clickOn("Locked");
    EXPECT_FALSE(element(id).locked);
    typeInto("X", "30");
    EXPECT_DOUBLE_EQ(element(id).x, 30);
}

TEST_F(PropertiesPanel, FineOffsetShowsItsTwoFormatsAndZeroClearsIt) {
    // The sign is always written, even for zero. Four decimals are still used at 9.5 and two at a
    // magnitude of 10, whichever the sign.
    const struct {
        double um;
        const char* text;
    } cases[] = {{0, "+0.0000 \xC2\xB5m"},
                 {9.5, "+9.5000 \xC2\xB5m"},
                 {12.5, "+12.50 \xC2\xB5m"},
                 {-10, "-10.00 \xC2\xB5m"}};
    const int32_t id = place(kConcaveMirror);
    for (const auto& c : cases) {
        element(id).piston_um = c.um;
        EXPECT_TRUE(shows(c.text)) << c.text;
    }
    settle();
    clickOn("Zero");
    EXPECT_EQ(element(id).piston_um, 0);
    // Sources have no fine offset.
    place(kPointSource);
    EXPECT_FALSE(shows("Fine axial offset"));
}

// The lens body stays where it is; only the point that x/y name moves.
TEST_F(PropertiesPanel, LensAnchorSwitchKeepsTheBodyInPlace) {
    Element lens = createElement(kBiconvexLens);
    lens.x = 200;
    lens.y = 100;
    lens.angle = 30;
    lens.thickness = 12;
    lens.r1 = 40;
    lens.r2 = 90;
    lens.piston_um = 500;
    const int32_t id = place(lens);
    const BenchVec body = bodyCentre(element(id));
    const LensData d = lensData(element(id), referenceWavelength);
    // With the nodal points nearly together, the front and rear choices would give almost the same
    // x and y, and the checks below could not tell them apart.
    ASSERT_GT(std::fabs(d.nodalFront - d.nodalRear), 1.0) << "a lens whose nodal points are apart";

    // Each offset counts from the original centre at (200, 100), not from the previous choice, so
    // going from front to rear must also undo the first shift. The last case returns to the start.
    // The 500 µm fine offset must not leak into x or y.
    const struct {
        const char* choice;
        double along;  // from the stored centre position, along the axis
    } cases[] = {{"Front nodal point", d.nodalFront}, {"Rear nodal point", d.nodalRear}, {"Lens centre", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        choose("Position refers to", c.choice);
        const Element& e = element(id);
        EXPECT_NEAR(e.x, 200 + c.along * std::cos(30 * kDegToRad), 1e-9);
        EXPECT_NEAR(e.y, 100 + c.along * std::sin(30 * kDegToRad), 1e-9);
        EXPECT_NEAR(bodyCentre(e).x, body.x, 1e-9);
        EXPECT_NEAR(bodyCentre(e).y, body.y, 1e-9);
    }
}

TEST_F(PropertiesPanel, PlaceByMeasurementMovesAlongTheReferenceAxisAndAims) {
    Element ref = createElement(kConcaveMirror);
    ref.name = "Ref";
    ref.x = 300;
    ref.y = 200;
    ref.angle = 180;
    const int32_t refId = addElement(gui.app.bench, ref).id;
    Element moved = createElement(kDetector);
    moved.x = 50;
    moved.y = 80;
    const int32_t id = place(moved);

    clickOn("Place by measurement");
    EXPECT_TRUE(shows("Choose element..."));
    EXPECT_FALSE(shows("Currently"));
    choose("From", "Ref");
    EXPECT_EQ(gui.app.placeFromId, refId);
    typeInto("Distance", "120");
    clickOn("Move here");
    // The reference at (300, 200) faces 180 degrees, so 120 mm along its axis ends at x = 300 -
    // 120 = 180 with y = 200.
    EXPECT_NEAR(element(id).x, 180, 1e-9);
    EXPECT_NEAR(element(id).y, 200, 1e-9);
    EXPECT_TRUE(shows("120.00 mm at 180.0\xC2\xB0"));

    element(id).y = 100;  // below and left of the reference: aim up and right
    settle();
    clickOn("Aim at it");
    // From (180, 100) to (300, 200) is 120 across and 100 up, about 39.8 degrees.
    EXPECT_NEAR(element(id).angle, std::atan2(100, 120) * kRadToDeg, 1e-9);

    // The edited element itself is no reference.
    gui.app.placeFromId = id;
    EXPECT_TRUE(shows("Choose element..."));
    EXPECT_FALSE(shows("Currently"));
}

TEST_F(PropertiesPanel, SourceKindSetsItsBeamAndGoingBackToPointKeepsIt) {
    Element point = createElement(kPointSource);
    point.size = 7;
    point.divergence_mrad = 5;
    const int32_t id = place(point);
    // The order matters: Laser replaces the 7 and 5 set above with 2 and 1, and Point then has to
    // keep those rather than bring the old values back.
    const struct {
        const char* kind;
        double size, divergence;
    } cases[] = {{"Laser", 2, 1}, {"Point", 2, 1}, {"Collimated beam", 20, 0}, {"Diffuse area", 10, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        choose("Type", c.kind);
        EXPECT_DOUBLE_EQ(element(id).size, c.size);
        EXPECT_DOUBLE_EQ(element(id).divergence_mrad, c.divergence);
    }
    EXPECT_TRUE(shows("A diffuse area source is spatially incoherent."));
}

TEST_F(PropertiesPanel, BroadbandPresetsSetTheBandAndEnoughSamples) {
    const int32_t id = place(kPointSource);
    element(id).bbSamples = 7;
    choose("Spectrum", "Sunlight");
    EXPECT_DOUBLE_EQ(element(id).bbMin, 380);
    EXPECT_DOUBLE_EQ(element(id).bbMax, 750);
    // A preset raises the sample count from 7 to 9 but does not lower a larger one: the 20 set
    // further down survives.
    EXPECT_EQ(element(id).bbSamples, 9);
    EXPECT_TRUE(shows("750 nm"));
    choose("Spectrum", "Broadband (flat)");
    EXPECT_DOUBLE_EQ(element(id).bbMin, 380);
    EXPECT_DOUBLE_EQ(element(id).bbMax, 750);
    element(id).bbSamples = 20;
    choose("Spectrum", "Tungsten lamp");
    EXPECT_DOUBLE_EQ(element(id).bbMax, 780);
    EXPECT_EQ(element(id).bbSamples, 20);
}

TEST_F(PropertiesPanel, SpectralLinesAddRemoveAndPresets) {
    Element source = createElement(kPointSource);
    source.specKind = SpectrumLines;
    source.lines = {486.1, 656.3};
    const int32_t id = place(source);
    clickOn("Add line");
    // The new line lies 20 nm above the last one: 656.3 + 20 = 676.3.
    EXPECT_EQ(element(id).lines, (std::vector<double>{486.1, 656.3, 676.3}));
    clickOn("x", 0);
    EXPECT_EQ(element(id).lines, (std::vector<double>{656.3, 676.3}));

    element(id).lines.assign(40, 500.0);
    // Forty lines make the section longer and move the button, so its place must be read again
    // before the click.
    settle();
    pause();
    clickOn("Add line");
    // 40 is the most lines a source takes; the click adds nothing.
    EXPECT_EQ(element(id).lines.size(), 40u);

    element(id).lines.clear();
    settle();
    pause();
    clickOn("Add line");
    // With no last line to count from, the first one starts at 550 nm.
    EXPECT_EQ(element(id).lines, (std::vector<double>{550}));
    // The drop-down has no visible label; the library hides text after ## and uses it only for the
    // id. A preset replaces the whole list, so the 550 is gone.
    choose("##lamps", "Sodium doublet");
    EXPECT_EQ(element(id).lines, (std::vector<double>{589.0, 589.6}));
}

TEST_F(PropertiesPanel, MirrorFocalLengthIsHalfTheRadius) {
    const int32_t id = place(kConcaveMirror);
    element(id).roc = 200;
    EXPECT_TRUE(shows("100.00 mm"));
    settle();
    typeInto("Focal length", "50");
    EXPECT_DOUBLE_EQ(element(id).roc, 100);
}

TEST_F(PropertiesPanel, OnlyTheCustomGlassHasEditableIndexAndAbbeNumber) {
    const int32_t id = place(kBiconvexLens);
    typeInto("Index nd", "1.7");
    // The lens starts with a catalogue glass, whose index ignores the typed 1.7.
    EXPECT_DOUBLE_EQ(element(id).nd, 1.5168);
    choose("Glass", "Custom");
    // Custom must stay the last entry of the glass catalogue.
    EXPECT_EQ(element(id).material, int32_t(glassCatalogue().size()) - 1);
    typeInto("Index nd", "1.7");
    typeInto("Abbe number Vd", "40");
    EXPECT_DOUBLE_EQ(element(id).nd, 1.7);
    EXPECT_DOUBLE_EQ(element(id).vd, 40);
}

TEST_F(PropertiesPanel, SolveGivesTheTypedFocalLength) {
    const int32_t id = place(kBiconvexLens);
    typeInto("Set focal length", "50");
    // The typed length is held in the application state, not in the lens; Solve then applies it.
    EXPECT_DOUBLE_EQ(gui.app.focalTarget, 50);
    clickOn("Solve");
    EXPECT_NEAR(lensData(element(id), referenceWavelength).efl, 50, 1e-6);
    EXPECT_TRUE(shows("50.00 mm"));
}

TEST_F(PropertiesPanel, GratingAnglesAtNormalIncidence) {
    const int32_t id = place(kTransmissionGrating);
    element(id).linesPerMm = 1200;
    element(id).maxOrder = 2;
    gui.app.anglesWavelength = 550;
    EXPECT_TRUE(shows("Normal incidence, period 0.833 \xC2\xB5m"));
    // The sine is order times wavelength over period: 0.55 × 1.2 = 0.66, or 41.30 degrees; order 2
    // would need 1.32, which no angle has. The literal is split because the hex escape would
    // otherwise swallow the digit 1.
    EXPECT_TRUE(shows("Order \xC2\xB1" "1\n41.30\xC2\xB0"));
    EXPECT_TRUE(shows("Order \xC2\xB1" "2\ndoes not propagate"));
    EXPECT_FALSE(shows("Order \xC2\xB1" "3"));
    EXPECT_FALSE(shows("3rd (each side)"));
}

TEST_F(PropertiesPanel, PolarizerExtinctionInDecibels) {
    const int32_t id = place(kPolarizer);
    // Decibels are -10 log10 of the ratio, so 1e-4 gives 40. Zero would be infinite and is shown
    // as 80. Typing 30 goes the other way, to 0.001.
    const struct {
        double extinction;
        const char* shown;
    } cases[] = {{1e-4, "40 dB"}, {0, "80 dB"}, {1, "0 dB"}};
    for (const auto& c : cases) {
        element(id).extinction = c.extinction;
        EXPECT_TRUE(shows(c.shown)) << c.shown;
    }
    settle();
    typeInto("Extinction", "30");
    EXPECT_NEAR(element(id).extinction, 0.001, 1e-15);
}

TEST_F(PropertiesPanel, SplitterSharesNeverExceedTheWhole) {
    const int32_t id = place(kBeamSplitter);
    element(id).splitR = 0.5;
    element(id).splitLoss = 0.1;
    EXPECT_TRUE(shows("Transmitted\n40.0 %"));
    settle();
    typeInto("Absorbed", "60");
    // Half is reflected, so at most 1 - 0.5 = 0.5 can be absorbed; the typed 60 % is cut to that
    // and nothing is left to transmit.
    EXPECT_DOUBLE_EQ(element(id).splitLoss, 0.5);
    EXPECT_TRUE(shows("Transmitted\n0.0 %"));
}

// Every detector has a readout after a trace; one that no light reaches
// shows no figures.
TEST_F(PropertiesPanel, DetectorFiguresOnlyOnceLightArrives) {
    Element dark = createElement(kDetector);
    dark.x = 500;
    dark.y = 400;
    place(dark);
    EXPECT_FALSE(shows("Power received"));

    Element laser = createElement(2);
    laser.x = 100;
    laser.y = 100;
    // Added without being selected; the place call below runs the frames that trace the beam and
    // selects the detector whose figures are read.
    addElement(gui.app.bench, laser);
    Element lit = createElement(kDetector);
    lit.x = 300;
    lit.y = 100;
    // Turned to face the laser 200 mm to its left at the same height; the dark detector stays well
    // off this line.
    lit.angle = 180;
    place(lit);
    EXPECT_TRUE(shows("Power received"));
}

TEST_F(PropertiesPanel, FootButtons) {
    Element mirror = createElement(kConcaveMirror);
    mirror.angle = 170;
    const int32_t id = place(mirror);
    clickOn("Flip 180\xC2\xB0");
    // 170 + 180 = 350, which wraps to -10.
    EXPECT_DOUBLE_EQ(element(id).angle, -10);
    clickOn("Duplicate");
    ASSERT_EQ(gui.app.bench.elements.size(), 2u);
    // The copy becomes the selection, so Delete below acts on it; afterwards selectedId 0 means
    // that nothing is selected.
    EXPECT_NE(gui.app.selectedId, id);
    pause();
    clickOn("Delete");
    EXPECT_EQ(gui.app.bench.elements.size(), 1u);
    EXPECT_EQ(gui.app.selectedId, 0);
}

}  // namespace
