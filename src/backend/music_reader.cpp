// The reader of the music decoder's blocks: a head, checked before anything
// is taken on trust, then exactly the values it announces, gathered over as
// many reads as they take to come. It never reads past the block, never
// writes past its own buffer, and a pipe that breaks the format once is
// broken for good.

#include <cstring>

#include "music_process.h"

void KuvoBlockReaderReset(KuvoBlockReader* r) {
    r->headBytes = 0;
    r->valueBytes = 0;
    r->broken = false;
    r->malformed = false;
}

namespace {

// Reads into `into` until `want` bytes are there; true when they are.
bool Gather(unsigned char* into, size_t want, size_t* have, KuvoPipeSource source, void* context, bool* broken) {
    while (*have < want) {
        const long n = source(context, into + *have, want - *have);
        if (n == -1) return false;
        if (n <= 0 || size_t(n) > want - *have) {
            *broken = true;
            return false;
        }
        *have += size_t(n);
    }
    return true;
}

}  // namespace

KuvoPipeRead KuvoReadBlock(KuvoBlockReader* r, KuvoPipeSource source, void* context) {
    using namespace kuvo::musicpipe;
    if (r->broken) return KuvoPipeRead::Broken;
    // A whole block was handed out last time: this call begins the next.
    if (r->headBytes == sizeof r->head && r->valueBytes == sizeof(short) * r->head.values) {
        r->headBytes = 0;
        r->valueBytes = 0;
    }
    if (r->headBytes < sizeof r->head) {
        if (!Gather(reinterpret_cast<unsigned char*>(&r->head), sizeof r->head, &r->headBytes, source, context,
                    &r->broken))
            return r->broken ? KuvoPipeRead::Broken : KuvoPipeRead::Waiting;
        if (!ValidHead(r->head)) {
            r->broken = r->malformed = true;
            return KuvoPipeRead::Broken;
        }
    }
    if (!Gather(reinterpret_cast<unsigned char*>(r->values), sizeof(short) * r->head.values, &r->valueBytes, source,
                context, &r->broken))
        return r->broken ? KuvoPipeRead::Broken : KuvoPipeRead::Waiting;
    switch (r->head.kind) {
        case kPassEnd: return KuvoPipeRead::PassEnd;
        case kPieceEnd: return KuvoPipeRead::PieceEnd;
        case kUnplayableLink: return KuvoPipeRead::UnplayableLink;
        default: return KuvoPipeRead::Sound;
    }
}
