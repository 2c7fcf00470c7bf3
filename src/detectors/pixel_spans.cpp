#include "detectors/pixel_spans.h"

#include <algorithm>

namespace {

void add(SpanAmount& to, const SpanAmount& a) {
    to.power += a.power;
    to.red += a.red;
    to.green += a.green;
    to.blue += a.blue;
}

// Adds the amount to the nodes that together cover first..last exactly: climb
// from both ends, taking each node whose pixels all lie inside.
void addToTree(std::vector<SpanAmount>& tree, int32_t pixels, int32_t first, int32_t last,
               const SpanAmount& amount) {
    if (tree.empty()) tree.assign(2 * static_cast<size_t>(pixels), SpanAmount{});
    size_t l = static_cast<size_t>(first) + static_cast<size_t>(pixels);
    size_t r = static_cast<size_t>(last) + 1 + static_cast<size_t>(pixels);
    for (; l < r; l >>= 1, r >>= 1) {
        if (l & 1) add(tree[l++], amount);
        if (r & 1) add(tree[--r], amount);
    }
}

// Hands each node's amount down to its children; a leaf then holds the sum
// of every run that covers its pixel.
void settle(std::vector<SpanAmount>& tree, size_t pixels) {
    if (tree.empty()) return;
    for (size_t i = 1; i < pixels; ++i) {
        add(tree[2 * i], tree[i]);
        add(tree[2 * i + 1], tree[i]);
    }
}

// Clips first..last to the pixels; false when nothing is left. The first
// run fixes the pixel count.
bool clip(PixelSpans& spans, int32_t pixels, int32_t& first, int32_t& last) {
    if (spans.pixels == 0) spans.pixels = pixels;
    if (spans.pixels <= 0) return false;
    first = std::max(first, 0);
    last = std::min(last, spans.pixels - 1);
    return first <= last;
}

}  // namespace

void addSpan(PixelSpans& spans, int32_t pixels, int32_t first, int32_t last,
             const SpanAmount& amount) {
    if (!clip(spans, pixels, first, last)) return;
    addToTree(spans.nodes, spans.pixels, first, last, amount);
}

void settleSpans(PixelSpans& spans) { settle(spans.nodes, static_cast<size_t>(spans.pixels)); }

SpanAmount spanAt(const PixelSpans& spans, int32_t j) {
    if (spans.nodes.empty() || j < 0 || j >= spans.pixels) return {};
    return spans.nodes[static_cast<size_t>(spans.pixels) + static_cast<size_t>(j)];
}

void addSpansInto(DetectorReadout& r, PixelSpans& spans) {
    if (spans.nodes.empty()) return;
    settleSpans(spans);
    const int32_t count = std::min(spans.pixels, static_cast<int32_t>(r.profile.size()));
    for (int32_t j = 0; j < count; ++j) {
        const SpanAmount v = spanAt(spans, j);
        r.profile[j] += static_cast<float>(v.power);
        r.profileRed[j] += static_cast<float>(v.red);
        r.profileGreen[j] += static_cast<float>(v.green);
        r.profileBlue[j] += static_cast<float>(v.blue);
    }
}
