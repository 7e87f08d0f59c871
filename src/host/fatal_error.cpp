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

// Logs the box's text, then shows the box when asked. A box with no desktop to show it
// is its text on standard error: the log's line there would say it a second time.
void logAndShow(std::string_view kind, std::string_view title, std::string_view message, bool showBox,
                os::MessageKind boxKind) {
    std::string line(kind);
    line.append(title).append(": ").append(boxTextForLog(message));
    if (showBox && os::messageBoxIsStandardError()) {
        logLineToFileOnly(line);
    } else {
        logLine(line);
    }
    if (showBox) os::showMessageBox(title, message, boxKind);
}

}  // namespace

void fatalError(std::string_view title, std::string_view message, bool showBox) {
    logAndShow("error: ", title, message, showBox, os::MessageKind::Error);
}

void tellPlayer(std::string_view title, std::string_view message, bool showBox) {
    logAndShow("warning: ", title, message, showBox, os::MessageKind::Warning);
}

}  // namespace zimbrel
