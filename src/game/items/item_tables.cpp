// Setting up the item rules: the ItemContext and its partners, and the
// parameter tables read from the installed game data.
#include <string>

#include "data/asset_paths.h"
#include "data/prm.h"
#include "game/items/items.h"
#include "game/objects/game_adapter.h"
#include "game/shell/game_session.h"
#include "game/shell/text_language.h"
#include "game/world/game_random.h"
#include "platform/base_folders.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

std::vector<uint8_t> readAsset(const std::string& relative) {
    auto bytes = data::readWholeFile(assetsDir() / relative);
    return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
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
        const std::vector<uint8_t> bytes = readAsset(path);
        std::string error;
        auto table = data::readPrmItem(data::DataSpan(bytes.data(), bytes.size()), category, &error);
        if (!table) {
            logLine("items: " + path + ": " + error);
            ok = false;
            continue;
        }
        session.itemTables.items[category] = std::move(*table);
    }
    const std::string path = data::prmCharPath(japanese);
    const std::vector<uint8_t> bytes = readAsset(path);
    std::string error;
    auto chars = data::readPrmChar(data::DataSpan(bytes.data(), bytes.size()), &error);
    if (chars) {
        session.itemTables.chars = std::move(*chars);
    } else {
        logLine("items: " + path + ": " + error);
        ok = false;
    }
    session.itemTablesLoaded = ok;
    return ok;
}

bool itemTablesLoaded() { return gameSession().itemTablesLoaded; }

}  // namespace zimbrel::game
