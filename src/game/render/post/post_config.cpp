/*
 * Answers which passes run and where dumps go from one cached copy of the environment settings,
 * filled by the first query and overwritten by postConfigReload.
 */
#include "game/render/post/post_config.h"

#include <cstdlib>
#include <optional>

namespace zimbrel::game::post {

namespace {

struct PostConfig {
    std::string passes;
    std::string dumpFolder;
};

PostConfig readConfig() {
    PostConfig config;
    const char* passes = std::getenv("ZIMBREL_POST");
    // Defined but empty switches every pass off; only an undefined variable gives the default.
    config.passes = passes != nullptr ? passes : "eiks";
    const char* dump = std::getenv("ZIMBREL_POST_DUMP");
    // An undefined variable leaves the folder empty, which postDump takes as off.
    if (dump != nullptr) config.dumpFolder = dump;
    return config;
}

std::optional<PostConfig>& cachedConfig() {
    static std::optional<PostConfig> config;
    return config;
}

const PostConfig& config() {
    std::optional<PostConfig>& cached = cachedConfig();
    if (!cached) cached = readConfig();
    return *cached;
}

}  // namespace

bool postPassEnabled(char letter) {
    return letter != '\0' && config().passes.find(letter) != std::string::npos;
}

const std::string& postDumpFolder() { return config().dumpFolder; }

// The cached object is assigned in place, so a reference from postDumpFolder stays valid but shows
// the new folder.
void postConfigReload() { cachedConfig() = readConfig(); }

}  // namespace zimbrel::game::post
