// The tooltip delay: an item must be hovered for half a second, without a
// break, before its tooltip counts as due.
#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/hover_tooltip.h"

TEST(HoverTooltip, WaitsForHalfASecondOfContinuousHover) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(400, 300);
    io.DeltaTime = 0.1f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

    // Returns whether the button's tooltip is due this frame.
    auto frame = [&](ImVec2 mouse) {
        io.MousePos = mouse;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("tooltip test");
        ImGui::Button("first", ImVec2(100, 30));
        const bool firstDue = hoveredLongEnough();
        ImGui::Button("second", ImVec2(100, 30));
        hoveredLongEnough();  // asking about another item must not disturb the first
        const ImVec2 second = ImGui::GetItemRectMin();
        ImGui::End();
        ImGui::Render();
        return std::pair{firstDue, second.y + 5};
    };
    const ImVec2 onFirst(30, 40);
    float secondY = frame(onFirst).second;
    for (int i = 0; i < 4; i++) EXPECT_FALSE(frame(onFirst).first) << "frame " << i;
    bool due = false;
    for (int i = 0; i < 3 && !due; i++) due = frame(onFirst).first;
    EXPECT_TRUE(due) << "due after about 0.5 s";

    // Moving to another item, or away and back, starts the wait again.
    frame(ImVec2(30, secondY));
    EXPECT_FALSE(frame(onFirst).first);
    frame(ImVec2(390, 290));
    EXPECT_FALSE(frame(onFirst).first);
    ImGui::DestroyContext(context);
}
