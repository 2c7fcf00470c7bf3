// lumestack-trace: traces a layout file or a built-in example exactly as the
// program does and prints the figures as one JSON object; optionally draws
// the bench as an SVG picture.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "detectors/bench_evaluation.h"
#include "detectors/polarization_text.h"
#include "detectors/readout.h"
#include "examples/examples.h"
#include "json_writer.h"
#include "layout/layout_file.h"
#include "optics/geometry.h"
#include "options.h"
#include "output_file.h"
#include "svg_picture.h"

namespace {

// Reports a command line that cannot be carried out and hands main the status 2, which the help
// text keeps for that case; failed reads and writes give 1. The message goes to stderr so that
// standard output stays free for the JSON.
int usageError(const std::string& reason) {
    std::fprintf(stderr, "lumestack-trace: %s\n%s\n", reason.c_str(), kUsageLine);
    return 2;
}

bool sameFile(const std::string& a, const std::string& b) {
    // Equal spelling settles the question without touching the disk.
    if (a == b) return true;
    std::error_code ec;
    // Compares the files behind the names, so "a.gwl" and "./a.gwl", or a link and its target,
    // count as the same. An error counts as no match, and so does a picture that does not exist
    // yet.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

void writeLens(JsonWriter& w, const Element& e) {
    // Lens figures depend on the wavelength, so every lens is worked out at the same reference. An
    // infinite figure, as an afocal lens has, reaches the output as null.
    const LensData d = lensData(e, referenceWavelength);
    jsonBeginObject(w);
    jsonFieldInt(w, "id", e.id);
    jsonFieldString(w, "name", e.name);
    jsonField(w, "efl", d.efl);
    jsonField(w, "bfl", d.bfl);
    jsonField(w, "ffl", d.ffl);
    jsonField(w, "principalFront", d.principalFront);
    jsonField(w, "principalRear", d.principalRear);
    jsonField(w, "nodalFront", d.nodalFront);
    jsonField(w, "nodalRear", d.nodalRear);
    jsonField(w, "edgeThickness", d.edgeThickness);
    jsonField(w, "glassIndex", d.glassIndex);
    jsonEndObject(w);
}

void writeDetector(JsonWriter& w, const Element& e, const DetectorReadout& r, bool profile) {
    jsonBeginObject(w);
    jsonFieldInt(w, "id", e.id);
    jsonFieldString(w, "name", e.name);
    jsonField(w, "power", r.power);
    jsonField(w, "rawPower", r.rawPower);
    jsonField(w, "centroid", r.centroid);
    jsonField(w, "rmsWidth", r.rmsWidth);
    jsonField(w, "fwhm", r.fwhm);
    jsonField(w, "peakIrradiance", r.peakIrradiance);
    jsonFieldInt(w, "rayCount", r.rayCount);
    jsonField(w, "minWavelength", r.minWavelength);
    jsonField(w, "maxWavelength", r.maxWavelength);
    jsonFieldBool(w, "coherentLight", r.coherentLight);
    jsonField(w, "visibility", r.visibility);
    jsonFieldInt(w, "beamCount", r.beamCount);
    jsonFieldBool(w, "hasPolarization", r.hasPolarization);
    jsonField(w, "s1", r.s1);
    jsonField(w, "s2", r.s2);
    jsonField(w, "s3", r.s3);
    jsonField(w, "degreeOfPolarization", r.degreeOfPolarization);
    jsonField(w, "ellipseAngle", r.ellipseAngle);
    jsonField(w, "ellipticityAngle", r.ellipticityAngle);
    jsonFieldString(w, "polarization", describePolarization(r));
    jsonFieldBool(w, "dispersionValid", r.dispersionValid);
    jsonFieldBool(w, "dispersionReversed", r.dispersionReversed);
    jsonField(w, "wavelengthAtStart", r.wavelengthAtStart);
    jsonField(w, "wavelengthAtEnd", r.wavelengthAtEnd);
    jsonField(w, "spectrumMin", r.spectrumMin);
    jsonField(w, "spectrumMax", r.spectrumMax);
    // An array has no shorthand like jsonField: the key is written first and the container that
    // follows becomes its value. With no lines the array is empty but the key is still there.
    jsonKey(w, "spectrumLines");
    jsonBeginArray(w);
    for (const SpectrumLine& line : r.spectrumLines) {
        jsonBeginObject(w);
        jsonField(w, "wavelength", line.wavelength);
        jsonField(w, "power", line.power);
        jsonField(w, "meanPosition", line.meanPosition);
        jsonEndObject(w);
    }
    jsonEndArray(w);
    // Taken from the element and not from the readout, so the count also holds for a detector that
    // has no readout.
    jsonFieldInt(w, "pixels", detectorPixelCount(e));
    if (profile) {
        jsonKey(w, "profile");
        // An unlit detector keeps no profile; it prints as its dark pixels.
        if (r.profile.empty())
            jsonNumberList(w, std::vector<float>(detectorPixelCount(e), 0.0f));
        else
            jsonNumberList(w, r.profile);
    }
    jsonEndObject(w);
}

std::string resultJson(const Bench& bench, const CliOptions& o, const TraceResult& result,
                       const std::map<int32_t, DetectorReadout>& readouts) {
    // Begin and end calls must pair up in nested order, because the writer keeps one hasMember
    // entry per open container. The order of the calls below is the order of the keys in the
    // output.
    JsonWriter w;
    jsonBeginObject(w);
    jsonKey(w, "board");
    jsonBeginObject(w);
    jsonFieldInt(w, "width", bench.boardWidth);
    jsonFieldInt(w, "depth", bench.boardDepth);
    jsonEndObject(w);
    jsonFieldInt(w, "elementCount", static_cast<int64_t>(bench.elements.size()));

    // Echoes the settings the trace ran with. The thread count is left out; by the help text it
    // does not change the result.
    jsonKey(w, "settings");
    jsonBeginObject(w);
    jsonFieldInt(w, "maxInteractions", o.settings.maxInteractions);
    jsonField(w, "dropFraction", o.settings.dropFraction);
    jsonFieldInt(w, "segmentLimit", o.settings.segmentLimit);
    jsonField(w, "beyondBoard", o.settings.beyondBoard);
    jsonFieldBool(w, "interference", o.interference);
    jsonEndObject(w);

    jsonKey(w, "trace");
    jsonBeginObject(w);
    jsonField(w, "emitted", result.emitted);
    jsonField(w, "onDetectors", result.onDetectors);
    jsonField(w, "absorbed", result.absorbed);
    jsonField(w, "leftBench", result.leftBench);
    jsonFieldInt(w, "sourceRays", result.sourceRays);
    jsonFieldInt(w, "segments", static_cast<int64_t>(result.segments.size()));
    jsonFieldBool(w, "limitReached", result.limitReached);
    jsonEndObject(w);

    jsonKey(w, "lenses");
    jsonBeginArray(w);
    for (const Element& e : bench.elements)
        if (e.type == Lens) writeLens(w, e);
    jsonEndArray(w);

    jsonKey(w, "detectors");
    jsonBeginArray(w);
    // Default readout for a detector without an entry in the map, so each detector on the bench
    // still gets its object. Being const like the map's values, it lets the choice below bind a
    // reference without copying a readout.
    static const DetectorReadout none;
    for (const Element& e : bench.elements) {
        if (e.type != Detector) continue;
        const auto it = readouts.find(e.id);
        writeDetector(w, e, it != readouts.end() ? it->second : none, o.profile);
    }
    jsonEndArray(w);
    jsonEndObject(w);
    w.out += '\n';
    return w.out;
}

// The picture goes to the file as it is drawn: a trace at the highest
// segment limit makes a picture of more than a gigabyte.
bool writeSvgFile(const std::string& path, const Bench& bench, const TraceResult& result,
                  const std::string& title) {
    OutputFile file = openOutputFile(path);
    if (!file.stream) return false;
    writeBenchSvg(file.stream, bench, result, title);
    // writeBenchSvg returns nothing, so a write that failed along the way comes to light here: the
    // close checks the stream's error flag and puts the temporary in place only if all went well.
    return closeOutputFile(file);
}

}  // namespace

int main(int argc, char** argv) {
    // Skips the program name. With an argc of 0 both ends are argv itself and the list is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CliOptions o;
    std::string error;
    if (!parseCommandLine(args, o, error)) return usageError(error);
    if (o.help) {
        std::fputs(kHelpText, stdout);
        // The flush has to come first: buffered text may fail only when it is pushed out, for
        // instance onto a full disk.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    if (o.writeExample >= 0) {
        if (!saveLayoutFile(buildExample(o.writeExample), o.writePath, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    Bench bench;
    std::string title;
    if (o.example >= 0) {
        bench = buildExample(o.example);
        title = exampleName(o.example);
    } else {
        // Has to run before the picture is written, since the finished picture is renamed over its
        // target and would replace the layout. An example has no input file to protect.
        if (!o.svgPath.empty() && sameFile(o.svgPath, o.inputFile))
            return usageError("the --svg picture would overwrite the input file");
        if (!loadLayoutFile(o.inputFile, bench, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        title = std::filesystem::path(o.inputFile).filename().string();
    }

    TraceResult result;
    std::map<int32_t, DetectorReadout> readouts;
    evaluateBench(bench, o.settings, o.interference, result, readouts);

    // The picture comes before the JSON, so that a picture that cannot be written leaves standard
    // output empty.
    if (!o.svgPath.empty() && !writeSvgFile(o.svgPath, bench, result, title)) {
        std::fprintf(stderr, "Could not write %s\n", o.svgPath.c_str());
        return 1;
    }
    const std::string json = resultJson(bench, o, result, readouts);
    // The count returned by fwrite is not needed: a short write sets the stream's error flag,
    // which is read after the flush.
    std::fwrite(json.data(), 1, json.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "Could not write the result to standard output\n");
        return 1;
    }
    return 0;
}
