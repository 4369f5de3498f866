#pragma once

namespace game {

// Stored as "SoundStatus". State 3 is the second season's music, reached once the mountain
// has been climbed.
enum SOUND_STATE : int {
    SOUND_AND_MUSIC = 0,
    ONLY_SOUND = 1,
    NO_MUSIC_NO_SOUND = 2,
    SOUND_AND_MUSIC_2 = 3,
};

} // namespace game
