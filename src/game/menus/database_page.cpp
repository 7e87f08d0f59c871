/*
 * Builds the page for a chosen database entry and gives the pages small wrappers around the talk
 * system and the game flags. databasePageMake picks the class, and a number without a case of its
 * own gets DatabaseStubPage. That page lays out its frame, title and panel in enter, prints its
 * message on each update and raises goOn on circle, after which makeNext supplies a new
 * OptionPage.
 */
#include "game/menus/database_page.h"

#include "game/menus/character_list_page.h"
#include "game/menus/event_list_page.h"
#include "game/menus/item_list_page.h"
#include "game/menus/option_page.h"
#include "game/menus/ranking_page.h"
#include "game/menus/sound_test_page.h"
#include "game/menus/voice_list_page.h"
#include "game/menus/zimbrel_list_page.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_flags.h"
#include "game/shell/text_language.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/text_printer.h"
#include "pad_state.h"

namespace zimbrel::game::ui {

namespace {
// Entry titles follow each other from this text number, so entry 1 takes text 2 + 1 = 3.
constexpr int32_t kFirstEntryText = 2;
}  // namespace

bool menuTalkRunning() { return talkRunning(); }

void menuTalkEnd() { talkManager().end(); }

void menuTalkUpdateWindow() { talkManager().updateWindow(); }

// A negative number reads as not set. The test has to come before the cast, which would turn -1
// into 4294967295.
bool menuFlag(int32_t n) { return n >= 0 && GameFlags::instance().test(static_cast<uint32_t>(n)); }

std::unique_ptr<MenuPage> databasePageMake(int32_t number) {
    switch (number) {
        case 0: return std::make_unique<RankingPage>();
        case 1: return std::make_unique<EventListPage>();
        case 2: return std::make_unique<ItemListPage>();
        case 3: return std::make_unique<VoiceListPage>();
        case 4: return std::make_unique<ZimbrelListPage>();
        case 5: return std::make_unique<CharacterListPage>();
        case 6: return std::make_unique<SoundTestPage>();
        default: return std::make_unique<DatabaseStubPage>(number);
    }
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
    // The printer is one shared instance whose colour EventListPage sets too, so the whole print
    // state is set again on each update.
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
