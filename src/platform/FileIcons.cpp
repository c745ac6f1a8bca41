/*
 * Finds a theme icon for a file and draws the plain pictures used in its absence. findFileIconPath
 * turns the MIME type into icon names, loads the index of every theme folder it can read, then has
 * sFindInTheme try each name against each index. The two drawing functions stand apart from that
 * search: they fill a local buffer of four bytes per pixel and hand it to createImageFromPixels.
 */
#include "platform/FileIcons.h"

#include <QtCore/QMimeDatabase>
#include <QtCore/QMimeType>
#include <QtCore/QString>

#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

#include <sys/stat.h>

namespace platform {

namespace {

using IniGroups = std::map<std::string, std::map<std::string, std::string>>;

std::string sTrimmed(const std::string& text)
{
    // Carriage returns count as blanks, so files with CRLF line ends read the same.
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return std::string();
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// The groups and keys of an index.theme; false when it can't be read.
bool sReadIniFile(const std::string& path, IniGroups& groups)
{
    std::ifstream stream(path);
    if (!stream)
        return false;
    std::string line, group;
    while (std::getline(stream, line)) {
        line = sTrimmed(line);
        if (line.empty() || (line[0] == '#'))
            continue;
        // Later keys belong to this group until the next header; keys before the first header land
        // under an empty group name.
        if ((line.front() == '[') && (line.back() == ']')) {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        size_t equals = line.find('=');
        // Lines without a key before the equals sign are skipped. A key repeated within a group
        // takes its last value.
        if ((equals != std::string::npos) && (equals != 0))
            groups[group][sTrimmed(line.substr(0, equals))] = sTrimmed(line.substr(equals + 1));
    }
    return true;
}

bool sIsFile(const std::string& path)
{
    struct stat status;
    return (::stat(path.c_str(), &status) == 0) && S_ISREG(status.st_mode);
}

// The folders come in order of preference: the user's own first, then the shared ones.
std::vector<std::string> sIconBaseFolders()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    if ((home != nullptr) && (*home != 0))
        folders.push_back(std::string(home) + "/.icons");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated as unset, and the folder under HOME is used instead.
    if ((dataHome != nullptr) && (*dataHome == '/'))
        folders.push_back(std::string(dataHome) + "/icons");
    else if ((home != nullptr) && (*home != 0))
        folders.push_back(std::string(home) + "/.local/share/icons");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = ((dataDirs != nullptr) && (*dataDirs != 0)) ? dataDirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    // Empty parts are passed over: "/a::b:/c" gives "/a/icons" and "/c/icons". The last part sets
    // start to size + 1, which ends the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // Only absolute folders count: a relative one would depend on the current folder.
        if ((end > start) && (dirs[start] == '/'))
            folders.push_back(dirs.substr(start, end - start) + "/icons");
        start = end + 1;
    }
    return folders;
}

// The largest PNG of the icon in the theme folder, or empty.
std::string sFindInTheme(const std::string& themeFolder, const IniGroups& index, const std::string& iconName)
{
    auto theme = index.find("Icon Theme");
    if (theme == index.end())
        return std::string();
    auto directories = theme->second.find("Directories");
    if (directories == theme->second.end())
        return std::string();

    std::string best;
    // Starts below 0 so that a directory with no Size entry, counted as 0, can still be chosen.
    long bestSize = -1;
    const std::string& list = directories->second;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string directory = sTrimmed(list.substr(start, end - start));
        // Moved on before the checks below, since their continue would otherwise repeat the same
        // directory forever.
        start = end + 1;
        // A directory leading out of the theme is not part of it.
        if (directory.empty() || (directory[0] == '/') || (directory.find("..") != std::string::npos))
            continue;
        std::string candidate = themeFolder + "/" + directory + "/" + iconName + ".png";
        if (!sIsFile(candidate))
            continue;
        long size = 0;
        auto group = index.find(directory);
        if (group != index.end()) {
            auto sizeEntry = group->second.find("Size");
            if (sizeEntry != group->second.end())
                size = std::strtol(sizeEntry->second.c_str(), nullptr, 10);
        }
        // Strictly larger, so the first listed wins a tie: with 16, 48 and 48, the first 48 is
        // kept.
        if (size > bestSize) {
            best = candidate;
            bestSize = size;
        }
    }
    return best;
}

} // namespace

std::string findFileIconPath(const std::string& filePath)
{
    QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(QString::fromStdString(filePath));
    std::vector<std::string> names;
    if (type.isValid()) {
        names.push_back(type.iconName().toStdString());
        names.push_back(type.genericIconName().toStdString());
    }
    if (names.empty())
        return std::string();

    // Each index is read once here and then shared by both names.
    std::vector<std::pair<std::string, IniGroups>> themes;
    for (const std::string& base : sIconBaseFolders()) {
        std::string themeFolder = base + "/hicolor";
        IniGroups index;
        if (sReadIniFile(themeFolder + "/index.theme", index))
            themes.emplace_back(themeFolder, std::move(index));
    }
    // Names are the outer loop, so the type's own icon in a later theme folder beats a generic
    // icon in an earlier one.
    for (const std::string& name : names) {
        // The name becomes part of a file path, where a slash would lead into another folder.
        if (name.empty() || (name.find('/') != std::string::npos))
            continue;
        for (const auto& [folder, index] : themes) {
            std::string path = sFindInTheme(folder, index, name);
            if (!path.empty())
                return path;
        }
    }
    return std::string();
}

ImageRef createDefaultFileIcon()
{
    constexpr int kSide = 32;
    // Zero in all four bytes leaves the unpainted pixels transparent.
    std::vector<unsigned char> pixels(size_t(kSide) * kSide * 4, 0);
    // A page inset from the edges, white with a grey outline; the rest is transparent.
    for (int y = 2; y < kSide - 2; y++)
        for (int x = 5; x < kSide - 5; x++) {
            // The page covers columns 5 to 26 and rows 2 to 29; its outermost pixels form the
            // outline.
            bool edge = (y == 2) || (y == kSide - 3) || (x == 5) || (x == kSide - 6);
            unsigned char* pixel = &pixels[(size_t(y) * kSide + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = edge ? 128 : 255;
            pixel[3] = 255;
        }
    return createImageFromPixels(pixels.data(), kSide, kSide, size_t(kSide) * 4);
}

ImageRef createDefaultFolderIcon()
{
    constexpr int kSide = 32;
    std::vector<unsigned char> pixels(size_t(kSide) * kSide * 4, 0);
    // A filled rectangle with its two-pixel outline.
    auto paint = [&](int left, int top, int right, int bottom) {
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++) {
                // All four bounds are inclusive: for rows 9 to 27, the dark ones are 9, 10, 26 and
                // 27.
                bool edge = (y < top + 2) || (y > bottom - 2) || (x < left + 2) || (x > right - 2);
                unsigned char* pixel = &pixels[(size_t(y) * kSide + x) * 4];
                const unsigned char dark[3] = {70, 100, 140};
                const unsigned char light[3] = {132, 170, 214};
                const unsigned char* colour = edge ? dark : light;
                pixel[0] = colour[0];
                pixel[1] = colour[1];
                pixel[2] = colour[2];
                pixel[3] = 255;
            }
    };
    // The tab first, then the body over its lower edge.
    paint(2, 5, 14, 11);
    // Rows 9 to 11 of the tab are painted over, so its own bottom outline vanishes and only rows 5
    // to 8 stand out above the body.
    paint(2, 9, 29, 27);
    return createImageFromPixels(pixels.data(), kSide, kSide, size_t(kSide) * 4);
}

} // namespace platform
