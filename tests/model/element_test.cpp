/*
 * Checks the default record, the ids and names a bench hands out, the texts for types, and the
 * field table that binds saved keys to members. ofType gives a default record with just the type
 * changed, so each test states what else it alters. The bench tests run addElement and
 * removeElement in sequence, and their expected ids and names depend on the adds and removals
 * before them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/element.h"
#include "model/element_fields.h"

namespace {

Element ofType(int32_t type) {
    Element e;
    e.type = type;
    return e;
}

}  // namespace

// The record is first dirtied in several kinds of storage (number, string, list, array), so that a
// reset which leaves one of them alone shows up.
TEST(ElementRecord, BaseDefaultsResetEveryField) {
    Element e = ofType(Lens);
    e.name = std::string("x");
    e.lines = {500};
    e.bands.clear();
    e.eff[3] = 0.9;
    baseDefaults(e);
    EXPECT_EQ(e.type, Mirror);
    EXPECT_TRUE(e.name.empty());
    EXPECT_TRUE(e.lines.empty());
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(e.bands.size(), 1u);
    EXPECT_EQ(e.bands[0], std::make_pair(400.0, 520.0));
    EXPECT_DOUBLE_EQ(e.eff[3], 0.03);
    EXPECT_DOUBLE_EQ(e.size, 25.4);
}

TEST(BenchIds, DefaultNamesReuseTheLowestFreeNumberWhileIdsOnlyGrow) {
    Bench b;
    for (int i = 0; i < 3; i++) addElement(b, ofType(Lens));
    ASSERT_EQ(b.elements.size(), 3u);
    EXPECT_EQ(b.elements[0].name, "Lens 1");
    EXPECT_EQ(b.elements[2].name, "Lens 3");
    // This leaves Lens 1 and Lens 3, so the lowest free name is Lens 2. The freed id 2 is not
    // reused: three adds moved nextId to 4, which is handed out next and leaves 5.
    removeElement(b, b.elements[1].id);
    const Element& again = addElement(b, ofType(Lens));
    EXPECT_EQ(again.name, "Lens 2");
    EXPECT_EQ(again.id, 4);
    EXPECT_EQ(b.nextId, 5);
    // A different type counts from 1 on its own.
    EXPECT_EQ(addElement(b, ofType(Source)).name, "Source 1");
}

// The expected name is what a new lens gets after the listed names are on the bench. In the third
// case the long digit string is beyond 64 bits and must not wrap onto a small number: 1 and 3 are
// taken, so 2 is free. In the fourth, only Lens 2 counts, which leaves 1.
TEST(BenchIds, OnlyExactDefaultNamesTakeANumber) {
    struct Case {
        std::vector<const char*> names;
        const char* expected;
    } cases[] = {
        {{"Lens 1", "Lens 2"}, "Lens 3"},
        {{"Lens 01", "lens 1", "Lens 1 ", "Lens  1", "Lens1", "Mirror 1"}, "Lens 1"},
        {{"Lens 1", "Lens 3", "Lens 99999999999999999999"}, "Lens 2"},
        {{"Lens 2", "Lens 1x", "Lens -1", "Lens 0"}, "Lens 1"},
    };
    for (const Case& c : cases) {
        Bench b;
        for (const char* name : c.names) {
            // The names sit on mirrors on purpose: a name takes its number by its text, whatever
            // the type of the element that bears it.
            Element e = ofType(Mirror);
            e.name = name;
            addElement(b, e);
        }
        EXPECT_EQ(addElement(b, ofType(Lens)).name, c.expected) << c.names.front();
    }
}

TEST(BenchIds, CarriedIdIsReplacedAndGivenNamesAreKept) {
    Bench b;
    Element e = ofType(Mirror);
    e.name = std::string("M");
    addElement(b, e);
    // The incoming 17 is dropped for the bench's next id, 2. The name M is kept although the first
    // element already has it, so names need not be unique.
    e.id = 17;
    const Element& second = addElement(b, e);
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(second.name, "M");
}

TEST(BenchIds, RemoveTakesEveryElementWithTheIdAndIgnoresAbsentIds) {
    Bench b;
    for (int i = 0; i < 3; i++) addElement(b, ofType(Mirror));
    // The ids are now 1, 2, 1. Removing 99 changes nothing, and removing 1 takes the first and the
    // third element.
    b.elements[2].id = 1;  // shared id, as in a hand-edited file
    removeElement(b, 99);
    EXPECT_EQ(b.elements.size(), 3u);
    removeElement(b, 1);
    ASSERT_EQ(b.elements.size(), 1u);
    EXPECT_EQ(b.elements[0].id, 2);
    EXPECT_EQ(findElement(b, 2), &b.elements[0]);
    EXPECT_EQ(findElement(b, 1), nullptr);
}

TEST(BenchIds, SaturatedNextIdStillHandsOutUniqueIds) {
    Bench b;
    // INT32_MAX is handed out once, and nextId then stays there because adding one would overflow.
    // Later adds fall back to the lowest unused ids, 1 and then 2.
    b.nextId = INT32_MAX;
    // The id is copied out at once, so the later adds cannot affect it.
    const int32_t a = addElement(b, ofType(Mirror)).id;
    const int32_t c = addElement(b, ofType(Mirror)).id;
    const int32_t d = addElement(b, ofType(Mirror)).id;
    EXPECT_EQ(a, INT32_MAX);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(b.nextId, INT32_MAX);
}

TEST(ElementText, TypeNamesAndDescriptions) {
    EXPECT_STREQ(typeName(4), "Beam splitter");
    EXPECT_STREQ(typeName(10), "Wave plate");
    EXPECT_STREQ(typeName(42), "Element");
    EXPECT_STREQ(typeName(-1), "Element");

    struct Case {
        int32_t type;
        void (*set)(Element&);
        const char* text;
    };
    // Out-of-range kinds still need a text: source kind 9 reads as a collimated beam and lens
    // shape 9 as a meniscus. A retardation counts as a quarter wave within a small tolerance, so
    // 0.25 + 5e-10 passes and 0.251 does not.
    const Case cases[] = {
        {Source, [](Element& e) { e.srcKind = 1; }, "Diffuse area source"},
        {Source, [](Element& e) { e.srcKind = 9; }, "Collimated beam"},
        {Mirror, [](Element& e) { e.mShape = 0; e.concave = false; }, "Flat mirror"},
        {Mirror, [](Element& e) { e.mShape = 3; e.concave = false; }, "Convex hyperbolic mirror"},
        {Mirror, [](Element& e) { e.mShape = 7; }, "Concave conic mirror"},
        {Lens, [](Element& e) { e.lShape = 9; }, "Meniscus (convex-concave) lens"},
        {BeamSplitter, [](Element& e) { e.polarizing = true; }, "Polarizing beam splitter plate"},
        {BeamSplitter, [](Element& e) { e.cube = true; }, "Cube beam splitter"},
        {WavePlate, [](Element& e) { e.retardWaves = 0.25 + 5e-10; }, "Quarter-wave plate"},
        {WavePlate, [](Element& e) { e.retardWaves = 0.251; }, "Wave plate"},
        {WavePlate, [](Element& e) { e.retardWaves = 0.5; }, "Half-wave plate"},
        {42, [](Element&) {}, "Element"},
    };
    for (const Case& c : cases) {
        Element e = ofType(c.type);
        c.set(e);
        EXPECT_EQ(describeElement(e), c.text);
    }
}

// A key bound to another key's member (a copied line left unchanged) would
// save one field twice and never the other.
TEST(ElementFields, KeysAndMembersAreEachListedOnce) {
    // Member pointers of different types cannot be compared with each other, so each is applied to
    // this one object and the resulting addresses are compared.
    const Element probe;
    std::set<std::string> keys;
    std::set<const void*> members;
    std::set<FieldKind> unbound;
    for (const ElementField& f : kElementFields) {
        EXPECT_TRUE(keys.insert(f.key).second) << f.key;
        // A numeric or boolean row must have exactly one pointer set, and a row of another kind
        // none.
        const int bound = (f.i != nullptr) + (f.b != nullptr) + (f.d != nullptr);
        const void* member = nullptr;
        switch (f.kind) {
        case FieldKind::Int: member = f.i ? &(probe.*f.i) : nullptr; break;
        case FieldKind::Bool: member = f.b ? &(probe.*f.b) : nullptr; break;
        case FieldKind::Double: member = f.d ? &(probe.*f.d) : nullptr; break;
        // These kinds have no pointer to tell two rows apart, so each may occur once.
        default: EXPECT_TRUE(unbound.insert(f.kind).second) << f.key; break;
        }
        const bool needsMember =
            f.kind == FieldKind::Int || f.kind == FieldKind::Bool || f.kind == FieldKind::Double;
        EXPECT_EQ(bound, needsMember ? 1 : 0) << f.key;
        if (needsMember) {
            // A null member fails here before it can enter the set.
            EXPECT_TRUE(member && members.insert(member).second) << f.key;
        }
    }
    EXPECT_EQ(std::string(kElementFields[0].key), "id");  // the reader restores ids from it
}
