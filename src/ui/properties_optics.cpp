// The mirror and lens sections: surface shape and curvature, the glass,
// the focal-length tool, the nodal points and the computed lens figures.
#include <cmath>
#include <vector>

#include <imgui.h>

#include "model/normalize.h"
#include "optics/geometry.h"
#include "ui/properties_sections.h"
#include "ui/property_rows.h"
#include "ui/section_header.h"
#include "ui/value_fields.h"

namespace {

// The two plano shapes have one curved surface, so lensSection shows a single radius for them.
bool hasRearRadius(const Element& lens) { return lens.lShape != LensPlanoConvex && lens.lShape != LensPlanoConcave; }

// The glass list: the catalogue's names, the last one the custom glass whose
// index and Abbe number the lens carries itself.
void glassRows(Element& e) {
    const std::vector<Glass>& glasses = glassCatalogue();
    // Filled once and kept for later frames. It holds pointers into the catalogue's own strings,
    // so the catalogue must not change or move after the first call.
    static std::vector<const char*> names;
    if (names.empty())
        for (const Glass& g : glasses) names.push_back(g.name.c_str());
    const int count = int(names.size());
    // An index outside the list becomes -1: the combo then shows an empty name, and the element's
    // value is kept until a glass is picked.
    const int current = e.material >= 0 && e.material < count ? e.material : -1;
    rowLabel("Glass");
    const int chosen = comboList("##glass", current >= 0 ? names[size_t(current)] : "", names.data(), count, current,
                                 "Glass");
    if (chosen >= 0) e.material = chosen;

    // The index and Abbe fields can be edited for the last entry alone. For other glasses they are
    // greyed and still show the numbers stored in the lens, not those of the chosen glass.
    ImGui::BeginDisabled(e.material != count - 1);
    dragRow("Index nd", e.nd, 0.001f, 1.01, 4, "%.4f");
    dragRow("Abbe number Vd", e.vd, 0.1f, 5, 200, "%.2f", "Controls dispersion (chromatic aberration).");
    ImGui::EndDisabled();
}

// Solving rescales the radii; the stored position stays.
void focalLengthTool(AppState& app, Element& e) {
    rowLabel("Set focal length", "Rescales the radii so the lens has this focal length.");
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 70 * app.uiScale);
    // The target lives in the application state, not in the lens, so it stays the same when
    // another lens is selected. Editing it changes no lens until Solve is pressed.
    lengthField("##tf", app.focalTarget, 1, 1e6, 3, 1, 0.5);
    noteControl("Set focal length");
    ImGui::SameLine();
    if (ImGui::Button("Solve", ImVec2(-FLT_MIN, 0))) {
        // Saved before the solve and written back after it, so whatever the solve does to the
        // position does not last.
        const double x = e.x, y = e.y;
        setFocalLength(e, app.focalTarget);
        e.x = x;
        e.y = y;
    }
    noteControl("Solve");
}

void nodalRows(Element& e, const LensData& d) {
    sectionHeader("Nodal points");
    bool manual = e.manualNodal;
    if (checkRow("Set manually", manual,
                 "Off: nodal points are estimated from the radii, thickness and glass.\n"
                 "On: enter them yourself (used for placement and by the ideal ray model).")) {
        e.manualNodal = manual;
        // The manual values start at the estimate.
        if (manual) {
            // In air the nodal points coincide with the principal points, so these can serve as
            // starting values. They come from d, which was computed before the box was ticked.
            e.nodal1 = d.principalFront;
            e.nodal2 = d.principalRear;
        }
    }
    // Tests the element after the checkbox was handled, so ticking it swaps the rows in the same
    // frame.
    if (e.manualNodal) {
        const char* tip = "Along the axis, measured from the lens centre.";
        lengthRow("Front nodal N", e.nodal1, -500, 500, tip, 4, 3, 0.01);
        lengthRow("Rear nodal N'", e.nodal2, -500, 500, tip, 4, 3, 0.01);
        if (e.lModel != LensIdeal)
            ImGui::TextWrapped(
                "Manual nodal points drive placement and the ideal ray model. Real-surface tracing always follows "
                "the glass.");
    } else {
        labelValue("Front nodal N", "%s from centre", formatLengthDigits(d.nodalFront, 4, 3).c_str());
        labelValue("Rear nodal N'", "%s from centre", formatLengthDigits(d.nodalRear, 4, 3).c_str());
        ImGui::TextUnformatted("Estimated (thick-lens formula, in air)");
    }
}

