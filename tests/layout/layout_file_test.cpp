#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

#include "layout/layout_file.h"
#include "layout/layout_fixture.h"
#include "model/catalogue.h"
#include "model/element.h"

namespace {

const char* const kLaserBlock =
    "[element]\nid=1\ntype=0\nname=HeNe laser\nx=76.2\ny=101.6\nangle=0\nsize=2\nlocked=0\n"
    "piston_um=0\nsrcKind=2\nspecKind=0\nwavelength=632.8\nlines=\nbbMin=420\nbbMax=680\n"
    "bbSamples=7\ncolorTemp=2856\npower_mW=5\nrays=5\nspreadDeg=20\ndivergence_mrad=1\n"
    "mShape=0\nconcave=1\nroc=200\nconic=-2\nreflectivity=0.97\nlShape=0\nr1=100\nr2=100\n"
    "thickness=5\nmaterial=0\nnd=1.5168\nvd=64.17\nlModel=0\nmanualNodal=0\nnodal1=0\n"
    "nodal2=0\nanchor=0\nsurfT=0.995\nlinesPerMm=600\ngratingReflective=0\nmaxOrder=3\n"
    "eff=0.15 0.25 0.08 0.03\nsplitR=0.5\nsplitLoss=0\ncube=0\npolarizing=0\nbands=400 520\n"
    "bandR=0.98\npassT=0.95\npixels=256\nshowWindow=1\nresponsivity=0.45\nopening=1\n"
    "polKind=1\npolAngle=0\ncoherent=1\ncoherenceLen=300\naxisDeg=0\npolT=0.9\n"
    "extinction=0.0001\nretardWaves=0.25\ndesignWl=632.8\n[end]\n";

Bench read(const std::string& text) {
    Bench b;
    std::string error;
    EXPECT_TRUE(readLayout(text, b, &error)) << error;
    return b;
}

// A one-block file from the given field lines.
std::string block(const std::string& fields) { return "LUMESTACK 1\n[element]\n" + fields + "[end]\n"; }

std::string reread(const std::string& text) { return writeLayout(read(text)); }

}  // namespace

TEST(LayoutWriter, KnownBenchByteForByte) {
    EXPECT_EQ(writeLayout(laserBench()), std::string("LUMESTACK 1\nboard 24 18\n") + kLaserBlock);
    Bench empty;
    empty.boardWidth = 36;
    EXPECT_EQ(writeLayout(empty), "LUMESTACK 1\nboard 36 18\n");
}

