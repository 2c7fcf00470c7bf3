/*
 * Builds catalogue entries by index with createElement and compares them with literal
 * expectations, so reordering the catalogue changes what the numbers below refer to. sameFields
 * walks the kElementFields table to compare an entry before and after normalizeElement. The final
 * test puts entries on a Bench through addElement, which is where ids and default names come from.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/catalogue.h"
#include "model/element.h"
#include "model/element_fields.h"
#include "model/normalize.h"

namespace {

// Every field equal, numbers bit for bit.
bool sameFields(const Element& a, const Element& b) {
    // Each row's kind tells which member pointer to follow. The name, the two lists and the
    // efficiencies are compared by naming the member, because their kinds stand for a single field
    // each.
    for (const ElementField& f : kElementFields) {
        // A kind added to FieldKind needs a case here too: a row without one is skipped and counts
        // as equal.
        switch (f.kind) {
        case FieldKind::Int:
            if (a.*f.i != b.*f.i) return false;
            break;
        case FieldKind::Bool:
            if (a.*f.b != b.*f.b) return false;
            break;
        case FieldKind::Double:
            if (a.*f.d != b.*f.d) return false;
            break;
        case FieldKind::Name:
            if (a.name != b.name) return false;
            break;
        case FieldKind::Lines:
            if (a.lines != b.lines) return false;
            break;
        case FieldKind::Eff:
            for (int k = 0; k < 4; k++)
                if (a.eff[k] != b.eff[k]) return false;
            break;
        case FieldKind::Bands:
            if (a.bands != b.bands) return false;
            break;
        }
    }
    return true;
}

}  // namespace

// The palette shows one tile per label under one heading per group: labels
// must tell the tiles apart, and a group that came back after another one
// would show its heading twice.
TEST(Catalogue, LabelsAreUniqueAndGroupsContiguous) {
    const auto& cat = elementCatalogue();
    // The same 25 bounds the loops and the texts array further down, so a new entry means changing
    // those as well.
    ASSERT_EQ(cat.size(), 25u);
    std::set<std::string> labels;
    std::set<std::string> closedGroups;
    for (size_t i = 0; i < cat.size(); i++) {
        EXPECT_FALSE(std::string(cat[i].label).empty()) << i;
        EXPECT_TRUE(labels.insert(cat[i].label).second) << "label repeated: " << cat[i].label;
        // A change of group closes the previous one. For groups A, A, B, A the change at the last
        // entry closes B and finds A already closed, which is the split being looked for.
        if (i > 0 && std::string(cat[i].group) != cat[i - 1].group) {
            closedGroups.insert(cat[i - 1].group);
            EXPECT_FALSE(closedGroups.count(cat[i].group)) << "group split: " << cat[i].group;
        }
    }
    // The last group has no successor to close it, hence the plus one: six headings leave five
    // closed groups.
    EXPECT_EQ(closedGroups.size() + 1, 6u);  // six palette headings
}

// An entry is already in range, so adding one to a bench (which normalizes
// it) or reading it back from a file gives exactly that element.
TEST(Catalogue, EveryEntryNormalizesToItself) {
    for (int i = 0; i < 25; i++) {
        const Element e = createElement(i);
        Element again = e;
        normalizeElement(again);
        EXPECT_TRUE(sameFields(e, again)) << "entry " << i;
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
        // An entry carries no id and no name.
        EXPECT_EQ(e.id, 0);
        EXPECT_TRUE(e.name.empty());
    }
    // An index past either end yields the last entry, number 24.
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
    // The checks on first come before the second add, since a reference into a list that grows may
    // not outlive the growth.
    const Element& first = addElement(b, createElement(9));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.name, "Lens 1");
    // Entries 9 and 10 are a biconvex and a biconcave lens. They share the type Lens, so the count
    // carries on to 2.
    const Element& second = addElement(b, createElement(10));
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(second.name, "Lens 2");
}
