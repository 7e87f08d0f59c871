// The running game's process-wide records, owned in one place. The program
// starts a session before its first scene and ends it at shutdown; a test
// starts from a clean game with gameSessionReset() (session_control.h). Each
// area declares the accessors of its own records (FrameState::instance(),
// characterList(), progressHooks(), ...); session_accessors.cpp defines them as
// members of the current session, so nothing else holds game state, and no
// area sees this record.
//
// The game-side hook slots live here too: a clean session has every slot that
// carries a game rule filled (wire() in game_session.cpp); the program fills
// what a run may lack (sound, its input and settings, the developer tools)
// once, in hooksInstall, after starting the session.
// GPU resources (textures, shaders, render targets) are not game state: the
// renderers that own them load and release them explicitly.
#pragma once

#include <cstdint>
#include <vector>

#include "game/ai/ai_seq.h"
#include "game/app/scene_movie.h"
#include "game/app/scene_table.h"
#include "game/app/session_control.h"
#include "game/chr/chr.h"
#include "game/chr/chr_kinds.h"
#include "game/chr/chr_runtime.h"
#include "game/chr/chr_runtime_hooks.h"
#include "game/chr/enemy_kinds.h"
#include "game/chr/equip_models.h"
#include "game/chr/head_turn.h"
#include "game/chr/npc_extras.h"
#include "game/chr/shooter_aim.h"
#include "game/combat/attack_table.h"
#include "game/combat/joint_effects.h"
#include "game/combat/move_hooks.h"
#include "game/combat/prm_char_fields.h"
#include "game/combat/status_rules.h"
#include "game/effects/effects_world.h"
#include "game/events/event_bindings.h"
#include "game/events/event_mode.h"
#include "game/events/scene_lights.h"
#include "game/floor/collision.h"
#include "game/floor/floor_info.h"
#include "game/floor/free_camera.h"
#include "game/hud/game_ui.h"
#include "game/hud/mini_map.h"
#include "game/items/item_entity.h"
#include "game/items/items.h"
#include "game/menus/database_page.h"
#include "game/menus/menu_host.h"
#include "game/menus/pc_page_base.h"
#include "game/objects/chr_adapter.h"
#include "game/objects/game_adapter.h"
#include "game/objects/obj_data.h"
#include "game/player/aim_assist.h"
#include "game/player/player_control.h"
#include "game/progress/progress_hooks.h"
#include "game/progress/ranking.h"
#include "game/progress/run_results.h"
#include "game/progress/story_conditions.h"
#include "game/render/model_lights.h"
#include "game/render/model_shadow.h"
#include "game/render/post/screen_fx.h"
#include "game/render/present.h"
#include "game/render/weapon_trails.h"
#include "game/shell/event_status.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/shell/game_flags.h"
#include "game/shell/player_name.h"
#include "game/shell/save_data_manager.h"
#include "game/shell/save_record.h"
#include "game/shell/scene_manager.h"
#include "game/shell/task_list.h"
#include "game/shell/text_language.h"
#include "game/talk/talk_manager.h"
#include "game/ui2d/button_label.h"
#include "game/ui2d/display_layout.h"
#include "game/ui2d/menu_pointer.h"
#include "game/ui2d/message_window.h"
#include "game/ui2d/prim_list.h"
#include "game/ui2d/screen_fade.h"
#include "game/ui2d/sprite_list.h"
#include "game/ui2d/system_message.h"
#include "game/ui2d/text_boxes.h"
#include "game/ui2d/text_printer.h"
#include "game/ui2d/ui_sprite.h"
#include "game/ui2d/ui_status.h"
#include "game/ui2d/window_gradient.h"
#include "game/world/dev_actions.h"
#include "game/world/game_runtime.h"
#include "game/world/game_scene.h"
#include "game/world/game_view.h"
#include "game/world/point_triggers.h"

namespace zimbrel::audio {
class SoundSystem;
}

