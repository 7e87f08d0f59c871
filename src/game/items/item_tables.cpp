// Setting up the item rules: the ItemContext and its partners, and the
// parameter tables read from the installed game data.
#include <optional>
#include <string>
#include <vector>

#include "data/prm.h"
#include "game/items/items.h"
#include "game/shell/game_random.h"
#include "game/shell/text_language.h"
#include "platform/base_folders.h"
#include "platform/file_status.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// The file's bytes; a file that cannot be read is logged with the reason rather than as a short read.
std::optional<std::vector<uint8_t>> readAsset(const std::string& relative) {
    std::string reason;
    auto bytes = readWholeFile(assetsDir() / relative, &reason);
    if (!bytes) logLine("items: " + relative + ": " + reason);
    return bytes;
}

}  // namespace

bool itemTablesLoad() {
    itemRulesInit();
    const bool japanese = stringsLanguage() == TextLanguage::Japanese;
    bool ok = true;
    for (unsigned category = 0; category < unsigned(kItemTableCount); ++category) {
        const std::string path = data::prmItemPath(japanese, category);
        const std::optional<std::vector<uint8_t>> bytes = readAsset(path);
        if (!bytes) {
            ok = false;
            continue;
        }
        std::string error;
        auto table = data::readPrmItem(data::DataSpan(bytes->data(), bytes->size()), category, &error);
        if (!table) {
            logLine("items: " + path + ": " + error);
            ok = false;
            continue;
        }
        itemTables().items[category] = std::move(*table);
    }
    const std::string path = data::prmCharPath(japanese);
    const std::optional<std::vector<uint8_t>> bytes = readAsset(path);
    std::string error;
    auto chars = bytes ? data::readPrmChar(data::DataSpan(bytes->data(), bytes->size()), &error) : std::nullopt;
    if (chars) {
        itemTables().chars = std::move(*chars);
    } else {
        if (bytes) logLine("items: " + path + ": " + error);
        ok = false;
    }
    setItemTablesLoaded(ok);
    return ok;
}

}  // namespace zimbrel::game
