#include <gtest/gtest.h>

#include "model/element.h"

TEST(ElementRecord, BaseDefaultsOfAFreshRecord) {
    Element e;
    EXPECT_EQ(e.type, Mirror);
    EXPECT_DOUBLE_EQ(e.size, 25.4);
    ASSERT_EQ(e.bands.size(), 1u);
    EXPECT_DOUBLE_EQ(e.bands[0].second, 520.0);
}
