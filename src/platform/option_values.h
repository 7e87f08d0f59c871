// Values of command-line options, read strictly: the whole text is the value, a
// number is finite and lies within the option's range, a code has its length, a
// file is what the option needs. Each refusal is one message that names the
// option; the program stops with a usage error when there is any, before its
// window opens, instead of running with a value it half understood.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimbrel {

class OptionReader {
public:
    // A decimal integer within [low, high].
    std::optional<int32_t> integer(std::string_view option, const char* text,
                                   int32_t low = std::numeric_limits<int32_t>::min(),
                                   int32_t high = std::numeric_limits<int32_t>::max());
    // A tick of the run: a decimal integer, 0 or more.
    std::optional<int32_t> tick(std::string_view option, const char* text);
    // A signed 64-bit integer in C notation (0x hexadecimal, leading 0 octal).
    std::optional<int64_t> integer64(std::string_view option, const char* text);
    // An unsigned integer in C notation within [0, high] (button masks, flag numbers).
    std::optional<uint32_t> bits(std::string_view option, const char* text,
                                 uint32_t high = std::numeric_limits<uint32_t>::max());
    // A finite decimal number that a float holds, within [low, high].
    std::optional<float> number(std::string_view option, const char* text, float low = -FLT_MAX, float high = FLT_MAX);
    // Exactly `length` printable ASCII characters (four-character codes, scene ids).
    std::optional<std::string> code(std::string_view option, const char* text, std::size_t length);
    // Printable text: no control bytes, valid UTF-8 (names that reach the log and the game).
    std::optional<std::string> name(std::string_view option, const char* text);
    // An existing regular file to read: a folder, pipe or device would hang the
    // read or feed it without end.
    std::optional<std::filesystem::path> inputFile(std::string_view option, const char* text);
    // A file to write: a name in an existing folder, where nothing but a regular
    // file stands yet, not a name Windows keeps for a device or cannot hold
    // (hasCharacterWindowsRefuses), and not longer than the system takes, the
    // temporary name it is written under first (os::kPartialSuffix) included. Never
    // one of the program's own files (isProgramsOwnFile), however the name reaches it.
    std::optional<std::filesystem::path> outputFile(std::string_view option, const char* text);
    // A picture to write: an output file whose type the picture writer knows by its
    // extension (kPictureFileTypes).
    std::optional<std::filesystem::path> pictureFile(std::string_view option, const char* text);
    // A folder, or a name where one can be made: nothing but a folder stands there
    // (no link that leads nowhere either), the folder it would lie in exists, and its
    // own name keeps the rules of a file's: not named like a Windows device, nothing
    // Windows cannot hold, and not longer than the system takes.
    // Nothing is made while values are read: makeFolder makes it when it is needed.
    // `longestEntry` is the longest name the program writes in it: that, written under
    // its temporary name, must fit the system's limit on a path too. A folder of
    // pictures is never one of the program's own folders nor inside one.
    std::optional<std::filesystem::path> folder(std::string_view option, const char* text,
                                                std::string_view longestEntry = {});
    // Makes a folder that `folder` took (itself only, never a parent); refused when it cannot be made.
    bool makeFolder(std::string_view option, const std::filesystem::path& path);

    // The option stands without all of its values; `values` names them ("FILE TICK").
    void missing(std::string_view option, std::string_view values);
    // A refusal of the caller's own: option + ": " + the value + " " + why.
    void refuse(std::string_view option, std::string_view text, std::string_view why);

    // An output of this run, taken by outputFile or pictureFile: no two outputs may
    // end in the same file (a picture and hash lines mixed in one). `slot` names what
    // holds the name: given again for the same slot, the later name replaces the
    // earlier, as a scalar option's later value does; empty for a list's entries.
    void claimOutput(std::string_view option, std::string_view text, std::string_view slot);
    // Refuses each output that ends in the file of an earlier one, compared after links.
    void refuseSharedOutputs();

    const std::vector<std::string>& messages() const { return messages_; }
    bool ok() const { return messages_.empty(); }

private:
    struct ClaimedOutput {
        std::string option;
        std::string text;
        std::string slot;
        std::filesystem::path place;  // where the file lands, links followed
    };
    std::vector<std::string> messages_;
    std::vector<ClaimedOutput> outputs_;
};

// True when a file written at `path` would land on one of the program's own files,
// its links followed and its folders resolved: the folder lock, the log and its older
// copy (beside the program or in the per-user fallback folder), the settings files,
// the program itself, or anything in its save, assets or disc folder. A name is
// compared as a system that folds case and drops trailing dots and blanks (Windows)
// reads it, on every system alike.
bool isProgramsOwnFile(const std::filesystem::path& path);
// The same for a folder the program writes its own names into: one of its own
// folders or inside one.
bool isInProgramsOwnFolder(const std::filesystem::path& folder);

// True when Windows takes the last part of `path` for a device instead of a file:
// CON, PRN, AUX, NUL, COM1-COM9 or LPT1-LPT9 (and the superscript COM and LPT
// digits, CONIN$ and CONOUT$) in any case, with any extension and blanks before
// it. A picture written there is lost without an error; the same names are refused
// on every system, so a run that works on one works on the other.
bool isWindowsDeviceName(std::string_view path);

// An outside value made fit for one message: escaped as escapeControlBytes does,
// long texts cut.
std::string optionEcho(std::string_view text);

// The extensions of the picture files the picture writer (ExportImage) writes, in its
// list form: a name ending otherwise is not written at all.
inline constexpr const char* kPictureFileTypes = ".png;.bmp;.tga;.jpg;.jpeg";

// True when Windows cannot hold a file of this name (the path's last part): one of
// < > : " | ? * or a control byte in it. Such names are refused on every system, as
// device names are, so that a run that works on one works on the other.
bool hasCharacterWindowsRefuses(std::string_view path);

}  // namespace zimbrel
