// The decoding the music decoder program does, as a library so that the
// fuzz target and the benches can run it in their own process: an Ogg
// Vorbis piece read through libvorbisfile, block by block, each block of one
// link's channels and rate, the values exactly as ov_read gives them, and
// looped at its end. It knows nothing of pipes or processes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "music_block.h"

struct KuvoMusicDecoder;

// One decoded block: `values` interleaved values of `channels` channels at `rate`.
struct KuvoDecodedBlock {
    int channels;
    long rate;
    int values;
    const short* data;  // the decoder's own, valid until its next call
};

enum class KuvoDecodeStep {
    Sound,   // a block was decoded
    End,     // the piece came to its end (or to a link no buffer takes)
    Failed,  // the file went past a limit, or the decoder can go no further
};

// Opens the decoder on an open file, at the piece's first sample; null when
// libvorbisfile refuses it, the file goes past a limit of the first refusal,
// or its first link gives no layout a buffer takes. The file stays the
// caller's to close, after the decoder.
KuvoMusicDecoder* KuvoDecoderOpen(FILE* f);
KuvoDecodeStep KuvoDecoderNext(KuvoMusicDecoder* d, KuvoDecodedBlock* block);
// Back to the first sample; false when the decoder cannot go there.
bool KuvoDecoderRewind(KuvoMusicDecoder* d);
void KuvoDecoderClose(KuvoMusicDecoder* d);

// Where a piece's blocks go: false stops the piece.
using KuvoBlockSink = bool (*)(void* context, const kuvo::musicpipe::BlockHead& head, const short* values);

enum class KuvoPieceResult {
    Ended,     // came to its end without repeat, or played `passes` passes
    Refused,   // nothing could be decoded: refused at its open, or no sound in a pass
    Failed,    // the decoder failed after it had given sound
    SinkShut,  // the sink took no more
};

// Plays the piece on `f` through `sink`: its sound blocks, a pass-end mark
// at each return to its start when `repeat`, and a piece-end mark when it
// ends without repeat. With repeat it plays at most `passes` passes (the
// decoder program asks for no end, with 0; tests and the fuzz target do).
KuvoPieceResult KuvoDecodePiece(FILE* f, bool repeat, long passes, KuvoBlockSink sink, void* context);
