// Fuzz target: an Ogg Vorbis piece decoded as the music decoder program
// decodes it, in this process: its open, its blocks, and a return to its
// start, through the decoder's first refusal into libvorbisfile. Its seeds
// include the damaged files that crashed or froze the game's decoders, but
// for the two whose faults lie inside libvorbis and libogg themselves, past
// anything a first refusal sees (the game survives them only because the
// decoder is a process of its own; the unit tests play them through it).
// Every block must be one the game's reader takes. Where libvorbis is
// compiled from source, every setup header it is asked to unpack must be
// within the first refusal's limits.

#include <cstdio>

#include "fuzz_check.h"
#include "fuzz_support.h"
#include "music_decode.h"

#if defined(FUZZ_DECODER_WRAPS)
#include <vorbis/codec.h>

#include <cstring>

#include "music_source.h"

extern "C" int __real_vorbis_synthesis_headerin(vorbis_info* vi, vorbis_comment* vc, ogg_packet* op);
extern "C" int __wrap_vorbis_synthesis_headerin(vorbis_info* vi, vorbis_comment* vc, ogg_packet* op) {
    // A setup header libvorbis will unpack: one that follows the other two.
    const bool setup = op && op->bytes >= 7 && op->packet[0] == 5 && std::memcmp(op->packet + 1, "vorbis", 6) == 0;
    if (setup && vi->rate != 0 && vc->vendor != nullptr) {
        KuvoVorbisFigures f;
        KuvoReadVorbisSetup(op->packet, op->bytes, vi->channels, &f);
        FUZZ_CHECK(KuvoVorbisPastLimits(f) == nullptr);
    }
    return __real_vorbis_synthesis_headerin(vi, vc, op);
}
#endif

namespace {

constexpr int kFuzzBlocks = 24;  // blocks per input: past the end of small pieces, and round again

struct Seen {
    int blocks = 0;
};

bool Take(void* context, const kuvo::musicpipe::BlockHead& head, const short* values) {
    FUZZ_CHECK(kuvo::musicpipe::ValidHead(head));
    FUZZ_CHECK(head.kind != kuvo::musicpipe::kSound || values != nullptr);
    Seen* seen = static_cast<Seen*>(context);
    return ++seen->blocks < kFuzzBlocks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("fuzz.ogg", data, size);
    FILE* f = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    Seen seen;
    KuvoDecodePiece(f, true, 2, Take, &seen);
    std::fclose(f);
    return 0;
}
