#include <gtest/gtest.h>

#include <string>

#include "model/catalogue.h"
#include "model/element.h"

TEST(Catalogue, EntriesLabelsAndGroups) {
    const auto& cat = elementCatalogue();
    ASSERT_EQ(cat.size(), 25u);
    const char* const labels[25] = {
        "Point",       "Diffuse area",   "Laser",          "Collimated",      "Flat",
        "Concave",     "Convex",         "Parabolic",      "Hyperbolic",      "Biconvex",
        "Biconcave",   "Plano-convex",   "Plano-concave",  "Meniscus",        "Grating (T)",
        "Grating (R)", "Beam splitter",  "Dichroic",       "Detector",        "Aperture / slit",
        "Beam block",  "Polarizer",      "\xCE\xBB/4 plate", "\xCE\xBB/2 plate", "PBS cube"};
    // Six consecutive groups, so the palette shows six headings.
    const struct {
        int first;
        const char* group;
    } groups[] = {{0, "Light sources"},         {4, "Mirrors"},           {9, "Lenses"},
                  {14, "Gratings & splitters"}, {18, "Detection & stops"}, {21, "Polarization"},
                  {25, ""}};
    for (int g = 0; g + 1 < 7; g++)
        for (int i = groups[g].first; i < groups[g + 1].first; i++) {
            EXPECT_STREQ(cat[i].label, labels[i]) << i;
            EXPECT_STREQ(cat[i].group, groups[g].group) << i;
        }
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
