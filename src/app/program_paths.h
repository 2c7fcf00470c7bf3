// Where the program lives, where its asset files and font are, and where the
// GUI layout settings file goes; settled once at start-up.
#pragma once

#include <string>
#include <vector>

struct ProgramPaths {
    std::string programFolder;
    std::string assetsFolder;
    std::string fontsFolder;
    std::string settingsFile;
};

// Folder of the running executable, else of the absolute form of argv0
// (or of "." when argv0 is null or empty).
std::string findProgramFolder(const char* argv0);

// Asset search below programFolder; keeps the given defaults when nothing is found.
void findAssetFolders(const std::string& programFolder, std::string& assetsFolder,
                      std::string& fontsFolder);

// Folders where the operating system's font package keeps Roboto-Medium.ttf.
const std::vector<std::string>& systemFontFolders();

// When fontsFolder has no Roboto-Medium.ttf (a build without the font, or an
// installed copy whose build-time folder is gone), the first of
// systemFolders that has it; otherwise fontsFolder is left as it is.
void findSystemFont(std::string& fontsFolder, const std::vector<std::string>& systemFolders);

// Settings folder (APPDATA, XDG_CONFIG_HOME or ~/.config, each + "Lumestack",
// else programFolder) joined with "lumestack_layout.ini".
std::string findSettingsFile(const std::string& programFolder);

// All four, in start-up order, with the build-time defaults.
ProgramPaths settleProgramPaths(const char* argv0);

// True when anything exists under that name.
bool pathExists(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);
