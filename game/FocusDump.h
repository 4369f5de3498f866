#pragma once
// The dump's "focus" section: which screen the keys move on, the control they frame and
// whether the frame shows. Registered by the play and menu screens alike.
namespace game {
void registerFocusDump();
}
