#include "ui/text_fit.h"

#include <imgui.h>

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The end of the text from the latest character start at or after `from`.
size_t characterStart(const std::string& text, size_t from) {
    while (from < text.size() && continuationByte(text[from])) from++;
    return from;
}

// Steps back from `end` to the start of the character before it.
size_t previousCharacter(const std::string& text, size_t end) {
    if (end == 0) return 0;
    end--;
    while (end > 0 && continuationByte(text[end])) end--;
    return end;
}

}  // namespace

std::string fitTextEnd(const std::string& text, float maxWidth, const TextWidthFn& width) {
    if (width(text) <= maxWidth) return text;
    if (width(kEllipsis) > maxWidth) return "";
    // The longest start that fits, by whole characters.
    size_t end = text.size();
    while (end > 0 && width(std::string_view(text).substr(0, end)) + width(kEllipsis) > maxWidth)
        end = previousCharacter(text, end);
    // Whole words read better, when at least one fits.
    const size_t space = text.find_last_of(' ', end);
    if (space != std::string::npos && space > 0 && space <= end) {
        size_t wordEnd = space;
        while (wordEnd > 0 && text[wordEnd - 1] == ' ') wordEnd--;
        if (wordEnd > 0) end = wordEnd;
    }
    while (end > 0 && text[end - 1] == ' ') end--;
    return text.substr(0, end) + kEllipsis;
}

std::string shortenPathFromLeft(const std::string& path, float maxWidth, const TextWidthFn& width) {
    if (width(path) <= maxWidth) return path;
    // Drop leading folders one by one: "…/b/c/name", "…/c/name", "…/name".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string candidate = kEllipsis + path.substr(slash);
        if (width(candidate) <= maxWidth) return candidate;
    }
    // The file name alone is too long: keep as much of its end as fits.
    const size_t slash = path.find_last_of('/');
    size_t from = slash == std::string::npos ? 0 : slash + 1;
    while (from < path.size()) {
        const std::string candidate = kEllipsis + path.substr(from);
        if (width(candidate) <= maxWidth) return candidate;
        from = characterStart(path, from + 1);
    }
    return width(kEllipsis) <= maxWidth ? kEllipsis : "";
}

float guiTextWidth(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}
