// Points the backend at this build's music decoder program: test and bench
// programs do not sit beside it as the game does. Set during static
// initialisation, before any test or bench plays a piece.

#include "music_process.h"

#include <cstdio>

namespace {
const bool kMusicDecoderNamed = [] {
    std::snprintf(MusicDecoderPath, sizeof MusicDecoderPath, "%s", ZINDLE_MUSIC_DECODER);
    return true;
}();
}  // namespace
