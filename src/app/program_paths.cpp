// Start-up path discovery: program folder, asset and font folders, and the
// GUI layout settings file.
#include "app/program_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

static const char* const kFontFileName = "Roboto-Medium.ttf";

bool pathExists(const std::string& path) {
    // Any entry counts, a dangling link included.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

static std::string parentFolder(const std::string& path) {
    const fs::path p(path);
    return p.parent_path().string();
}

std::string findProgramFolder(const char* argv0) {
    // The kernel knows the running executable's real path.
    std::string buffer(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n > 0 && static_cast<size_t>(n) < buffer.size() - 1) {
        buffer.resize(static_cast<size_t>(n));
        return parentFolder(buffer);
    }
    const char* arg = (argv0 && *argv0) ? argv0 : ".";
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(arg), ec);
    if (ec) absolute = fs::path(arg);
    return parentFolder(absolute.lexically_normal().string());
}

void findAssetFolders(const std::string& programFolder, std::string& assetsFolder,
                      std::string& fontsFolder) {
    const std::string candidates[] = {
        joinPath(programFolder, "assets"),
        joinPath(programFolder, "../Resources/assets"),
        joinPath(programFolder, "../share/lumestack/assets"),
        // An installed copy (cmake --install, the Debian package): the
        // pictures sit in the prefix's share folder, wherever the prefix is.
        joinPath(programFolder, "../share/lumestack"),
    };
    for (const std::string& folder : candidates) {
        if (!pathExists(joinPath(folder, "logo.rgba"))) continue;
        assetsFolder = folder;
        if (pathExists(joinPath(folder, kFontFileName))) fontsFolder = folder;
        return;
    }
}

const std::vector<std::string>& systemFontFolders() {
    // Where Debian's fonts-roboto-unhinted puts the font; the package
    // depends on it instead of carrying a copy.
    static const std::vector<std::string> folders = {
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF",
        "/usr/share/fonts/truetype/roboto/unhinted",
    };
    return folders;
}

void findSystemFont(std::string& fontsFolder, const std::vector<std::string>& systemFolders) {
    if (pathExists(joinPath(fontsFolder, kFontFileName))) return;
    for (const std::string& folder : systemFolders) {
        if (!pathExists(joinPath(folder, kFontFileName))) continue;
        fontsFolder = folder;
        return;
    }
}

// Creates the folder with its parents; true when it is a directory afterwards.
static bool ensureDirectory(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    return fs::is_directory(fs::path(folder), ec);
}

std::string findSettingsFile(const std::string& programFolder) {
    std::string folder;
    if (const char* appData = std::getenv("APPDATA"); appData && *appData) {
        folder = joinPath(appData, "Lumestack");
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        folder = joinPath(xdg, "Lumestack");
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = joinPath(joinPath(home, ".config"), "Lumestack");
    }
    if (folder.empty() || !ensureDirectory(folder)) folder = programFolder;
    return joinPath(folder, "lumestack_layout.ini");
}

ProgramPaths settleProgramPaths(const char* argv0) {
    ProgramPaths paths;
    paths.programFolder = findProgramFolder(argv0);
    paths.assetsFolder = LUMESTACK_DEFAULT_ASSETS_DIR;
    paths.fontsFolder = LUMESTACK_DEFAULT_FONTS_DIR;
    findAssetFolders(paths.programFolder, paths.assetsFolder, paths.fontsFolder);
    findSystemFont(paths.fontsFolder, systemFontFolders());
    paths.settingsFile = findSettingsFile(paths.programFolder);
    return paths;
}
