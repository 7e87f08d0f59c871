// Every hook slot of the game and of the lower layers is filled here, once, at
// start-up, after the game session has started; nothing installs a hook from a
// static initialiser.
#pragma once

namespace zimbrel {

namespace audio {
class SoundSystem;
}

struct MainOptions;

// In this order, each step needing only what the steps before it set up:
//  1. scene time runs on the animation clock (alchemy);
//  2. the pad: the host builds each tick's record, the menus add their buttons;
//  3. the 2D layer: the widened display layout and the key labels of prompts;
//     the menus' PC pages reach the settings records and the live keyboard;
//  4. sound, when a sound system runs: its tick ends every tick, event scripts
//     and the world's listener reach it;
//  5. the save record's shell hooks;
//  6. the game world: the combat runtime's and action runner's slots, then the
//     flag, progress, save, point-trigger and event-binding slots and the
//     event step as the frame hook (the game scene's registration asks again,
//     without effect);
//     then the item entities' and placed item objects' slots of the game
//     access and the character code's throw callback;
//  7. the talk system installs its world, wraps that event step in the frame
//     hook and fills the talk slots of the event player, the database pages
//     and the movement hooks; the test tools' step (the autoplay bot first, in
//     shot runs, pressing through the forced pad input) follows the talk step
//     there, and the boss tools' step ends the AI's per-tick start; the item
//     steal and death drop fill their character runtime slots (game rules of
//     every run);
//  8. the 3D view's settings (interpolation, see-through, the orbit camera, the frame time);
//  9. the non-player extras: their records start empty and the C27A's answer
//     fills the shooter aim hook;
// 10. the command line's flag edits, applied now and again on entering a game.
void hooksInstall(const MainOptions& options, audio::SoundSystem* sound);

}  // namespace zimbrel
