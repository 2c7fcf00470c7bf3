#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/catalogue.h"
#include "model/element.h"

TEST(Catalogue, EntriesLabelsAndGroups) {
    const auto& cat = elementCatalogue();
    ASSERT_EQ(cat.size(), 25u);
    const struct {
        int index;
        const char* label;
        const char* group;
    } cases[] = {
        {0, "Point", "Light sources"},          {3, "Collimated", "Light sources"},
        {8, "Hyperbolic", "Mirrors"},           {13, "Meniscus", "Lenses"},
        {14, "Grating (T)", "Gratings & splitters"}, {17, "Dichroic", "Gratings & splitters"},
        {19, "Aperture / slit", "Detection & stops"}, {22, "\xCE\xBB/4 plate", "Polarization"},
        {24, "PBS cube", "Polarization"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(cat[c.index].label, c.label);
        EXPECT_STREQ(cat[c.index].group, c.group);
    }
    // Each group is one consecutive run, so the palette shows six headings.
    std::set<std::string> seen;
    std::string last;
    for (const auto& e : cat) {
        if (e.group != last) {
            EXPECT_TRUE(seen.insert(e.group).second) << e.group;
            last = e.group;
        }
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(Catalogue, EveryKindDescribesItself) {
    const char* const texts[25] = {
        "Point source",       "Diffuse area source",      "Laser",
        "Collimated beam",    "Flat mirror",              "Concave spherical mirror",
        "Convex spherical mirror", "Concave parabolic mirror", "Concave hyperbolic mirror",
        "Biconvex lens",      "Biconcave lens",           "Plano-convex lens",
        "Plano-concave lens", "Meniscus (convex-concave) lens", "Transmission grating",
        "Reflection grating", "Plate beam splitter",      "Dichroic mirror",
        "Detector",           "Aperture / slit",          "Beam block",
        "Linear polarizer",   "Quarter-wave plate",       "Half-wave plate",
        "Polarizing beam splitter cube"};
    for (int i = 0; i < 25; i++) {
        const Element e = createElement(i);
        EXPECT_EQ(describeElement(e), texts[i]) << i;
        EXPECT_EQ(e.id, 0);
        EXPECT_TRUE(e.name.empty());
    }
    EXPECT_EQ(describeElement(createElement(99)), "Polarizing beam splitter cube");
    EXPECT_EQ(describeElement(createElement(-1)), "Polarizing beam splitter cube");
}

TEST(Catalogue, EntryValuesOnTopOfBaseDefaults) {
    const Element laser = createElement(2);
    EXPECT_EQ(laser.type, Source);
    EXPECT_EQ(laser.wavelength, 632.8);
    EXPECT_EQ(laser.power_mW, 5);
    EXPECT_TRUE(laser.coherent);
    EXPECT_EQ(laser.polKind, 1);
    EXPECT_EQ(laser.rays, 5);

    const Element pc = createElement(11);
    EXPECT_EQ(pc.r1, 51.7);
    EXPECT_EQ(pc.r2, 100);  // unused by a plano-convex lens, but kept
    EXPECT_EQ(pc.thickness, 4);

    const Element rg = createElement(15);
    EXPECT_EQ(rg.eff[0], 0.1);
    EXPECT_EQ(rg.eff[1], 0.3);
    EXPECT_EQ(rg.eff[2], 0.08);
    EXPECT_TRUE(rg.gratingReflective);

    EXPECT_EQ(createElement(18).angle, 180);
    EXPECT_EQ(createElement(16).angle, 135);
    EXPECT_EQ(createElement(23).axisDeg, 22.5);
    EXPECT_EQ(createElement(3).specKind, 2);
    EXPECT_EQ(createElement(3).divergence_mrad, 0);
}

TEST(Catalogue, AddedKindsAreNumberedByType) {
    Bench b;
    const Element& first = addElement(b, createElement(9));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.name, "Lens 1");
    const Element& second = addElement(b, createElement(10));
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(second.name, "Lens 2");
}
