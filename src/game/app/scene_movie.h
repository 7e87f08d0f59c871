// The scenes' side of the full-motion movies: which file a movie index names,
// where it lies under the disc folder, the one active movie player, its
// per-tick update with skipping, and the movie volume of a music step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zimbrel::audio {
class MoviePlayer;
}

namespace zimbrel::game {

inline constexpr int kMovieCount = 29;

// Who may cut a movie short.
enum class MovieSkip : int32_t {
    None = 0,
    Start = 1,
    StartOrCross = 2,
};

// The active movie of the session. The player is destroyed by movieStop, which
// every exit path calls before the audio device and the window close.
struct SceneMovieState {
    SceneMovieState();
    ~SceneMovieState();
    SceneMovieState(SceneMovieState&&) noexcept;
    SceneMovieState& operator=(SceneMovieState&&) noexcept;

    std::unique_ptr<audio::MoviePlayer> player;
    MovieSkip skip = MovieSkip::None;
    // Another disc folder in place of the installed one (tests).
    std::optional<std::filesystem::path> discFolder;
};

// The file name of a movie index; empty outside 0..28.
std::string movieFileName(int32_t index);
// Where the movie of an index is opened from: the dubbed copy when the English
// dubbed voices are active and that copy exists, else the MOVIE_EN one.
std::filesystem::path moviePath(int32_t index);
// Starts the movie of an index; false (logged) when it cannot be opened.
bool movieStart(int32_t index, MovieSkip skip, int32_t volumePercent);
// One tick of the active movie; true while it is still playing.
bool movieUpdate();
// The movie player that plays now, or null.
audio::MoviePlayer* movieActivePlayer();
// Stops and destroys the current movie player (nothing when none).
void movieStop();
// The movie volume for a music volume step of the options record.
int32_t movieVolumePercent(int32_t step);
// The same for the options record's current music step.
int32_t movieVolumeFromOptions();

SceneMovieState& sceneMovieState();

}  // namespace zimbrel::game
