#include "game/talk/talk_manager.h"

#include "game/chr/chr.h"
#include "game/shell/game_session.h"

namespace zimbrel::game {

TalkManager& talkManager() { return gameSession().talk; }

Chr* talkFindNpc(const TalkManager&, uint32_t code) {
    for (Chr* c : characterList().live)
        if (c->kind == Chr::Npc && c->tag == code) return c;
    return nullptr;
}

}  // namespace zimbrel::game
