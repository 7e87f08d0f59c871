// What a run may lack is connected here, once, at start-up, after the game
// session has started (the session's assembly has filled every slot of a game
// rule already); nothing installs a hook from a static initialiser.
#pragma once

namespace zimbrel {

namespace audio {
class SoundSystem;
}

struct MainOptions;

// In this order, each step needing only what the steps before it set up:
//  1. scene time runs on the animation clock (alchemy);
//  2. the pad: the host builds each tick's record, the menus add their buttons;
//     the item menu follows the same pointer;
//  3. the 2D layer: the widened display layout and the key labels of prompts;
//     the menus' PC pages and the aim settings reach the settings records and
//     the key names of controls.ini;
//  4. sound, when a sound system runs: its tick ends every tick, event scripts
//     and the world's listener reach it;
//  5. the event player's diagnostics, off in a plain start;
//  6. the test tools' step (the autoplay bot first, in shot runs, pressing
//     through the forced pad input) is the frame hook, after the talk step,
//     and the boss tools' step ends the AI's per-tick start;
//  7. the 3D view's settings (interpolation, see-through, the orbit camera, the frame time);
//  8. the command line's flag edits, applied now and again on entering a game.
void hooksInstall(const MainOptions& options, audio::SoundSystem* sound);

}  // namespace zimbrel
