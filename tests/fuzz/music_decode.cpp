// Fuzz target: the music decoder's own loop and block making, on a stand-in
// for libvorbisfile that the input drives. The input is a script read
// through the decoder's own reads, so every return to the start reads it
// again from its first byte: whether the open succeeds and its first
// layout, then steps that each give frames of sound (as much of them as the
// caller has room for, the rest on the next call), a hole or a link of
// another codec (which the library reads on past), an error, the end, or a
// new link of another layout (mono, stereo, three channels, rates from 0 to
// past INT_MAX). Each input is played with repeat and once. Every block must
// be one the game's reader takes, hold exactly the values the stand-in gave
// in order, none lost, doubled or of another link's layout, none after an
// end, an error or a link no buffer takes; the decoder must never read on
// after an answer it cannot step over; a pass that ended at a link no
// buffer takes must say so, naming it; and every pass must give the same.
// The real libraries meet damaged files inside the sandboxed decoder
// process, which the unit tests play them through.

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "music_decode.h"

namespace {

// ---- the stand-in for libvorbisfile: one open file at a time

struct Chunk {
    long first;  // the pass's count of values before it
    long values;
    int channels;
    long rate;
};

struct StandIn {
    ov_callbacks calls;
    void* source;
    vorbis_info info;
    long pendingFrames;  // of the step being read out
    long given;          // values given in this pass
    long endedAt;        // values given when the pass ended (an end, an error, a layout no buffer takes), or -1
    long answer;         // the end or error answered, given again if asked again; 1 when none
    int readsAfterEnd;   // calls after that answer
    bool unplayable;     // the pass ended at a layout no buffer takes that a mark can name
    std::vector<Chunk> chunks;
} S;

constexpr long kRates[] = {0, 1, 8000, 22050, 44100, 192000, INT_MAX, long(INT_MAX) + 1};
// Every answer other than sound that the library cannot read on past, the
// first kept for the seeds that chose it.
constexpr long kErrors[] = {OV_EBADLINK, OV_EREAD,     OV_EBADHEADER, OV_EVERSION, OV_EFAULT, OV_EIMPL,
                            OV_EINVAL,   OV_ENOTAUDIO, OV_EBADPACKET, OV_ENOSEEK,  OV_FALSE,  OV_EOF};

bool Next(unsigned char* b, size_t n) {
    return S.calls.read_func(b, 1, n, S.source) == n;
}

void SetLayout(unsigned char c, unsigned char r) {
    S.info.channels = 1 + c % 3;
    S.info.rate = kRates[r % (sizeof kRates / sizeof kRates[0])];
}

bool Playable() {
    return S.info.channels >= 1 && S.info.channels <= kuvo::kOggMaxChannels && S.info.rate >= 1 &&
           S.info.rate <= INT_MAX;
}

}  // namespace

extern "C" int ov_open_callbacks(void* source, OggVorbis_File*, const char*, long, ov_callbacks calls) {
    S.calls = calls;
    S.source = source;
    S.pendingFrames = 0;
    S.given = 0;
    S.endedAt = -1;
    S.answer = 1;
    S.readsAfterEnd = 0;
    S.unplayable = false;
    S.chunks.clear();
    unsigned char b[3];
    if (!Next(b, 3) || (b[0] & 0x80)) return OV_ENOTVORBIS;
    SetLayout(b[1], b[2]);
    return 0;
}

extern "C" long ov_read(OggVorbis_File*, char* buffer, int length, int bigEndian, int word, int sgned, int* link) {
    FUZZ_CHECK(word == 2 && sgned == 1 && bigEndian == (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0));
    FUZZ_CHECK(length > 0);
    *link = 0;
    // Nothing is read on past an answer the library cannot step over (asked
    // on, the real one may set up a link again over freed memory), nor past
    // a link no buffer takes; an OV_EINVAL may be asked again once, with
    // a fresh block's room.
    FUZZ_CHECK(!S.unplayable && (S.endedAt < 0 || S.answer != 1));
    if (S.answer != 1) {
        FUZZ_CHECK(S.answer == OV_EINVAL && ++S.readsAfterEnd == 1);
        return S.answer;
    }
    auto end = [](long answer) {
        S.endedAt = S.given;
        S.answer = answer;
        return answer;
    };
    while (S.pendingFrames == 0) {
        unsigned char op[2];
        if (!Next(op, 2)) return end(0);
        switch (op[0] % 8) {
            case 4: return op[1] % 2 ? OV_ENOTVORBIS : OV_HOLE;
            case 5: {
                unsigned char r;
                if (!Next(&r, 1)) return end(0);
                SetLayout(op[1], r);
                break;
            }
            case 6: return end(kErrors[op[1] % (sizeof kErrors / sizeof kErrors[0])]);
            case 7: return end(0);
            default: S.pendingFrames = long(op[1] + 1) * (1 + op[0] / 8); break;
        }
    }
    const long frames = std::min(S.pendingFrames, long(length) / (2 * S.info.channels));
    if (frames == 0) return OV_EINVAL;
    const long values = frames * S.info.channels;
    short* out = reinterpret_cast<short*>(buffer);
    for (long i = 0; i < values; ++i) out[i] = short((S.given + i) & 0x7FFF);
    if (!Playable()) {
        // The pass ends where this link begins; a mark names it when its
        // layout is one a Vorbis link can have.
        S.endedAt = S.given;
        S.unplayable = S.info.rate >= 1;
    }
    S.chunks.push_back({S.given, values, S.info.channels, S.info.rate});
    S.given += values;
    S.pendingFrames -= frames;
    return values * 2;
}

