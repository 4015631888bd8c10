// The decoding the music decoder program does, as a library so that the
// fuzz target and the benches can run it in their own process: an Ogg
// Vorbis piece read by libvorbisfile as a stream, block by block, each block
// of one link's channels and rate, the values exactly as ov_read gives
// them, and looped by opening the file again from its first byte. It knows
// nothing of pipes or processes.
#pragma once

#include "music_block.h"

// Where a piece's blocks go: false stops the piece.
using KuvoBlockSink = bool (*)(void* context, const kuvo::musicpipe::BlockHead& head, const short* values);

enum class KuvoPieceResult {
    Ended,     // came to its end without repeat, or played `passes` passes
    Refused,   // nothing could be decoded: refused at its open, or no sound in a pass
    Failed,    // the file could not be opened again after it had given sound
    SinkShut,  // the sink took no more
};

// Plays the piece read from `fd` (a file, read from its first byte) through
// `sink`: its sound blocks, a pass-end mark at each return to its start
// when `repeat`, and a piece-end mark when it ends without repeat; before
// either, the mark of a link no buffer takes when one ended the pass. With
// repeat it plays at most `passes` passes (the decoder program asks for no
// end, with 0; tests and the fuzz target do). The descriptor stays the
// caller's.
KuvoPieceResult KuvoDecodePiece(int fd, bool repeat, long passes, KuvoBlockSink sink, void* context);
