// Document commands: replacing and storing the whole bench (open, save, save
// as, load example) and the two ways of asking for a file name: the native
// dialogs, run after the frame, and the text dialogs drawn inside it.
#pragma once

#include <string>

#include "app/app_state.h"
#include "model/element.h"

// The one file type the dialogs offer.
inline constexpr const char* layoutFilePattern = "*.gwl";
inline constexpr const char* layoutFileDescription = "Lumestack layout (*.gwl)";

// Leave a request for the open / save dialog: native when available, else the
// fallback text dialog. Menus and shortcuts call these; nothing blocks here.
void requestOpenDialog(AppState& app);
void requestSaveDialog(AppState& app);

// File > Save (saveAs false) and Save as (saveAs true): asks for a name when
// there is no current file or when saveAs, otherwise writes to currentFile.
void saveDocument(AppState& app, bool saveAs);

// Makes the bench the document: resets selection, placing, the canvas
// gesture and the measurement, asks for a view fit and restarts the history
// with it. Leaves currentFile and statusMessage alone.
void adoptBench(AppState& app, const Bench& bench);

// File > New bench: adopts an empty bench of the current board size.
void newBench(AppState& app);

// Builds example `index`, adopts it and clears currentFile.
void loadExampleDocument(AppState& app, int index);

// Loads a layout file as the document. On failure only statusMessage changes
// (to the reader's message); returns success.
bool openDocumentFile(AppState& app, const std::string& path);

// Writes the bench to `path`; on success it becomes currentFile. Sets
// statusMessage either way; returns success.
bool saveDocumentAs(AppState& app, const std::string& path);

// A save dialog is requested or open (its outcome is not known yet).
bool saveDialogPending(const AppState& app);

// The name the native save dialog writes to: ".gwl" is appended when the
// file-name part (after the last '/' or '\\') is empty or has no '.'.
std::string withLayoutExtension(const std::string& path);

// After the frame has been drawn: runs a requested native dialog (blocking);
// when no dialog program can be shown any more, the text dialog is requested.
void runNativeDialogStep(AppState& app);

// Inside the frame, after the panels: the "Open layout" / "Save layout" popups.
void drawFileDialogs(AppState& app);