extern "C" vorbis_info* ov_info(OggVorbis_File*, int) { return &S.info; }

extern "C" int ov_clear(OggVorbis_File*) { return 0; }

namespace {

constexpr int kFuzzBlocks = 24;  // blocks per input: past the end of small scripts, and round again

struct Seen {
    bool repeat;
    long onePass = -1;    // the values a whole pass gives, when known (from the other play)
    int blocks = 0;
    long passValues = 0;  // values of this pass so far
    long firstPass = -1;  // values of the first whole pass
    size_t chunk = 0;     // the step the next value came from, or one before it
    bool marked = false;  // this pass named a link no buffer takes
    bool pieceEnded = false;
};

bool Take(void* context, const kuvo::musicpipe::BlockHead& head, const short* values) {
    using namespace kuvo::musicpipe;
    Seen* seen = static_cast<Seen*>(context);
    FUZZ_CHECK(ValidHead(head));
    FUZZ_CHECK(!seen->pieceEnded);
    if (head.kind == kSound) {
        FUZZ_CHECK(values != nullptr && !seen->marked);
        for (uint32_t i = 0; i < head.values; ++i) {
            const long n = seen->passValues + long(i);
            FUZZ_CHECK(values[i] == short(n & 0x7FFF));
            // Nothing after the end of the pass, damage, or a link no buffer
            // takes.
            FUZZ_CHECK(S.endedAt < 0 || n < S.endedAt);
            // The value came from a step of the block's own layout.
            while (seen->chunk < S.chunks.size() && n >= S.chunks[seen->chunk].first + S.chunks[seen->chunk].values)
                ++seen->chunk;
            FUZZ_CHECK(seen->chunk < S.chunks.size());
            const Chunk& from = S.chunks[seen->chunk];
            FUZZ_CHECK(from.channels == head.channels && from.rate == long(head.rate));
        }
        seen->passValues += head.values;
    } else if (head.kind == kUnplayableLink) {
        // Once, after the pass's sound, naming the link that ended it.
        FUZZ_CHECK(seen->passValues > 0 && !seen->marked && S.unplayable);
        FUZZ_CHECK(head.channels == S.info.channels && long(head.rate) == S.info.rate);
        seen->marked = true;
    } else {
        FUZZ_CHECK(head.kind == (seen->repeat ? kPassEnd : kPieceEnd));
        FUZZ_CHECK(seen->passValues > 0);
        // Every value before the pass's end was delivered, and the end was
        // named when a link no buffer takes made it.
        FUZZ_CHECK(seen->passValues == S.endedAt);
        FUZZ_CHECK(seen->marked == S.unplayable);
        if (seen->firstPass < 0) seen->firstPass = seen->passValues;
        FUZZ_CHECK(seen->passValues == seen->firstPass);
        FUZZ_CHECK(seen->onePass < 0 || seen->passValues == seen->onePass);
        seen->pieceEnded = head.kind == kPieceEnd;
        seen->passValues = 0;
        seen->chunk = 0;
        seen->marked = false;
    }
    return ++seen->blocks < kFuzzBlocks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("music-script", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, data, size) == ssize_t(size));
    Seen looped;
    looped.repeat = true;
    const KuvoPieceResult loopedResult = KuvoDecodePiece(fd, true, 3, Take, &looped);
    // Played once, the piece gives one pass, the same, and its end.
    Seen once;
    once.repeat = false;
    once.onePass = looped.firstPass;
    const KuvoPieceResult onceResult = KuvoDecodePiece(fd, false, 0, Take, &once);
    if (onceResult == KuvoPieceResult::Ended) FUZZ_CHECK(once.pieceEnded);
    FUZZ_CHECK((onceResult == KuvoPieceResult::Refused) == (loopedResult == KuvoPieceResult::Refused));
    FUZZ_CHECK(onceResult != KuvoPieceResult::Failed && loopedResult != KuvoPieceResult::Failed);
    close(fd);
    return 0;
}
