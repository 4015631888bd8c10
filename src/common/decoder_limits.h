// What the system allows the music decoder program, in one place for both
// sides: the decoder sets its own limits from these before it reads the
// file, and the game holds it to the same processor-time allowance from
// outside. Nothing here models what the decoding libraries cost; these
// bound whatever they do.
#pragma once

#include <cstdint>

namespace kuvo {

// Decoding valid music costs about 0.1 % of a core (a chain of links of a
// fortieth of a second each, the costliest valid shape measured, about 2 %):
// these sit far above that, busy machine or not, and far below what would
// stall or bloat anything. The processor time is reckoned against the sound
// delivered, not the clock, so a piece played faster than real time (a
// test, a bench) earns its time as it goes.
#if defined(__SANITIZE_ADDRESS__)
#define ZINDLE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZINDLE_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(ZINDLE_ADDRESS_SANITIZER)
constexpr double kDecoderSlowdown = 4.0;  // the sanitizer build's decoder runs some four times slower
#else
constexpr double kDecoderSlowdown = 1.0;
#endif

struct DecoderLimits {
    double startCpuSeconds;  // processor time before any sound is owed
    double cpuShare;         // then this much per second of sound delivered
    double stallSeconds;     // delivering nothing this long while the game waits ends it
};

constexpr DecoderLimits kDecoderLimits = {
    3.0 * kDecoderSlowdown,   // far above any valid start: the game's piece gives its first block in 0.02 s
    0.25 * kDecoderSlowdown,  // 250x what a second of valid sound costs
    20.0,
};
constexpr double kDecoderCreditRate = 44100.0;           // sound at a lower rate counts as if at this one, so
                                                         // that a low rate earns no more time per value decoded
constexpr long long kDecoderAddressSpace = 256LL << 20;  // bytes of address space
constexpr int kDecoderOpenFiles = 3;                     // descriptors: the file, the pipe, and standard error
                                                         // (/dev/null but in the sanitizer build)

// The seconds of sound `frames` at `rate` are credited as.
inline double DecoderCredit(uint32_t frames, uint32_t rate) {
    return double(frames) / (double(rate) > kDecoderCreditRate ? double(rate) : kDecoderCreditRate);
}

// The processor time a decoder may have used once it has delivered
// `soundSeconds` (as credited): the game ends it past this, and the decoder
// holds itself to it through the kernel too.
inline double DecoderCpuAllowance(const DecoderLimits& limits, double soundSeconds) {
    return limits.startCpuSeconds + limits.cpuShare * soundSeconds;
}

// The decoder's soft RLIMIT_CPU in whole seconds once it has delivered
// `soundSeconds`: a second past the allowance, so that the game's own
// check comes first and the kernel's ends a decoder the game is not
// looking at.
inline long long DecoderKernelCpuSeconds(double soundSeconds) {
    const double allowed = DecoderCpuAllowance(kDecoderLimits, soundSeconds);
    const long long whole = static_cast<long long>(allowed);
    return (double(whole) < allowed ? whole + 1 : whole) + 1;
}

}  // namespace kuvo
