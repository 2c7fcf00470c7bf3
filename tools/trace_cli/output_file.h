// An output file written as a stream: into a temporary beside the target
// that replaces it only once complete, so that a failed write leaves the
// target as it was; a device is written straight.
#pragma once

#include <cstdio>
#include <string>

struct OutputFile {
    std::FILE* stream = nullptr;  // null when the file could not be opened
    std::string target;           // the file that gets written (links followed)
    std::string temporary;        // empty when writing straight in
};

OutputFile openOutputFile(const std::string& path);

// Finishes the file: flushes and, for a temporary, puts it in place of the
// target. On any failure (also of an earlier write) the temporary is removed
// and false returned.
bool closeOutputFile(OutputFile& file);