TEST(LayoutWriter, NumbersListsAndNames) {
    Bench b;
    Element e = createElement(0);
    e.name = "two\r\nlines";
    e.x = 1e-05;
    e.roc = 123456789012.0;  // a mirror field: no range on a source
    e.angle = -33.3333333333333;
    e.specKind = 1;
    e.lines = {486.1, 656.3};
    addElement(b, e);
    Element d = createElement(17);
    d.bands = {};
    addElement(b, d);
    const std::string t = writeLayout(b);
    for (const char* line : {"\nname=two  lines\n", "\nx=1e-05\n", "\nroc=1.23456789e+11\n", "\nangle=-33.33333333\n",
                             "\nlines=486.1 656.3\n", "\nbands=\n", "\nlines=\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line;
}

// The writer's numbers are exactly printf's "%.10g", also at the turns
// between fixed and exponent form, at signed zero and for subnormals.
TEST(LayoutWriter, NumbersMatchPrintfTenDigits) {
    const double values[] = {1e-05, 1e+16,     0.1,       123456789012.0, -0.0,      2.5e-310, 5e-324,
                             1.7976931348623157e308, 9999999999.5, 0.00009999999999995, 1e-4, -33.33333333333333};
    for (double v : values) {
        Bench b;
        Element e = createElement(0);
        e.roc = v;  // a mirror field: a source leaves it unclamped
        addElement(b, e);
        char expected[64];
        std::snprintf(expected, sizeof expected, "\nroc=%.10g\n", v);
        EXPECT_NE(writeLayout(b).find(expected), std::string::npos) << expected;
    }
}

TEST(LayoutRoundTrip, CatalogueBenchReadsBackIdentically) {
    Bench b;
    b.boardWidth = 48;
    b.boardDepth = 7;
    for (int i = 0; i < 25; i++) {
        Element e = createElement(i);
        e.x = 10.123456789123 * i;
        e.y = -3.3 * i;
        e.angle = 17.77777777777 * i;
        e.piston_um = 1.0 / 3.0;
        if (i == 9) e.thickness = 0.1;  // thickened to a 0.5 mm edge
        if (i == 0) e.lines = {400.00000000049, 700};
        if (i == 5) e.locked = true;
        addElement(b, e);
    }
    removeElement(b, 3);
    const std::string t1 = writeLayout(b);
    Bench r = read(t1);
    EXPECT_EQ(writeLayout(r), t1);
    EXPECT_EQ(r.boardWidth, 48);
    EXPECT_EQ(r.boardDepth, 7);
    ASSERT_EQ(r.elements.size(), 24u);
    EXPECT_EQ(r.elements[2].id, 4);
    EXPECT_EQ(r.elements[2].name, b.elements[2].name);
    EXPECT_EQ(r.nextId, 26);
}

// Values that normalization moves after the ten-digit rounding of the writer
// must still give the same text on the second read.
TEST(LayoutRoundTrip, ReadBenchIsStableUnderRewrite) {
    const char* const cases[] = {
        "type=2\nname=L\nsize=25.4\nr1=12.954\nr2=12.954\nthickness=0.1\n",
        "type=2\nname=L\nsize=33.33333333333\nr1=1\nr2=1\nthickness=0.1\nlShape=1\n",
        "type=3\nname=G\neff=0.333333333333 0.2222222222222 0.111111111111 0.0777777777777\n",
        "type=3\nname=G\neff=0.591 1 1\n",  // a small order that the division would creep down
        "type=0\nname=S\nbbMin=999.1234564999\nbbMax=0\n",
        "type=4\nname=B\nsplitR=0.12345678915\nsplitLoss=1\n",
        "type=1\nname=M\nmShape=4\nconic=7.77777777777\nsize=77.7777777777\nroc=0\n",
        "type=1\nname=M\nangle=-179.99999999999\n",
        "type=7\nname=A\nsize=3.33333333333333\nopening=100\n",
        "type=2\nname=L\nlShape=4\nr1=33.3333333333\nr2=12.99999999999\nthickness=0.7777777777777\nsize=25.48888888888\n",
    };
    for (const char* fields : cases) {
        const std::string t1 = reread(block(fields));
        EXPECT_EQ(reread(t1), t1) << fields;
    }
}

// Undo reads back texts written from benches that were edited, not read:
// lenses rescaled to a focal length carry full-precision radii and an edge
// thickened to 0.5 mm, which normalization recomputes from rounded values.
TEST(LayoutRoundTrip, EditedBenchReadsBackToItsOwnText) {
    const struct {
        int32_t shape;
        double size, r1, r2, thickness;
    } cases[] = {
        {4, 30.289999999999999, 15.447900000000001, 19.779521276160548, 5.8466311209140578},
        {0, 24.510000000000002, 33.092622461837642, 33.092622461837642, 5.2056015804768387},
        {4, 42.149999999999999, 30.165329063551741, 67.871990392991407, 5.7281997389845465},
        {4, 38.420000000000002, 19.594200000000001, 27.777554986837284, 8.5195915773125623},
    };
    for (const auto& c : cases) {
        Bench b;
        Element e = createElement(9);
        e.name = std::string("L");
        e.lShape = c.shape;
        e.size = c.size;
        e.r1 = c.r1;
        e.r2 = c.r2;
        e.thickness = c.thickness;
        addElement(b, e);
        const std::string t = writeLayout(b);
        EXPECT_EQ(reread(t), t) << c.thickness;
    }
    // Values typed a little outside their range are still brought into it.
    const Element src = read(block("type=0\nname=s\nwavelength=2000.001\npower_mW=-0.0001\n")).elements.at(0);
    EXPECT_EQ(src.wavelength, 2000);
    EXPECT_EQ(src.power_mW, 0);
    const Element lens = read(block("type=2\nname=l\nthickness=200.01\n")).elements.at(0);
    EXPECT_EQ(lens.thickness, 200);
}

TEST(LayoutReader, MagicWordOfTheFirstLine) {
    const struct {
        std::string first;
        bool ok;
    } cases[] = {{"LUMESTACK 1", true},  {"GLINTWORK 1", true}, {"LUMESTACK 7", true}, {"LUMESTACKS", true},
                 {"LUMESTACK", true},    {" LUMESTACK 1", false}, {"\xEF\xBB\xBFLUMESTACK 1", false},
                 {"LUMESTAC", false},    {"lumestack 1", false}, {"", false}};
    for (const auto& c : cases) {
        Bench b = laserBench();
        std::string error;
        const bool ok = readLayout(c.first + "\nboard 30 20\n", b, &error);
        EXPECT_EQ(ok, c.ok) << c.first;
        if (ok) {
            EXPECT_EQ(b.boardWidth, 30);
            EXPECT_TRUE(b.elements.empty());
        } else {
            EXPECT_EQ(error, "Not a Lumestack layout file.");
            EXPECT_EQ(b.elements.size(), 1u);  // untouched
            EXPECT_EQ(b.boardWidth, 24);
        }
    }
    Bench b;
    EXPECT_FALSE(readLayout("", b));  // no message asked for
    EXPECT_TRUE(readLayout("GLINTWORK", b));  // no line feed at all
}

TEST(LayoutReader, WindowsLineEndingsReadTheSame) {
    std::string lf = writeLayout(laserBench());
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(reread(crlf), lf);
}

TEST(LayoutReader, BoardLine) {
    const struct {
        const char* line;
        int32_t w, d;
    } cases[] = {{"board 500 1", 120, 2},
                 {"board 30", 30, 18},
                 {"board x 40", 24, 18},
                 {"board 30x 40", 30, 18},
                 {"board  -7   60", 2, 60},
                 {"board 99999999999999999999 -99999999999999999999", 120, 2},
                 {"board", 24, 18},
                 {"boards 30 30", 24, 18}};
    for (const auto& c : cases) {
        const Bench b = read(std::string("LUMESTACK 1\n") + c.line + "\n");
        EXPECT_EQ(b.boardWidth, c.w) << c.line;
        EXPECT_EQ(b.boardDepth, c.d) << c.line;
    }
    // Also inside a block, where it does not end the block.
    const Bench inside = read("LUMESTACK 1\n[element]\nname=a\nboard 40 40\n[end]\n");
    EXPECT_EQ(inside.boardWidth, 40);
    EXPECT_EQ(inside.elements.size(), 1u);
}

TEST(LayoutReader, MinimalBlockGetsBaseDefaultsNameAndId) {
    Bench b = read("LUMESTACK 1\n[element]\nname=Lens 1\n[end]\n[element]\ntype=2\n[end]\n");
    ASSERT_EQ(b.elements.size(), 2u);
    const Element& lens = b.elements[1];
    EXPECT_EQ(lens.type, Lens);
    EXPECT_EQ(lens.name, "Lens 2");  // "Lens 1" is taken by the mirror
    EXPECT_EQ(lens.id, 2);
    EXPECT_EQ(lens.size, 25.4);
    EXPECT_EQ(lens.r1, 100);
    EXPECT_EQ(lens.material, 0);
    EXPECT_EQ(b.nextId, 3);
}

TEST(LayoutReader, UnknownTypesBecomeBeamBlocks) {
    for (const char* t : {"42", "-1", "11", "4294967298"}) {
        const Bench b = read(block(std::string("type=") + t + "\n"));
        ASSERT_EQ(b.elements.size(), 1u);
        EXPECT_EQ(b.elements[0].type, BeamBlock) << t;
        EXPECT_EQ(b.elements[0].name, "Beam block 1");
    }
}

TEST(LayoutReader, ListsBandsAndEfficiencies) {
    auto one = [](const std::string& fields) { return read(block("type=5\nname=d\n" + fields)).elements.at(0); };
    using Bands = std::vector<std::pair<double, double>>;
    EXPECT_EQ(one("bands=400 450 600\n").bands, (Bands{{400, 450}}));
    EXPECT_EQ(one("bands=\n").bands, Bands{});
    EXPECT_EQ(one("").bands, (Bands{{400, 520}}));
    EXPECT_EQ(one("bands=700 300 x 900 950\n").bands, (Bands{{300, 700}}));

    const Element g = one("eff=0.5\n");
    EXPECT_EQ(g.eff[0], 0.5);
    EXPECT_EQ(g.eff[1], 0.25);
    EXPECT_EQ(g.eff[3], 0.03);
    const Element g5 = one("eff=0.1 0.2 0.3 0.4 0.9\n");  // a fifth number is ignored
    EXPECT_EQ(g5.eff[3], 0.4);

    auto src = [](const std::string& fields) { return read(block("type=0\nname=s\n" + fields)).elements.at(0); };
    EXPECT_EQ(src("lines=486.1  \t656.3 junk 500\n").lines, (std::vector<double>{486.1, 656.3}));
    EXPECT_TRUE(src("lines=\n").lines.empty());
    // Lists are held to what the properties panel allows.
    std::string many = "lines=";
    for (int i = 0; i < 100000; i++) many += "500 ";
    EXPECT_EQ(src(many + "\n").lines.size(), 40u);
    std::string bands = "bands=";
    for (int i = 0; i < 1000; i++) bands += "400 500 ";
    EXPECT_EQ(one(bands + "\n").bands.size(), 12u);
}

TEST(LayoutReader, KeyValueSplitting) {
    const Element e = read(block("x =5\ny= 12\nname=a=b \nangle=30deg\nsize=\nlocked=7\nunknown=3\n"
                                 "type=2\nmaterial=abc\nnd=1.7\nmaterial=8\n"))
                          .elements.at(0);
    EXPECT_EQ(e.x, 0);  // the key is "x " and is not known
    EXPECT_EQ(e.y, 12);
    EXPECT_EQ(e.name, "a=b ");
    EXPECT_EQ(e.angle, 30);
    EXPECT_EQ(e.size, 0.1);  // no number reads as 0, then clamps
    EXPECT_TRUE(e.locked);
    EXPECT_EQ(e.material, 8);  // the later pair replaces the earlier
    EXPECT_EQ(e.nd, 1.7);
}

TEST(LayoutReader, BlockStructure) {
    const Bench b = read(
        "LUMESTACK 1\n[end]\n[element]\nname=dropped\n[element]\nname=kept\n[end]\nname=stray\n"
        "[element ]\n[element]\nname=unclosed\n");
    ASSERT_EQ(b.elements.size(), 1u);
    EXPECT_EQ(b.elements[0].name, "kept");
    EXPECT_EQ(b.elements[0].id, 1);
}

TEST(LayoutReader, StoredIdsAreRestoredWhenFreeAndNamed) {
    const Bench b = read("LUMESTACK 1\n"
                         "[element]\nid=5\nname=a\n[end]\n"
                         "[element]\nid=5\nname=b\n[end]\n"
                         "[element]\nid=9\n[end]\n"
                         "[element]\nid=-3\nname=c\n[end]\n"
                         "[element]\nid=3\nname=d\n[end]\n");
    ASSERT_EQ(b.elements.size(), 5u);
    EXPECT_EQ(b.elements[0].id, 5);
    EXPECT_EQ(b.elements[1].id, 6);  // 5 is taken: the fresh id
    EXPECT_EQ(b.elements[2].id, 7);  // unnamed: never restored
    EXPECT_EQ(b.elements[3].id, 8);
    EXPECT_EQ(b.elements[4].id, 3);  // below nextId but free
    EXPECT_EQ(b.nextId, 9);
}

TEST(LayoutReader, IntegersSaturateInsteadOfOverflowing) {
    // atol would give 300 here on a 64-bit long cut to int32.
    const Element det = read(block("type=6\nname=d\npixels=4294967596\n")).elements.at(0);
    EXPECT_EQ(det.pixels, 4096);
    const Element src = read(block("type=0\nname=s\nrays=-99999999999999999999999\n")).elements.at(0);
    EXPECT_EQ(src.rays, 1);

    // Ids at the top of the range keep nextId and later ids sane.
    const Bench b = read("LUMESTACK 1\n"
                         "[element]\nid=99999999999\nname=top\n[end]\n"
                         "[element]\nname=next\n[end]\n"
                         "[element]\nid=2147483646\nname=below\n[end]\n"
                         "[element]\nname=last\n[end]\n");
    ASSERT_EQ(b.elements.size(), 4u);
    EXPECT_EQ(b.elements[0].id, INT32_MAX);
    EXPECT_EQ(b.elements[1].id, 1);  // nextId is stuck at INT32_MAX: the smallest free id
    EXPECT_EQ(b.elements[2].id, 2147483646);
    EXPECT_EQ(b.nextId, INT32_MAX);
    EXPECT_EQ(b.elements[3].id, 2);
    const std::string t = writeLayout(b);
    EXPECT_EQ(reread(t), t);
}

TEST(LayoutReader, NonFiniteTextsAreSettled) {
    const Bench b = read(block("type=2\nname=l\nx=nan\ny=-inf\nangle=inf\nsize=nan\nr1=inf\nnodal1=nan\n"
                               "thickness=-nan\nwavelength=1e999\n"));
    const Element& e = b.elements.at(0);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(e.angle, 0);
    EXPECT_EQ(e.size, 0.1);
    EXPECT_EQ(e.r1, 1e7);
    EXPECT_EQ(e.nodal1, 0);
    EXPECT_EQ(e.wavelength, 550);  // a source field on a lens: back to its default
    EXPECT_TRUE(std::isfinite(e.thickness));

    // Finite but absurd positions are held to 10 km.
    const Element far = read(block("name=f\nx=1e300\ny=-1e300\n")).elements.at(0);
    EXPECT_EQ(far.x, 1e7);
    EXPECT_EQ(far.y, -1e7);
}

// Names are cut to 1024 bytes before the character that crosses the limit;
// a run of stray continuation bytes is cut after at most three steps back,
// so that the name (and with it the stored id) survives.
TEST(LayoutReader, OverlongNamesAreCutAtACharacterBoundary) {
    const std::string lambda = "\xCE\xBB", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    const struct {
        std::string name;
        size_t kept;
    } cases[] = {
        {std::string(1100, 'a'), 1024},
        {std::string(1023, 'a') + lambda + "bbb", 1023},   // lead byte last inside the limit
        {std::string(1022, 'a') + euro + "bbb", 1022},     // cut after its first continuation
        {std::string(1021, 'a') + clef + "bbb", 1021},     // three continuation bytes to step over
        {std::string(1020, 'a') + clef + "bbb", 1024},     // ends exactly at the limit
        {std::string(1100, '\x80'), 1021},                 // no character start at all
        {std::string(1024, 'a'), 1024},
    };
    for (const auto& c : cases) {
        const Bench b = read(block("id=7\nname=" + c.name + "\n"));
        const Element& e = b.elements.at(0);
        EXPECT_EQ(e.name, c.name.substr(0, c.kept)) << c.kept;
        EXPECT_EQ(e.id, 7) << "a named element keeps its id";
    }
}

TEST(LayoutReader, ManyBlocksStayFastAndHaveABound) {
    std::string text = "LUMESTACK 1\n";
    for (int i = 0; i < 5000; i++) text += "[element]\n[end]\n";
    const Bench b = read(text);
    ASSERT_EQ(b.elements.size(), 5000u);
    EXPECT_EQ(b.elements.back().name, "Mirror 5000");
    EXPECT_EQ(b.elements.back().id, 5000);

    Bench kept = laserBench();
    std::string error;
    EXPECT_FALSE(readLayout(text + "[element]\n[end]\n", kept, &error));
    EXPECT_NE(error.find("Too many elements"), std::string::npos);
    EXPECT_EQ(kept.elements.size(), 1u);
}

TEST(LayoutReader, GarbageNeverFails) {
    std::string text = "LUMESTACK\n";
    for (int i = 0; i < 4096; i++) text += static_cast<char>((i * 7919 + 13) % 256);
    text += "\n[element]\n\0\0=\xff\n[end]\n";
    Bench b;
    EXPECT_TRUE(readLayout(text, b));
}
