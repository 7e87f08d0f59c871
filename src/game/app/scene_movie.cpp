/*
 * Plays one movie at a time for the scenes, through a single player held in the session's movie
 * state. A caller starts a movie by index, calls the update each tick until it returns false, then
 * stops it to free the player. The index is turned into a file under the disc folder, with a
 * dubbed copy preferred when the dub is active.
 */
#include "game/app/scene_movie.h"

#include <array>
#include <system_error>

#include "audio/movie_player.h"
#include "audio/sound_folders.h"
#include "base_folders.h"
#include "game/shell/frame_state.h"
#include "game/shell/game_config.h"
#include "game/ui2d/menu_pointer.h"
#include "pad_state.h"
#include "path_text.h"
#include "platform/log.h"

namespace zimbrel::game {

namespace {

// clang-format off
constexpr std::array<const char*, kMovieCount> kMovieFiles = {
    "OPENING.PSS", "PLAYABLE.PSS", "E01.PSS", "E51.PSS", "E52.PSS", "E53.PSS", "E03.PSS", "E04.PSS",
    "E05.PSS", "E06.PSS", "E62.PSS", "E71.PSS", "E72.PSS", "E08.PSS", "E82.PSS", "E09.PSS",
    "E10.PSS", "E83.PSS", "E11.PSS", "E12.PSS", "E13.PSS", "E14.PSS", "E15.PSS", "OPENING.PSS",
    "PLAYABLE.PSS", "EV18.PSS", "EV15B.PSS", "EV19A.PSS", "EV19B.PSS",
};
// clang-format on

SceneMovieState& state() { return sceneMovieState(); }

// A folder set in the movie state takes the place of the default disc folder.
std::filesystem::path discFolder() { return state().discFolder ? *state().discFolder : discDir(); }

bool skipPressed(MovieSkip skip) {
    uint32_t buttons = skip == MovieSkip::StartOrCross ? (kPadStart | kPadCross) : kPadStart;
    return (padState().pressed & buttons) != 0;
}

}  // namespace

// These are defaulted here because destroying the owned player needs its complete type, which this
// file includes.
SceneMovieState::SceneMovieState() = default;
SceneMovieState::~SceneMovieState() = default;
SceneMovieState::SceneMovieState(SceneMovieState&&) noexcept = default;
SceneMovieState& SceneMovieState::operator=(SceneMovieState&&) noexcept = default;

// An index outside the table gives an empty name. Different indexes may share a file: 0 and 23
// both give OPENING.PSS.
std::string movieFileName(int32_t index) {
    if (index < 0 || index >= kMovieCount) return {};
    return kMovieFiles[static_cast<size_t>(index)];
}

std::filesystem::path moviePath(int32_t index) {
    std::string name = movieFileName(index);
    std::filesystem::path path = discFolder() / "MOVIE_EN" / name;
    if (audio::soundDubActive()) {
        std::filesystem::path dubbed = discFolder() / "MOVIE_EN_DUB" / name;
        std::error_code error;
        // The error_code form does not throw, so a failed lookup simply keeps the undubbed path.
        if (std::filesystem::exists(dubbed, error) && !error) path = dubbed;
    }
    return path;
}

bool movieStart(int32_t index, MovieSkip skip, int32_t volumePercent) {
    // A click made before the movie must not skip it.
    ui::menuPointerClearClick();
    movieStop();
    SceneMovieState& movie = state();
    movie.skip = skip;
    std::filesystem::path path = moviePath(index);
    movie.player = std::make_unique<audio::MoviePlayer>();
    std::string error;
    if (!movie.player->open(path, error)) {
        logLine("movie: cannot open " + utf8Text(path) + ": " + error);
        // Without this, the update and movieActivePlayer would still see a player that never
        // opened.
        movie.player.reset();
        return false;
    }
    movie.player->setVolume(volumePercent);
    return true;
}

// Returns false both with no player and at the end of the movie. It does not free the player; that
// is left to movieStop.
bool movieUpdate() {
    SceneMovieState& movie = state();
    if (!movie.player) return false;
    // The common tick stands still while a movie plays: the pad is refreshed here.
    FrameState::instance().updatePad();
    if (movie.skip != MovieSkip::None) {
        if (skipPressed(movie.skip)) {
            movie.player->stop();
        } else if (ui::menuPointerTakeClick()) {
            movie.player->stop();
        }
    }
    movie.player->update();
    return !movie.player->finished();
}

audio::MoviePlayer* movieActivePlayer() { return state().player.get(); }

void movieStop() { state().player.reset(); }

int32_t movieVolumePercent(int32_t step) {
    if (step < 0) return 0;
    int32_t percent = step * 10;
    // Steps are tens of percent with a cap: step 7 gives 70, step 10 gives 100, and step 12 gives
    // 120, cut to 100.
    return percent < 99 ? percent : 100;
}

int32_t movieVolumeFromOptions() { return movieVolumePercent(GameConfig::instance().bgmStep); }

}  // namespace zimbrel::game
