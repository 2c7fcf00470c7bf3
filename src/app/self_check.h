// The installation self-check of "--check-files": where the program looks
// for its files, whether they are there, and whether the tracer works.
#pragma once

#include <string>

#include "app/program_paths.h"
#include "model/element.h"

// Writes the report for the given first-example bench into `report` and
// returns the exit status (0 when every file exists and the bench traces at
// least one source ray).
int selfCheckReport(const ProgramPaths& paths, const Bench& firstExample, std::string& report);

// The report for example 0, printed to standard output; returns the status.
int runSelfCheck(const ProgramPaths& paths);