namespace zimbrel::game {

class Dungeon;

struct GameSession {
    // Shell: the tick, scenes, tasks, flags, options and save requests.
    FrameState frame;
    SceneManager scenes;
    SceneTable sceneTable;
    SceneMovieState movie;
    FrontEndProgress frontEnd;
    EventMovieChoice eventMovie;
    TaskList tasks;
    ScreenFade fade;
    GameFlags flags;
    GameCounters counters;
    GameFlagHooks flagHooks;
    GameConfig config;
    GameConfig configBackup;
    ButtonMap buttonMap;
    GameStart start;
    SaveDataManager saveData;
    SaveHooks saveHooks;
    EventStatusHooks eventStatus;
    TextLanguage textLanguage = TextLanguage::English;

    // 2D layer.
    SystemMessage systemMessage;
    MessageFrame messageFrame;
    TextBoxes textBoxes;
    MessageWindow messageWindow;
    SpriteList sprites;
    PrimList prims;
    TextPrinter printer;
    WindowGradient windowGradient;
    UiStatusHooks uiStatus;
    SystemMessageContext messageContext;
    UiSprite2D uiSprites;
    DisplayLayoutFn displayLayout = &displayLayoutDefault;
    ButtonLabelFn buttonLabel = nullptr;

    // World, characters and the game's random generator.
    GameRuntime runtime;
    GameSceneObjects gameScene;
    uint32_t randomState = 0;
    Dungeon* currentDungeon = nullptr;  // owned by the game runtime
    EnemyKindTracker enemyKinds;
    PointTriggerState pointTriggers;
    std::vector<PointTrigger*> stageTriggers;  // the triggers the current floor's build created
    ObjectsState objects;                      // before the characters: their models use its texture packs
    CharacterList characters;
    ChrGameRuntime* chrRuntime = nullptr;
    ChrItemHooks chrItems;
    ActRunnerHooks actHooks;
    ChrKindTable chrKinds;
    PlayerControl* playerControl = nullptr;
    PlayerControlHook playerControlHook;
    FreeCameraState freeCamera;
    CameraCollisionGrid cameraGrid;
    MapView mapView;
    GameViewState view;
    NTurnStates nturnStates;
    DevActionState devActions;
    EquipModelTable equipModels;
    NpcExtrasState npcExtras;
    ObjAimFn objAim;

    // Behaviour and combat: the combat table, its runtime hooks, the floor collision.
    AttackTable attacks;
    ChrRuntimeHooks chrHooks;
    PlayerStatusTimers playerStatusTimers;
    PrmCharFieldOffsets prmCharFields;
    CollisionState collision;
    JointEffectsState jointEffects;
    MoveHooks moveHooks;
    PlayerAimHooks playerAim;  // the aim rules' attack hooks and the aim settings
    AimLastAttack aimLastAttack;
    int32_t holeLogCalls = 0;        // calls since the last hole log line
    float throwPreviewPhase = 1.0f;  // the throw preview's colour phase, kept between calls
    AiState ai;                      // the AI file, its per-tick state and the waypoints

    // Items, events, effects, progress, menus.
    ItemTables itemTables;
    Inventory inventory;
    ItemStorage storage;
    ItemContext items;
    ItemRulesEnv itemRulesEnv;
    bool itemRulesReady = false;
    bool itemTablesLoaded = false;
    GameAdapter itemGame;
    ChrAccessCache chrAccess;
    FloorInfo floorInfo;
    StatusHud statusHud;
    QuickItemPanel quickPanel;
    ItemMenu itemMenu;
    PauseOverlay pauseOverlay;
    ItemEntityState itemEntities;
    SceneLights lights;
    audio::SoundSystem* eventSound = nullptr;
    EventBindings eventBindings;
    EventModeState eventMode;
    TalkManager talk;
    TalkLinks talkLinks;
    EffectsWorld effects;
    ProgressHooks progress;
    RankingTable ranking{};
    RunEndState runEnd;
    StoryConditionLog storyLog;
    ui::PlayerNameBuffer playerName;
    ui::MenuHost menuHost;
    ui::MenuStatics menuStatics;
    ui::FileSelectOutcome fileSelect;
    ui::MenuPointer menuPointer;
    ui::PcPageStatics pcPages;
    ui::DatabaseStatics database;

    // What the renderer carries from tick to tick.
    PresentBuffer present;
    WeaponTrailState trails;
    ModelLightFollow lightFollow;
    CasterPassState casters;
    post::ScreenFxState screenFx;
};

// The current session; a test that never started one gets a clean one.
GameSession& gameSession();

}  // namespace zimbrel::game
