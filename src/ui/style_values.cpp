// One set of extra style figures for the whole GUI, like the library's own style.
#include "ui/style_values.h"

namespace {

ExtraStyle current;

}  // namespace

ExtraStyle scaledExtraStyle(float s) {
    ExtraStyle extra;
    extra.separatorTextBorderSize *= s;
    extra.separatorTextPaddingX *= s;
    extra.separatorTextPaddingY *= s;
    extra.dockingSeparatorSize *= s;
    extra.tabBarOverlineSize *= s;
    return extra;
}

void setExtraStyle(const ExtraStyle& style) { current = style; }

const ExtraStyle& extraStyle() { return current; }
