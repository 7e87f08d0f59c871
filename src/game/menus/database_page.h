// The database pages the option menu opens: one factory for the seven
// entries (and the host's page types 0..6), and the placeholder page for any
// other number, which names the entry and waits for back.
#pragma once

#include <cstdint>
#include <memory>

#include "game/menus/menu_page.h"

namespace zimbrel::game::ui {

class DatabaseStubPage : public MenuPage {
public:
    explicit DatabaseStubPage(int32_t number) : databaseType(static_cast<uint8_t>(number)) {}

    void enter() override;
    void leave() override;
    void update() override;
    void handleInput() override;
    bool hasNext() const override { return goOn != 0; }
    std::unique_ptr<MenuPage> makeNext() override;
    const char* title() const override { return "DATABASE (not translated)"; }

    uint8_t databaseType = 0;
    int32_t goOn = 0;
};

// The page of database entry `number`: 0 the ranking; 1..6 (event list, item
// list, voice list, zimbrel list, character list, sound test) are not built
// yet and show the placeholder, as any other number does.
std::unique_ptr<MenuPage> databasePageMake(int32_t number);

}  // namespace zimbrel::game::ui
