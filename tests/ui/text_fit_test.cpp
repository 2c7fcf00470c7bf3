// Texts cut to a width: the status bar's hint at its end, at a word when
// one allows, between whole UTF-8 characters.
#include <gtest/gtest.h>

#include <string_view>

#include "ui/text_fit.h"

namespace {

// One pixel per character (UTF-8 continuation bytes take none).
float perCharacter(std::string_view text) {
    float n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return n;
}

}  // namespace

TEST(TextFit, HintIsCutAtAWordToTheRoomLeft) {
    const TextWidthFn width = perCharacter;
    EXPECT_EQ(fitTextEnd("Wheel: zoom   -   Drag", 22, width), "Wheel: zoom   -   Drag");
    EXPECT_EQ(fitTextEnd("Wheel: zoom   -   Drag", 21, width), "Wheel: zoom   -\xE2\x80\xA6");
    EXPECT_EQ(fitTextEnd("Wheel: zoom", 8, width), "Wheel:\xE2\x80\xA6");
    EXPECT_EQ(fitTextEnd("Wheelbarrow", 8, width), "Wheelba\xE2\x80\xA6") << "one long word: cut inside it";
    EXPECT_EQ(fitTextEnd("Wheel", 2, width), "W\xE2\x80\xA6");
    EXPECT_EQ(fitTextEnd("Wheel", 0.5f, width), "") << "not even the ellipsis fits";
}

TEST(TextFit, CutsFallBetweenWholeCharacters) {
    // "µ" and "λ" take two bytes each; a cut never splits them.
    const std::string text = "\xC2\xB5\xC2\xB5\xCE\xBB\xCE\xBB";
    EXPECT_EQ(fitTextEnd(text, 3, perCharacter), "\xC2\xB5\xC2\xB5\xE2\x80\xA6");
    EXPECT_EQ(shortenPathFromLeft("/d/" + text, 3, perCharacter), "\xE2\x80\xA6\xCE\xBB\xCE\xBB");
}
