// The blocks the music decoder program writes to the game through a pipe:
// a fixed head, then the head's count of interleaved 16-bit values in the
// host's order. Both sides build from this one header, so they cannot
// disagree on it; the game still checks every head it reads, since the
// program on the other end runs the decoding libraries on untrusted files.
#pragma once

#include <climits>
#include <cstdint>

namespace kuvo {

constexpr int kOggBlockValues = 16384;  // interleaved 16-bit values in one block at most
constexpr int kOggMaxChannels = 2;      // channels a music buffer takes (mono or stereo)

namespace musicpipe {

constexpr uint32_t kMagic = 0x4B5A4D42u;  // "BMZK" in the host's order: the start of every head

enum Kind : uint16_t {
    kSound = 1,     // values follow, of the channels and rate the head gives
    kPassEnd = 2,   // the piece came to its end and goes on from its start (no values)
    kPieceEnd = 3,  // the piece came to its end and stops there (no values); the program exits
    // The pass ended at a link no buffer takes, of the channels and rate the
    // head gives (no values); the pass's end mark follows.
    kUnplayableLink = 4,
};

struct BlockHead {
    uint32_t magic;
    uint16_t kind;
    uint16_t channels;  // 1 or 2 for sound, the link's for an unplayable link, else 0
    uint32_t rate;      // samples a second, 1 to INT_MAX for sound, the link's for an unplayable link, else 0
    uint32_t values;    // values that follow: a whole number of frames, at most a block
};
static_assert(sizeof(BlockHead) == 16, "the head is written and read as 16 bytes");

// True when a head is one the decoder program can write; the reader ends the
// piece at any other.
inline bool ValidHead(const BlockHead& h) {
    if (h.magic != kMagic) return false;
    if (h.kind == kPassEnd || h.kind == kPieceEnd) return h.channels == 0 && h.rate == 0 && h.values == 0;
    // A Vorbis link has 1 to 255 channels and a rate of 1 or more.
    if (h.kind == kUnplayableLink)
        return h.values == 0 && h.channels >= 1 && h.channels <= 255 && h.rate >= 1 &&
               (h.channels > kOggMaxChannels || h.rate > uint32_t(INT_MAX));
    return h.kind == kSound && h.channels >= 1 && h.channels <= kOggMaxChannels && h.rate >= 1 &&
           h.rate <= uint32_t(INT_MAX) && h.values >= 1 && h.values <= uint32_t(kOggBlockValues) &&
           h.values % h.channels == 0;
}

// How the decoder program exits, so that the game can say why a piece ended.
enum Exit : int {
    kExitEnded = 0,       // the piece came to its end
    kExitRefused = 1,     // nothing could be decoded: the file was refused, or a pass gave no sound
    kExitFailed = 2,      // the decoder could go no further after it had given sound
    kExitShut = 3,        // the game closed the pipe
    kExitUsage = 64,      // started with the wrong arguments
    kExitOrphaned = 65,   // the game had gone before the decoder began
    kExitUnbounded = 67,  // a limit could not be set
    kExitNoSandbox = 68,  // the sandbox could not be entered
};

}  // namespace musicpipe

}  // namespace kuvo
