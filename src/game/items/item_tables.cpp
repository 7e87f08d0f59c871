// Setting up the item rules: the ItemContext and its partners, and the
// parameter tables read from the installed game data.
#include <optional>
#include <string>
#include <vector>

#include "data/asset_paths.h"
#include "data/prm.h"
#include "game/app/game_session.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/text_language.h"
#include "game/world/game_random.h"
#include "platform/base_folders.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// The file's bytes; a missing file is logged as missing rather than as a short read.
std::optional<std::vector<uint8_t>> readAsset(const std::string& relative) {
    auto bytes = data::readWholeFile(assetsDir() / relative);
    if (!bytes) logLine("items: missing " + relative);
    return bytes;
}

}  // namespace

void itemRulesInit() {
    GameSession& session = gameSession();
    if (session.itemRulesReady) return;
    session.itemRulesReady = true;
    ItemContext& ctx = session.items;
    ctx.tables = &session.itemTables;
    ctx.random = &gameRandomState();
    ctx.game = &session.itemGame;
    ctx.bag = &session.inventory;
    ctx.storage = &session.storage;
    GameAdapter& game = session.itemGame;
    game.itemContext = &ctx;
    game.messageWindow = &session.messageWindow;
    game.itemMenu = &session.itemMenu;
    session.itemRulesEnv = ItemRulesEnv{&session.inventory, &ctx, &session.statusHud};
    session.statusHud.init();
}

bool itemTablesLoad() {
    itemRulesInit();
    GameSession& session = gameSession();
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
        session.itemTables.items[category] = std::move(*table);
    }
    const std::string path = data::prmCharPath(japanese);
    const std::optional<std::vector<uint8_t>> bytes = readAsset(path);
    std::string error;
    auto chars = bytes ? data::readPrmChar(data::DataSpan(bytes->data(), bytes->size()), &error) : std::nullopt;
    if (chars) {
        session.itemTables.chars = std::move(*chars);
    } else {
        if (bytes) logLine("items: " + path + ": " + error);
        ok = false;
    }
    session.itemTablesLoaded = ok;
    return ok;
}

bool itemTablesLoaded() { return gameSession().itemTablesLoaded; }

}  // namespace zimbrel::game