void computedRows(const Element& e, const LensData& d) {
    sectionHeader("Computed");
    // A lens without finite focal length has no meaningful focal distances or f-number, so those
    // rows are left out; edge thickness and index still apply.
    if (std::isinf(d.efl)) {
        labelValue("Focal length (EFL)", "afocal");
    } else {
        labelValue("Focal length (EFL)", "%s", formatLengthDigits(d.efl, 3, 2).c_str());
        labelValue("Back focal length", "%s", formatLengthDigits(d.bfl, 3, 2).c_str());
        labelValue("Front focal length", "%s", formatLengthDigits(d.ffl, 3, 2).c_str());
        // The focal length is negative for a diverging lens, and the ratio is taken from its size:
        // -50 mm at 25 mm diameter shows f/2.0.
        labelValue("f-number", "f/%.1f", std::fabs(d.efl) / e.size);
    }
    labelValue("Edge thickness", "%s", formatLengthDigits(d.edgeThickness, 4, 2).c_str());
    labelValue("Index at 587.6 nm", "%.4f", d.glassIndex);
}

}  // namespace

void mirrorSection(Element& e) {
    sectionHeader("Mirror");
    static const char* const shapes[] = {"Flat", "Spherical", "Parabolic", "Hyperbolic", "Custom conic"};
    comboRow("Surface", e.mShape, shapes, 5);
    if (e.mShape != MirrorFlat) {
        static const char* const curvatures[] = {"Concave", "Convex"};
        // The list puts Concave first, so index 0 stands for a set flag, the reverse of a plain
        // conversion from bool.
        int32_t curvature = e.concave ? 0 : 1;
        if (comboRow("Curvature", curvature, curvatures, 2)) e.concave = curvature == 0;
        lengthRow("Radius of curvature", e.roc, 1, 1e7, "Radius at the vertex.", 3, 2, 0.05);
        // A second handle on the radius, with no field of its own: it is derived anew each frame
        // and written back as twice the value. A radius of 100 shows 50, and entering 75 makes the
        // radius 150. Its limits are half those of the radius row, so both rows reach the same
        // range.
        double focal = e.roc / 2;
        if (lengthRow("Focal length", focal, 0.5, 5e6, "Paraxial focal length = R / 2.", 3, 2, 0.05))
            e.roc = 2 * focal;
        // The hyperbola's upper limit of -1.001 keeps it off the parabola at -1. Spherical and
        // parabolic surfaces get no row here, as the name of the shape already fixes their
        // constant.
        if (e.mShape == MirrorHyperbolic)
            dragRow("Conic constant", e.conic, 0.01f, -50, -1.001, "%.3f", "k < -1 for a hyperbola.");
        else if (e.mShape == MirrorCustomConic)
            dragRow("Conic constant", e.conic, 0.01f, -50, 50, "%.3f",
                    "0 sphere, -1 parabola, < -1 hyperbola, between -1 and 0 ellipse.");
    }
    lengthRow("Diameter", e.size, 1, 500, nullptr, 3, 2, 0.05);
    percentRow("Reflectivity", e.reflectivity);
    ImGui::TextWrapped("The bright edge is the reflecting face; the back of the substrate absorbs.");
}

void lensSection(AppState& app, Element& e) {
    sectionHeader("Lens");
    static const char* const shapes[] = {"Biconvex", "Biconcave", "Plano-convex", "Plano-concave",
                                         "Meniscus (convex-concave)"};
    comboRow("Shape", e.lShape, shapes, 5);
    lengthRow("Diameter", e.size, 1, 500, nullptr, 3, 2, 0.05);
    // Read after the shape row, so a new shape changes the radius rows at once.
    const bool rear = hasRearRadius(e);
    lengthRow(rear ? "Front radius R1" : "Radius", e.r1, 0.5, 1e7, nullptr, 3, 2, 0.05);
    if (rear) lengthRow("Rear radius R2", e.r2, 0.5, 1e7, nullptr, 3, 2, 0.05);
    lengthRow("Centre thickness", e.thickness, 0.1, 200, nullptr, 4, 2, 0.01);
    glassRows(e);
    percentRow("Surface transmission", e.surfT, "Transmission of each of the two surfaces.");
    static const char* const models[] = {"Real surfaces (Snell)", "Ideal (paraxial)"};
    comboRow("Ray model", e.lModel, models, 2,
             "Real: rays refract at the actual glass surfaces, including aberrations.\n"
             "Ideal: an aberration-free lens acting at its nodal planes.");
    focalLengthTool(app, e);

    // The rows above may have left values that do not fit together, so the lens is normalized
    // before its figures are computed. The nodal rows below can edit it again, and propertiesPanel
    // normalizes once more after the section for that reason.
    normalizeElement(e);
    // One result serves both groups of rows below, so an edit to the nodal points reaches the
    // figures in the next frame at the earliest.
    const LensData d = lensData(e, referenceWavelength);
    nodalRows(e, d);
    computedRows(e, d);
}
