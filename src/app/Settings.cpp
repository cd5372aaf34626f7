/*
 * Maps the six application settings, the per-port serial device names and the last used folder
 * onto fixed section and key names of a ProfileFile. ReadSettings takes each missing key's value
 * from the AppSettings member initializers. WriteSettings and the setters go through
 * ProfileFile::SetString, which replaces a key's line or adds it. SettingsDirectory picks the
 * folder from environment variables with fixed fallbacks, and SettingsFilePath appends the file
 * name to it.
 */
#include "app/Settings.h"

#include <cstdlib>

namespace mivora {

namespace {

#ifdef _WIN32
// IsSeparator accepts '/' on every platform, so mixed separators are handled on Windows as well.
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Each numeric setting sits alone in its own section; the names are matched case-insensitively
// against existing files.
const char* const kComSection = "COMInfo";
const char* const kComKey = "COM num";
const char* const kRateSection = "SAMPRATEInfo";
const char* const kRateKey = "SAMPRATE";
const char* const kHighSection = "ALARMHIInfo";
const char* const kHighKey = "ALARMHI";
const char* const kLowSection = "ALARMLOInfo";
const char* const kLowKey = "ALARMLO";
const char* const kBgSection = "BGColorInfo";
const char* const kBgKey = "BGColor";
const char* const kLineSection = "LineColorInfo";
const char* const kLineKey = "LineColor";
const char* const kDeviceSection = "COMDevices";
const char* const kFolderSection = "Folders";
const char* const kLastFolderKey = "Last";

// An unset variable and an empty one are the same.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

bool IsSeparator(char c) {
    return c == '/' || c == kSeparator;
}

std::string WithoutTrailingSeparator(std::string dir) {
    while (dir.size() > 1 && IsSeparator(dir.back())) dir.pop_back();
    return dir;
}

// `dir` + separator + `name`, without doubling a separator already there ("/").
std::string Join(const std::string& dir, const char* name) {
    const std::string base = WithoutTrailingSeparator(dir);
    // The base still ends in a separator only when it is a root, so Join("/", "x") gives "/x" and
    // Join("/home/u/", "x") gives "/home/u/x".
    if (!base.empty() && IsSeparator(base.back())) return base + name;
    return base + kSeparator + name;
}

}  // namespace

std::string SettingsDirectory() {
    std::string dir = Env("MIVORA_CONFIG_DIR");
#ifdef _WIN32
    // Each empty or unset variable falls through to the next choice, ending with a fixed path.
    if (dir.empty()) dir = Env("WINDIR");
    if (dir.empty()) dir = Env("SystemRoot");
    if (dir.empty()) dir = "C:\\Windows";
#else
    if (dir.empty()) {
        // The XDG base directory rules ignore a relative value.
        const std::string xdg = Env("XDG_CONFIG_HOME");
        if (!xdg.empty() && xdg[0] == '/') {
            dir = Join(xdg, "mivora");
        } else {
            const std::string home = Env("HOME");
            // Without HOME this becomes "./.config/mivora", relative to the current folder.
            dir = Join(Join(home.empty() ? std::string(".") : home, ".config"), "mivora");
        }
    }
#endif
    // A trailing separator, as in a MIVORA_CONFIG_DIR value, is removed so Join adds exactly one.
    return WithoutTrailingSeparator(dir);
}

std::string SettingsFilePath() {
    return Join(SettingsDirectory(), "loggerconfig.ini");
}

AppSettings ReadSettings(const ProfileFile& profile) {
    // Member initializers supply the defaults, so a missing ALARMHI key reads as 150.
    const AppSettings defaults;
    AppSettings s;
    s.nComPort = profile.GetInt(kComSection, kComKey, defaults.nComPort);
    s.nSampleRate = profile.GetInt(kRateSection, kRateKey, defaults.nSampleRate);
    s.nAlarmHigh = profile.GetInt(kHighSection, kHighKey, defaults.nAlarmHigh);
    s.nAlarmLow = profile.GetInt(kLowSection, kLowKey, defaults.nAlarmLow);
    s.nBgColor = profile.GetInt(kBgSection, kBgKey, defaults.nBgColor);
    s.nLineColor = profile.GetInt(kLineSection, kLineKey, defaults.nLineColor);
    return s;
}

void WriteSettings(ProfileFile& profile, const AppSettings& settings) {
    profile.SetInt(kComSection, kComKey, settings.nComPort);
    profile.SetInt(kRateSection, kRateKey, settings.nSampleRate);
    profile.SetInt(kHighSection, kHighKey, settings.nAlarmHigh);
    profile.SetInt(kLowSection, kLowKey, settings.nAlarmLow);
    profile.SetInt(kBgSection, kBgKey, settings.nBgColor);
    profile.SetInt(kLineSection, kLineKey, settings.nLineColor);
}

std::string ComDevicePath(const ProfileFile& profile, int comPort) {
    const std::string key = "COM" + std::to_string(comPort);
#ifdef _WIN32
    const std::string fallback = key;
#else
    // Port n maps to ttyS(n-1), so port 3 gives "/dev/ttyS2"; the widening to long long keeps the
    // subtraction from overflowing.
    const std::string fallback = "/dev/ttyS" + std::to_string(static_cast<long long>(comPort) - 1);
#endif
    const std::string device = profile.GetString(kDeviceSection, key, fallback);
    // An entry that is present but empty also falls back.
    return device.empty() ? fallback : device;
}

void SetComDevicePath(ProfileFile& profile, int comPort, const std::string& device) {
    profile.SetString(kDeviceSection, "COM" + std::to_string(comPort), device);
}

std::string LastFolder(const ProfileFile& profile) {
    return profile.GetString(kFolderSection, kLastFolderKey, std::string());
}

void SetLastFolder(ProfileFile& profile, const std::string& folder) {
    profile.SetString(kFolderSection, kLastFolderKey, folder);
}

}  // namespace mivora
