// The presentation settings applied to the game window: vertical sync, frame
// cap, and windowed or borderless mode (an undecorated window that exactly
// covers its monitor, not an exclusive full screen).
#pragma once

namespace zimbrel {

// Applies the fps mode (vertical sync and target frame rate), then the window
// mode. Nothing while the window is not ready or hidden.
void applyFrameRate();
// Brings the window to the window setting.
void applyWindowMode();
// Re-fits a borderless window that no longer covers its monitor exactly.
void restoreBorderlessCover();
// Moves and sizes the window to cover that monitor.
void fitToMonitor(int monitor);
// The window mode last applied: true for borderless.
bool borderlessApplied();
// Flips windowed / borderless, applies it and saves the settings.
void toggleWindowMode();
// Main loop step 4: Alt+Enter (either Alt, either Enter) while focused and not
// in a shot run toggles the window mode; the Enter press does not reach the
// game. True when it toggled.
bool altEnterFrameUpdate(bool focused, bool shotRun);

}  // namespace zimbrel
