#include "game/menus/database_page.h"

#include <array>
#include <string>

#include "game/menus/option_page.h"
#include "game/menus/ranking_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/text_language.h"
#include "game/ui2d/text_printer.h"
#include "log.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {
constexpr int32_t kFirstEntryText = 2;

// The database pages that are not built yet, by number.
constexpr std::array<const char*, 7> kDatabaseNames = {
    "ranking", "event list", "item list", "voice list", "zimbrel list", "character list", "sound test",
};
}  // namespace

std::unique_ptr<MenuPage> databasePageMake(int32_t number) {
    if (number == 0) return std::make_unique<RankingPage>();
    if (number >= 1 && number <= 6) {
        logLine("menus: the " + std::string(kDatabaseNames[static_cast<size_t>(number)]) +
                " page is not built yet: showing the placeholder");
    }
    return std::make_unique<DatabaseStubPage>(number);
}

void DatabaseStubPage::enter() {
    buildFrame();
    buildTitle(stringsGet(databaseType + kFirstEntryText));
    buildPanel(static_cast<int>(PanelLayout::OneLine));
    open = 1;
}

void DatabaseStubPage::leave() { optionPageLeave(*this); }

void DatabaseStubPage::update() {
    if (!open) return;
    animateTitle();
    TextPrinter& printer = TextPrinter::instance();
    printer.penX = 63;
    printer.penY = 200;
    printer.scaleX = 8;
    printer.scaleY = 9;
    printer.depth = 1;
    printer.colour = kMenuTextRest;
    printer.layer = 1;
    printer.print("%s - not translated yet", stringsGet(databaseType + kFirstEntryText));
}

void DatabaseStubPage::handleInput() {
    if (padState().pressed & kPadCircle) {
        goOn = 1;
        menuPlaySe(kSePage);
    }
}

std::unique_ptr<MenuPage> DatabaseStubPage::makeNext() { return std::make_unique<OptionPage>(); }

}  // namespace zimbrel::game::ui
