// The workbench colour names shared by the canvas, its overlays, the palette,
// the element symbols and the style (the accent), packed as ImGui colours
// (written #RRGGBBAA).
#pragma once

#include <cstdint>

#include <imgui.h>

namespace colours {

// #RRGGBBAA to ImGui's packed ABGR.
constexpr ImU32 rgba(uint32_t rrggbbaa) {
    return ((rrggbbaa >> 24) & 0xFFu) << IM_COL32_R_SHIFT | ((rrggbbaa >> 16) & 0xFFu) << IM_COL32_G_SHIFT |
           ((rrggbbaa >> 8) & 0xFFu) << IM_COL32_B_SHIFT | (rrggbbaa & 0xFFu) << IM_COL32_A_SHIFT;
}

// The colour's red, green and blue as floats (channel / 255) with the given
// alpha, for style slots and coloured text.
inline ImVec4 withAlphaF(ImU32 colour, float alpha) {
    return ImVec4(float((colour >> IM_COL32_R_SHIFT) & 0xFFu) / 255.0f,
                  float((colour >> IM_COL32_G_SHIFT) & 0xFFu) / 255.0f,
                  float((colour >> IM_COL32_B_SHIFT) & 0xFFu) / 255.0f, alpha);
}

// Canvas and board.
constexpr ImU32 canvasBackground = rgba(0x151920FF);
constexpr ImU32 boardShadow = rgba(0x0000005A);
constexpr ImU32 boardFill = rgba(0x252B35FF);
constexpr ImU32 holeLine = rgba(0xFFFFFF07);
constexpr ImU32 holeFill = rgba(0x0F1217FF);
constexpr ImU32 holeRim = rgba(0x3A4250FF);
constexpr ImU32 boardEdge = rgba(0x545F70FF);
constexpr ImU32 scaleText = rgba(0x8C96A6FF);
constexpr ImU32 accent = rgba(0xF6741EFF);
constexpr ImU32 accentFaint = rgba(0xF6741E6E);
constexpr ImU32 accentDim = rgba(0xF6741E3C);
constexpr ImU32 hoverOutline = rgba(0xFFFFFF46);
constexpr ImU32 labelBackground = rgba(0x151920BE);
constexpr ImU32 bannerBackground = rgba(0x1E232CEB);
constexpr ImU32 bannerText = rgba(0xE2E7EEFF);
constexpr ImU32 readoutBackground = rgba(0x1E232CF0);
constexpr ImU32 logoTint = rgba(0xFFFFFFD7);

// Element symbols.
constexpr ImU32 bodyFill = rgba(0x343C4BFF);
constexpr ImU32 bodyEdge = rgba(0x96A2B6FF);
constexpr ImU32 faceHighlight = rgba(0xE2E9F4FF);
constexpr ImU32 mirrorBackFill = rgba(0x404A5CFF);
constexpr ImU32 mirrorBackEdge = rgba(0x68748AFF);
constexpr ImU32 lensGlassFill = rgba(0x6EB9FF3A);
constexpr ImU32 lensGlassEdge = rgba(0x9ED4FFEB);
constexpr ImU32 gratingGroove = rgba(0xC4B2FFFF);
constexpr ImU32 gratingFace = rgba(0xDED4FFFF);
constexpr ImU32 splitterFace = rgba(0x96D7FFFF);
constexpr ImU32 splitterFacePolarizing = rgba(0xC4A0FFFF);
constexpr ImU32 cubeFill = rgba(0x6EB9FF28);
constexpr ImU32 cubeEdge = rgba(0x9ED4FFDC);
constexpr ImU32 cubeEdgePolarizing = rgba(0xC4A0FFDC);
constexpr ImU32 dichroicBack = rgba(0xAAB4C6FF);
constexpr ImU32 detectorFace = rgba(0x48D6B0FF);
constexpr ImU32 apertureBlade = rgba(0xCCD2DEFF);
constexpr ImU32 beamBlockFill = rgba(0x0C0D10FF);
constexpr ImU32 polarizerEdge = rgba(0xCED4E4EB);
constexpr ImU32 polarizerFill = rgba(0xAAB2C83C);
constexpr ImU32 wavePlateEdge = rgba(0x6EE0C4EB);
constexpr ImU32 wavePlateFill = rgba(0x6EE0C432);
constexpr ImU32 badge = rgba(0x181C23FF);
constexpr ImU32 broadbandSource = rgba(0xFFF6E0FF);
constexpr ImU32 tungstenSource = rgba(0xFFCE96FF);
constexpr ImU32 deuteriumSource = rgba(0xC4AAFFFF);
constexpr ImU32 fluorescentSource = rgba(0xE2F4FFFF);

}  // namespace colours
