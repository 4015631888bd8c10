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
};

struct BlockHead {
    uint32_t magic;
    uint16_t kind;
    uint16_t channels;  // 1 or 2 for sound, else 0
    uint32_t rate;      // samples a second, 1 to INT_MAX for sound, else 0
    uint32_t values;    // values that follow: a whole number of frames, at most a block
};
static_assert(sizeof(BlockHead) == 16, "the head is written and read as 16 bytes");

// True when a head is one the decoder program can write; the reader ends the
// piece at any other.
inline bool ValidHead(const BlockHead& h) {
    if (h.magic != kMagic) return false;
    if (h.kind == kPassEnd || h.kind == kPieceEnd) return h.channels == 0 && h.rate == 0 && h.values == 0;
    return h.kind == kSound && h.channels >= 1 && h.channels <= kOggMaxChannels && h.rate >= 1 &&
           h.rate <= uint32_t(INT_MAX) && h.values >= 1 && h.values <= uint32_t(kOggBlockValues) &&
           h.values % h.channels == 0;
}

}  // namespace musicpipe

// What the system allows the decoder program. Decoding valid music costs
// about 0.1 % of a core (a chain of links of a fortieth of a second each,
// the costliest valid shape measured, about 2 %): these sit far above that,
// busy machine or not, and far below what would stall or bloat anything.
// The processor time is reckoned against the sound delivered, not the
// clock, so a piece played faster than real time (a test, a bench) earns
// its time as it goes.
#if defined(__SANITIZE_ADDRESS__)
#define ZINDLE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZINDLE_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ZINDLE_ADDRESS_SANITIZER)
constexpr double kDecoderSlowdown = 4.0;  // the sanitizer build's decoder: a 16 MB cover takes 3.5 s, not 0.1 s
#else
constexpr double kDecoderSlowdown = 1.0;
#endif
constexpr double kDecoderStartCpuSeconds = 3.0 * kDecoderSlowdown;  // processor time before any sound is owed
                                                                    // (a 2,048-link chain opens in 0.3 s)
constexpr double kDecoderCpuShare = 0.25 * kDecoderSlowdown;  // then this much per second of sound delivered
constexpr double kDecoderCreditRate = 44100.0;   // sound at a lower rate counts as if at this one, so that a
                                                 // low rate earns no more time per value decoded
constexpr double kDecoderStallSeconds = 20.0;    // a decoder that delivers nothing for this long, while the game
                                                 // waits on it, is ended
constexpr long long kDecoderAddressSpace = 256LL << 20;  // bytes of address space
constexpr int kDecoderOpenFiles = 8;                     // descriptors: the file, the pipe, the standard three

// The seconds of sound `frames` at `rate` are credited as.
inline double DecoderCredit(uint32_t frames, uint32_t rate) {
    return double(frames) / (double(rate) > kDecoderCreditRate ? double(rate) : kDecoderCreditRate);
}

}  // namespace kuvo
