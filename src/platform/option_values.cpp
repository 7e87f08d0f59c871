#include "option_values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base_folders.h"
#include "os.h"
#include "path_text.h"
#include "platform/log.h"
#include "raylib.h"

namespace zimbrel {

namespace fs = std::filesystem;

namespace {

// Longer values are cut in messages: the message is about the option, not the text.
constexpr std::size_t kMaxEchoBytes = 160;

constexpr std::string_view kOwnFile =
    "would replace one of the program's own files (its lock, log, settings, saves, game data or the program)";

constexpr std::string_view kDeviceName = "is named like a Windows device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
constexpr std::string_view kWindowsCharacter = "has a character Windows does not allow in a file name (< > : \" | ? *)";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The strto* functions skip leading blanks and stop at the first character they
// cannot use; a whole value starts with a digit or a sign before one.
bool startsLikeANumber(const char* text, bool sign) {
    if (sign && (*text == '-' || *text == '+')) ++text;
    return isDigit(*text) || (*text == '.' && isDigit(text[1]));
}

std::string rangeText(int64_t low, int64_t high) {
    return "(" + std::to_string(low) + " to " + std::to_string(high) + ")";
}

std::string rangeText(float low, float high) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g to %g)", low, high);
    return text;
}

bool isNamedDevice(std::string_view name) {
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (name == device) return true;
    if (name.size() < 4 || (name.substr(0, 3) != "COM" && name.substr(0, 3) != "LPT")) return false;
    const std::string_view number = name.substr(3);
    if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
    // Superscript one, two and three in UTF-8.
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Whether the folder a name lies in exists. A bare drive ("C:" of "C:shot.png") stands for
// that drive's current folder, which exists whenever the drive does; asked as "C:" itself,
// Wine answers that it is no folder.
bool inExistingFolder(const fs::path& named) {
    fs::path parent = named.has_parent_path() ? named.parent_path() : fs::path(".");
    if (parent.has_root_name() && !parent.has_root_directory() && parent.relative_path().empty())
        parent = parent.root_name() / fs::path("/");
    std::error_code ec;
    return fs::is_directory(parent, ec);
}

// Where a file written at `path` lands: the links standing at the name followed, as
// the writers follow them, then every folder on the way resolved (links, "." and "..").
fs::path landingPlace(const fs::path& path) {
    std::error_code ec;
    const fs::path target = os::followLinks(path);
    const fs::path resolved = fs::weakly_canonical(fs::absolute(target, ec), ec);
    return ec ? fs::absolute(target, ec).lexically_normal() : resolved;
}

// A name as Windows reads it: trailing dots and blanks dropped, letters in one case.
std::string foldedName(const fs::path& path) {
    std::string name = utf8Text(path.filename());
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

// Two resolved places name one file: the same file on the disk (a hard link too), or
// the same name, as Windows reads it, in the same folder.
bool samePlace(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const std::string name = foldedName(a);
    return !name.empty() && name == foldedName(b) && sameFolder(a.parent_path(), b.parent_path());
}

std::vector<fs::path> ownFiles() {
    const fs::path folder = exeDir();
    std::vector<fs::path> files = {folder / "zimbrel.lock", folder / "zimbrel.log", folder / "zimbrel.old.log",
                                   folder / "zimbrel_port.ini", folder / "controls.ini"};
    if (const fs::path self = os::executablePath(); !self.empty()) files.push_back(self);
    // The log's fallback when the program's folder cannot be written.
    if (const fs::path local = os::localAppDataDir(); !local.empty()) {
        files.push_back(local / "Zimbrel" / "zimbrel.log");
        files.push_back(local / "Zimbrel" / "zimbrel.old.log");
    }
    return files;
}

// True when `place` (resolved) is one of the program's own folders or lies inside one.
bool inOwnFolder(const fs::path& place) {
    const fs::path folder = exeDir();
    const fs::path own[] = {folder / "save", assetsDir(), discDir()};
    std::vector<fs::path> resolved;
    for (const fs::path& f : own) resolved.push_back(landingPlace(f));
    for (fs::path at = place; at.has_relative_path(); at = at.parent_path()) {
        for (std::size_t i = 0; i < std::size(own); ++i)
            if (samePlace(at, resolved[i]) || samePlace(at, own[i])) return true;
    }
    return false;
}

}  // namespace

bool isProgramsOwnFile(const fs::path& path) {
    const fs::path place = landingPlace(path);
    for (const fs::path& own : ownFiles())
        if (samePlace(place, landingPlace(own))) return true;
    return inOwnFolder(place);
}

bool isInProgramsOwnFolder(const fs::path& folder) { return inOwnFolder(landingPlace(folder)); }

bool isWindowsDeviceName(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    const std::size_t separator = path.find_last_of("/\\");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // A drive-relative name ("C:NUL") is the device all the same.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.remove_prefix(2);
    // Windows reads the device from the part before the first dot or colon ("NUL.txt",
    // "CON:"), blanks at its end dropped.
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return isNamedDevice(upper);
}

bool hasCharacterWindowsRefuses(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // A drive-relative name ("C:shot.png") names the file after the drive.
    if (separator == std::string_view::npos && name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.remove_prefix(2);
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return true;
    return false;
}

std::string optionEcho(std::string_view text) {
    if (text.empty()) return "an empty value";
    bool cut = false;
    std::string out = escapeControlBytesCut(text, kMaxEchoBytes, &cut);
    if (cut) out += "...";
    return out;
}

void OptionReader::refuse(std::string_view option, std::string_view text, std::string_view why) {
    std::string message(option);
    message.append(": ").append(optionEcho(text)).append(" ").append(why);
    messages_.push_back(std::move(message));
}

void OptionReader::missing(std::string_view option, std::string_view values) {
    std::string message(option);
    message.append(" needs ").append(values);
    messages_.push_back(std::move(message));
}

std::optional<int32_t> OptionReader::integer(std::string_view option, const char* text, int32_t low, int32_t high) {
    errno = 0;
    char* end = nullptr;
    const long long value = startsLikeANumber(text, true) ? std::strtoll(text, &end, 10) : 0;
    if (end == nullptr || *end != '\0') {
        refuse(option, text, "is not a whole number");
        return std::nullopt;
    }
    if (errno == ERANGE || value < low || value > high) {
        refuse(option, text, "is out of range " + rangeText(int64_t{low}, int64_t{high}));
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<int32_t> OptionReader::tick(std::string_view option, const char* text) {
    return integer(option, text, 0, std::numeric_limits<int32_t>::max());
}

std::optional<int64_t> OptionReader::integer64(std::string_view option, const char* text) {
    errno = 0;
    char* end = nullptr;
    const long long value = startsLikeANumber(text, true) ? std::strtoll(text, &end, 0) : 0;
    if (end == nullptr || *end != '\0') {
        refuse(option, text, "is not a whole number");
        return std::nullopt;
    }
    if (errno == ERANGE) {
        refuse(option, text, "is out of range (a 64-bit number)");
        return std::nullopt;
    }
    return static_cast<int64_t>(value);
}

std::optional<uint32_t> OptionReader::bits(std::string_view option, const char* text, uint32_t high) {
    errno = 0;
    char* end = nullptr;
    // No sign: strtoull would turn "-1" into the largest value.
    const unsigned long long value = startsLikeANumber(text, false) ? std::strtoull(text, &end, 0) : 0;
    if (end == nullptr || *end != '\0') {
        refuse(option, text, "is not a whole number");
        return std::nullopt;
    }
    if (errno == ERANGE || value > high) {
        refuse(option, text, "is out of range " + rangeText(int64_t{0}, int64_t{high}));
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<float> OptionReader::number(std::string_view option, const char* text, float low, float high) {
    char* end = nullptr;
    // startsLikeANumber keeps out "nan", "inf" and "infinity", which strtod reads.
    const double value = startsLikeANumber(text, true) ? std::strtod(text, &end) : 0.0;
    if (end == nullptr || *end != '\0') {
        refuse(option, text, "is not a number");
        return std::nullopt;
    }
    // 1e39 is finite as a double but not as the float that holds it.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
        refuse(option, text, "is not a finite number");
        return std::nullopt;
    }
    const float result = static_cast<float>(value);
    if (result < low || result > high) {
        refuse(option, text, "is out of range " + rangeText(low, high));
        return std::nullopt;
    }
    return result;
}

std::optional<std::string> OptionReader::code(std::string_view option, const char* text, std::size_t length) {
    const std::string_view value = text;
    bool ok = value.size() == length;
    for (char c : value) ok = ok && c >= 0x20 && c <= 0x7E;
    if (!ok) {
        refuse(option, value, "is not a code of " + std::to_string(length) + " characters");
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::string> OptionReader::name(std::string_view option, const char* text) {
    const std::string_view value = text;
    if (value.empty() || escapeControlBytes(value) != value) {
        refuse(option, value, "is not a name");
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<fs::path> OptionReader::inputFile(std::string_view option, const char* text) {
    const fs::path path = pathFromUtf8(text);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (*text == '\0' || !fs::exists(status)) {
        refuse(option, text, "does not exist");
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        refuse(option, text, "is not a regular file");
        return std::nullopt;
    }
    return path;
}

std::optional<fs::path> OptionReader::outputFile(std::string_view option, const char* text) {
    if (*text == '\0') {
        refuse(option, text, "is not a file name");
        return std::nullopt;
    }
    if (isWindowsDeviceName(text)) {
        refuse(option, text, kDeviceName);
        return std::nullopt;
    }
    const fs::path path = pathFromUtf8(text);
    if (isProgramsOwnFile(path)) {
        refuse(option, text, kOwnFile);
        return std::nullopt;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        refuse(option, text, "is not a regular file");
        return std::nullopt;
    }
    if (!inExistingFolder(path)) {
        refuse(option, text, "is not in an existing folder");
        return std::nullopt;
    }
    // Refused here, not by the write at the end of the run, and on every system alike.
    if (hasCharacterWindowsRefuses(text)) {
        refuse(option, text, kWindowsCharacter);
        return std::nullopt;
    }
    // The file is written under its temporary name first: that must fit too.
    if (const std::optional<std::string> tooLong = os::pathLengthRefusal(path, os::kPartialSuffix)) {
        refuse(option, text, *tooLong);
        return std::nullopt;
    }
    return path;
}

std::optional<fs::path> OptionReader::pictureFile(std::string_view option, const char* text) {
    std::optional<fs::path> path = outputFile(option, text);
    if (!path) return std::nullopt;
    if (!IsFileExtension(text, kPictureFileTypes)) {
        refuse(option, text, "is not a picture file name (.png, .bmp, .tga, .jpg or .jpeg)");
        return std::nullopt;
    }
    return path;
}

std::optional<fs::path> OptionReader::folder(std::string_view option, const char* text, std::string_view longestEntry) {
    if (*text == '\0') {
        refuse(option, text, "is not a folder name");
        return std::nullopt;
    }
    if (isWindowsDeviceName(text)) {
        refuse(option, text, kDeviceName);
        return std::nullopt;
    }
    // The folder's own name keeps the rules of a file's, so that making the folder, or a
    // picture in it, does not fail once the run is under way. The name is without the
    // separators a folder may be written with.
    std::string_view own = text;
    while (own.size() > 1 && (own.back() == '/' || own.back() == '\\')) own.remove_suffix(1);
    if (hasCharacterWindowsRefuses(own)) {
        refuse(option, text, kWindowsCharacter);
        return std::nullopt;
    }
    const fs::path named = pathFromUtf8(own);
    if (const std::optional<std::string> tooLong = os::pathLengthRefusal(named)) {
        refuse(option, text, *tooLong);
        return std::nullopt;
    }
    // Each file in it must fit as well, under its temporary name.
    if (!longestEntry.empty()) {
        if (const std::optional<std::string> tooLong =
                os::pathLengthRefusal(named / pathFromUtf8(longestEntry), os::kPartialSuffix)) {
            refuse(
                option, text,
                "is too long for the files written in it (" + std::string(longestEntry) + "): such a file " + *tooLong);
            return std::nullopt;
        }
    }
    if (isInProgramsOwnFolder(named)) {
        refuse(option, text, kOwnFile);
        return std::nullopt;
    }
    const fs::path path = pathFromUtf8(text);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A name the system could not look at (a link loop, a folder it may not enter)
    // cannot be made a folder either: said with the system's reason.
    if (ec && status.type() != fs::file_type::not_found) {
        refuse(option, text, "cannot be reached: " + ec.message());
        return std::nullopt;
    }
    if (fs::exists(status) && !fs::is_directory(status)) {
        refuse(option, text, "is not a folder");
        return std::nullopt;
    }
    if (!fs::exists(status) && os::isDanglingLink(named)) {
        refuse(option, text, "is a link whose target does not exist");
        return std::nullopt;
    }
    // Only the folder itself is ever made: a mistyped parent is said, never built.
    if (!fs::exists(status) && !inExistingFolder(named)) {
        refuse(option, text, "is not in an existing folder");
        return std::nullopt;
    }
    return path;
}

void OptionReader::claimOutput(std::string_view option, std::string_view text, std::string_view slot) {
    if (!slot.empty()) std::erase_if(outputs_, [slot](const ClaimedOutput& claimed) { return claimed.slot == slot; });
    outputs_.push_back(
        ClaimedOutput{std::string(option), std::string(text), std::string(slot), landingPlace(pathFromUtf8(text))});
}

void OptionReader::refuseSharedOutputs() {
    for (std::size_t later = 1; later < outputs_.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (!samePlace(outputs_[earlier].place, outputs_[later].place)) continue;
            refuse(outputs_[later].option, outputs_[later].text,
                   "names the same file as " + outputs_[earlier].option + " " + optionEcho(outputs_[earlier].text));
            break;
        }
    }
}

bool OptionReader::makeFolder(std::string_view option, const fs::path& path) {
    std::error_code ec;
    fs::create_directory(path, ec);
    std::error_code asked;
    if (ec || !fs::is_directory(path, asked)) {
        refuse(option, utf8Text(path), "cannot be made a folder: " + (ec ? ec.message() : asked.message()));
        return false;
    }
    return true;
}

}  // namespace zimbrel
