// The layout file: the one text form of a bench, used for saved files, the
// edit history snapshots and the change detection of the frame driver.
#pragma once

#include <string>

#include "model/element.h"

// The layout text of the bench. Writing a bench that readLayout produced,
// and reading that text again, gives the same text.
std::string writeLayout(const Bench& bench);

// Parses the text into a fresh bench and, on success, replaces the whole
// bench with it. On failure the bench is untouched and *error (if given)
// says why: "Not a Lumestack layout file." for a text without the magic
// word, or a message about a file with more elements than a bench holds.
bool readLayout(const std::string& text, Bench& bench, std::string* error = nullptr);

// Reads the whole file as bytes and parses it as readLayout does; on failure
// *error (if given) is "Could not open <path>", a message about a file too
// large to be a layout, or the reader's message.
bool loadLayoutFile(const std::string& path, Bench& bench, std::string* error = nullptr);

// Writes the layout text as bytes. The text goes to a temporary file in the
// same folder that replaces the target only once it is completely on disk,
// so a failed save leaves an existing file as it was; *error (if given) is
// then "Could not write <path>".
bool saveLayoutFile(const Bench& bench, const std::string& path, std::string* error = nullptr);
