// Where the program lives, where its asset files and font are, and where the
// GUI layout settings file goes; settled once at start-up.
#pragma once

#include <string>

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

// Settings folder (APPDATA, XDG_CONFIG_HOME or ~/.config, each + "Lumestack",
// else programFolder) joined with "lumestack_layout.ini".
std::string findSettingsFile(const std::string& programFolder);

// All four, in start-up order, with the build-time defaults.
ProgramPaths settleProgramPaths(const char* argv0);

// True when anything exists under that name.
bool pathExists(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);
