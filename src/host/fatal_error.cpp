#include "host/fatal_error.h"

#include <string>

#include "os.h"
#include "platform/log.h"

namespace zimbrel {

namespace {

bool endsSentence(char c) { return c == '.' || c == ':' || c == '!' || c == '?'; }

// The box's text as one log entry: a line break becomes a blank, and a paragraph
// break "; " where the text before it ends without a sentence mark (a path, a
// reason), so that "from\n<path>\n\n<reason>\n\nDetails" reads "from <path>;
// <reason>; Details".
std::string boxTextForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '\n') {
            out.push_back(text[at++]);
            continue;
        }
        int breaks = 0;
        while (at < text.size() && (text[at] == '\n' || text[at] == ' ')) breaks += text[at++] == '\n' ? 1 : 0;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (out.empty() || at == text.size()) continue;
        out += breaks > 1 && !endsSentence(out.back()) ? "; " : " ";
    }
    return out;
}

void logBoxText(std::string_view kind, std::string_view title, std::string_view message) {
    std::string line(kind);
    line.append(title).append(": ").append(boxTextForLog(message));
    logLine(line);
}

}  // namespace

void fatalError(std::string_view title, std::string_view message, bool showBox) {
    logBoxText("error: ", title, message);
    if (showBox) os::showMessageBox(title, message, os::MessageKind::Error);
}

void tellPlayer(std::string_view title, std::string_view message, bool showBox) {
    logBoxText("warning: ", title, message);
    if (showBox) os::showMessageBox(title, message, os::MessageKind::Warning);
}

}  // namespace zimbrel
