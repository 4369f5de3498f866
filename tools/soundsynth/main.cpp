// soundsynth NAME OUT.wav — writes one of the game's sounds; soundsynth --list names them.
#include <cstdio>
#include <string>

#include "tools/soundsynth/Sounds.h"

int main(int argc, char** argv) {
    // Tested before the argument count, since the list form has one argument and would otherwise
    // end in the usage message.
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const std::string& n : synth::soundNames())
            std::printf("%s\n", n.c_str());
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundsynth NAME OUT.wav | soundsynth --list\n");
        return 2;
    }
    // The sound is made before the output is opened, so an unknown name leaves no file behind. It
    // exits with 2, like wrong usage; a failed write gives 1.
    std::optional<synth::Sound> sound = synth::makeSound(argv[1]);
    if (!sound) {
        std::fprintf(stderr, "soundsynth: unknown sound '%s' (see --list)\n", argv[1]);
        return 2;
    }
    if (!synth::writeWav(argv[2], sound->track, sound->mono)) {
        std::fprintf(stderr, "soundsynth: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
