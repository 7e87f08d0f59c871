// The accessors of the session's records: each area declares those of its own records
// in its own headers, and only this unit (and the session's own) sees the session.
#include <utility>

#include "game/app/game_session.h"

namespace zimbrel::game {

// ai
AiState& aiState() { return gameSession().ai; }

// chr
ActRunnerHooks& actRunnerHooks() { return gameSession().actHooks; }
CharacterList& characterList() { return gameSession().characters; }
ChrKindTable& chrKindTable() { return gameSession().chrKinds; }
ChrItemHooks& chrItemHooks() { return gameSession().chrItems; }
// The same record as attackTable() returns, so a change made through one accessor shows through
// the other.
HitVolumeTable& hitVolumeTable() { return gameSession().attacks; }
PlayerControl* playerControl() { return gameSession().playerControl; }
// Stores the bare pointer and takes no ownership, so the caller has to keep the object alive for
// as long as it is set here.
void setPlayerControl(PlayerControl* control) { gameSession().playerControl = control; }
// The hook arrives by value and is moved into the session, which spares a second copy of whatever
// the callable captured.
void setPlayerControlHook(PlayerControlHook hook) { gameSession().playerControlHook = std::move(hook); }
ChrGameRuntime* chrGameRuntime() { return gameSession().chrRuntime; }
void setChrGameRuntime(ChrGameRuntime* view) { gameSession().chrRuntime = view; }
NTurnStates& nturnStates() { return gameSession().nturnStates; }
// Returns the slot itself, so a hook is installed by assigning to the result; copying the result
// into a local and changing that leaves the session untouched.
ObjAimFn& objAimHook() { return gameSession().objAim; }

// combat
AttackTable& attackTable() { return gameSession().attacks; }
ChrRuntimeHooks& chrRuntimeHooks() { return gameSession().chrHooks; }
MoveHooks& moveHooks() { return gameSession().moveHooks; }
PrmCharFieldOffsets& prmCharFieldOffsets() { return gameSession().prmCharFields; }
PlayerStatusTimers& playerStatusTimers() { return gameSession().playerStatusTimers; }

// effects
EffectsWorld& effectsWorld() { return gameSession().effects; }

// events
EventBindings& eventBindings() { return gameSession().eventBindings; }
audio::SoundSystem* eventBoundSoundSystem() { return gameSession().eventSound; }
EventState& eventState() { return gameSession().eventMode; }
SceneLights& sceneLights() { return gameSession().lights; }

// items
StatusHud& itemsStatusHud() { return gameSession().statusHud; }
QuickItemPanel& itemsQuickPanel() { return gameSession().quickPanel; }
ItemMenu& itemsMenu() { return gameSession().itemMenu; }
// Returned by value, unlike most records here; the flag is changed through setItemTablesLoaded().
bool itemTablesLoaded() { return gameSession().itemTablesLoaded; }
ItemContext& itemsContext() { return gameSession().items; }
ItemTables& itemTables() { return gameSession().itemTables; }
ItemRulesEnv& itemRulesEnv() { return gameSession().itemRulesEnv; }
Inventory& itemsInventory() { return gameSession().inventory; }
ItemStorage& itemsStorage() { return gameSession().storage; }
// Hands out the session's itemGame record, the same object as itemsGame() below, here under the
// type GameAccess.
GameAccess& itemsGameAccess() { return gameSession().itemGame; }

// objects
GameAdapter& itemsGame() { return gameSession().itemGame; }

// player
PlayerAimHooks& playerAimHooks() { return gameSession().playerAim; }

// progress
ProgressHooks& progressHooks() { return gameSession().progress; }
RankingTable& rankingTable() { return gameSession().ranking; }
// The same record as gameRuntime() in the world group; the two accessors differ in the type they
// name, not in the state behind them.
RunState& runState() { return gameSession().runtime; }
RunEndState& runEndState() { return gameSession().runEnd; }

// render
PresentBuffer& presentBuffer() { return gameSession().present; }

// shell
FrameState& FrameState::instance() { return gameSession().frame; }
// These instance() functions look the object up through gameSession() on each call instead of
// holding a static of their own, so the objects live and end with the session.
GameStart& GameStart::instance() { return gameSession().start; }
ButtonMap& ButtonMap::instance() { return gameSession().buttonMap; }
GameConfig& GameConfig::instance() { return gameSession().config; }
// A second GameConfig beside the one from instance(). Nothing here keeps the two in step, so a
// caller that saves or restores settings has to copy between them itself.
GameConfig& GameConfig::backup() { return gameSession().configBackup; }
GameFlags& GameFlags::instance() { return gameSession().flags; }
GameCounters& GameCounters::instance() { return gameSession().counters; }
GameFlagHooks& GameFlagHooks::instance() { return gameSession().flagHooks; }
EventStatusHooks& eventStatusHooks() { return gameSession().eventStatus; }
// A reference into the eventMovie record, so callers can set the index by assignment; the return
// page below works the same way.
int32_t& eventMovieIndex() { return gameSession().eventMovie.index; }
int32_t& eventMovieReturnPage() { return gameSession().eventMovie.returnPage; }
SaveDataManager& SaveDataManager::instance() { return gameSession().saveData; }
SaveHooks& SaveHooks::instance() { return gameSession().saveHooks; }
SceneManager& SceneManager::instance() { return gameSession().scenes; }
ScreenFade& ScreenFade::instance() { return gameSession().fade; }
TaskList& TaskList::instance() { return gameSession().tasks; }
TextLanguage stringsLanguage() { return gameSession().textLanguage; }
void stringsSetLanguage(TextLanguage language) { gameSession().textLanguage = language; }

// talk
TalkManager& talkManager() { return gameSession().talk; }
TalkLinks& talkLinks() { return gameSession().talkLinks; }

// ui2d
MessageWindow& gameMessageWindow() { return gameSession().messageWindow; }
PrimList& PrimList::instance() { return gameSession().prims; }
SpriteList& SpriteList::instance() { return gameSession().sprites; }
MessageFrame& MessageFrame::instance() { return gameSession().messageFrame; }
SystemMessage& SystemMessage::instance() { return gameSession().systemMessage; }
TextBoxes& TextBoxes::instance() { return gameSession().textBoxes; }
TextPrinter& TextPrinter::instance() { return gameSession().printer; }
UiSprite2D& UiSprite2D::instance() { return gameSession().uiSprites; }
WindowGradient& WindowGradient::instance() { return gameSession().windowGradient; }

// floor
FloorInfo& floorInfo() { return gameSession().floorInfo; }

// world
Dungeon* currentDungeon() { return gameSession().currentDungeon; }
// Keeps a bare pointer without owning the dungeon. Whoever destroys the dungeon has to replace the
// pointer, or currentDungeon() goes on handing out the old address; readers should expect null.
void setCurrentDungeon(Dungeon* dungeon) { gameSession().currentDungeon = dungeon; }
FreeCameraState& freeCameraState() { return gameSession().freeCamera; }
CameraCollisionGrid& cameraGrid() { return gameSession().cameraGrid; }
// A reference, because drawing a number has to write the advanced state back. itemRulesInit()
// gives the item context this same address, so item rules and other users share one sequence, and
// an extra draw in one place shifts the results in the other.
uint32_t& gameRandomState() { return gameSession().randomState; }
GameRuntime& gameRuntime() { return gameSession().runtime; }
GameSceneObjects& gameSceneObjects() { return gameSession().gameScene; }
GameViewState& gameViewState() { return gameSession().view; }
MapView& mapView() { return gameSession().mapView; }

// Named accessors of records the areas used inline.
CollisionState& collisionState() { return gameSession().collision; }
JointEffectsState& jointEffectsState() { return gameSession().jointEffects; }
EquipModelTable& equipModelTable() { return gameSession().equipModels; }
NpcExtrasState& npcExtrasState() { return gameSession().npcExtras; }
DevActionState& devActionState() { return gameSession().devActions; }
// Const, so the hook can be called or tested through this accessor but is replaced through
// setPlayerControlHook().
const PlayerControlHook& playerControlHook() { return gameSession().playerControlHook; }
ObjectsState& objectsState() { return gameSession().objects; }
ChrAccessCache& chrAccessCache() { return gameSession().chrAccess; }
AimLastAttack& aimLastAttack() { return gameSession().aimLastAttack; }
int32_t& holeLogCalls() { return gameSession().holeLogCalls; }
StoryConditionLog& storyConditionLog() { return gameSession().storyLog; }
ModelLightFollow& modelLightFollow() { return gameSession().lightFollow; }
CasterPassState& casterPassState() { return gameSession().casters; }
WeaponTrailState& weaponTrailState() { return gameSession().trails; }
// The record owns the movie player through a unique_ptr, so discarding the record while a movie is
// loaded destroys the player at that point. Call movieStop() first to keep that before the closing
// of the audio device.
SceneMovieState& sceneMovieState() { return gameSession().movie; }
FrontEndProgress& frontEndProgress() { return gameSession().frontEnd; }
// The table carries its own registered flag and sits in the same session as the scene manager, so
// a new session starts with both unregistered and sceneRegisterAll() fills the manager again.
SceneTable& sceneTable() { return gameSession().sceneTable; }
EnemyKindTracker& enemyKindTracker() { return gameSession().enemyKinds; }
PointTriggerState& pointTriggerState() { return gameSession().pointTriggers; }
std::vector<PointTrigger*>& stageTriggers() { return gameSession().stageTriggers; }
float& throwPreviewPhase() { return gameSession().throwPreviewPhase; }
PauseOverlay& pauseOverlay() { return gameSession().pauseOverlay; }
ItemEntityState& itemEntityState() { return gameSession().itemEntities; }
// Records the state and loads nothing; the tables themselves are reached through itemTables().
void setItemTablesLoaded(bool loaded) { gameSession().itemTablesLoaded = loaded; }
void setEventBoundSoundSystem(audio::SoundSystem* system) { gameSession().eventSound = system; }
// The slot for the label function, returned by reference so that it can be both filled and called
// through; displayLayoutSlot() follows the same pattern.
ButtonLabelFn& buttonLabelSlot() { return gameSession().buttonLabel; }
DisplayLayoutFn& displayLayoutSlot() { return gameSession().displayLayout; }
UiStatusHooks& uiStatusHooks() { return gameSession().uiStatus; }
SystemMessageContext& systemMessageContext() { return gameSession().messageContext; }

// The item rules' context, wired to the session's records on first use.
void itemRulesInit() {
    GameSession& session = gameSession();
    if (session.itemRulesReady) return;
    // Set before the wiring starts, so a nested call returns at once instead of wiring twice. The
    // flag belongs to the session, which means a fresh session is wired anew.
    session.itemRulesReady = true;
    ItemContext& ctx = session.items;
    // The context holds addresses of other records in the same session. They stay right while the
    // session stays where it is; moving or copying it would leave them pointing into the old one.
    ctx.tables = &session.itemTables;
    ctx.random = &gameRandomState();
    ctx.game = &session.itemGame;
    ctx.bag = &session.inventory;
    ctx.storage = &session.storage;
    GameAdapter& game = session.itemGame;
    // Closes the loop: the context reaches the game through ctx.game, and the adapter reaches the
    // rules through this pointer. Both ends must refer to the same session.
    game.itemContext = &ctx;
    game.messageWindow = &session.messageWindow;
    game.itemMenu = &session.itemMenu;
    // Replaces the whole environment by position, so the order of inventory, context and status
    // display has to match the fields of ItemRulesEnv.
    session.itemRulesEnv = ItemRulesEnv{&session.inventory, &ctx, &session.statusHud};
    // Comes last, when the context, the adapter and the environment are already filled in.
    session.statusHud.init();
}

}  // namespace zimbrel::game

namespace zimbrel::game::ui {

// These definitions have to stand in the ui namespace. In the enclosing one they would be
// different functions, and callers of the ui declarations would fail to link.
DatabaseStatics& databaseStatics() { return gameSession().database; }
MenuHost& menuHost() { return gameSession().menuHost; }
MenuStatics& menuStatics() { return gameSession().menuStatics; }
FileSelectOutcome& fileSelectOutcome() { return gameSession().fileSelect; }
MenuPointer& menuPointer() { return gameSession().menuPointer; }
PcPageStatics& pcPageStatics() { return gameSession().pcPages; }
PlayerNameBuffer& playerNameBuffer() { return gameSession().playerName; }

}  // namespace zimbrel::game::ui

namespace zimbrel::game::post {

// Kept in the post namespace for the same linking reason; gameSession() is still found through the
// enclosing namespace.
ScreenFxState& screenFx() { return gameSession().screenFx; }

}  // namespace zimbrel::game::post
