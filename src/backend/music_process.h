// The game's side of the music decoder program: the reader of the blocks it
// writes (music_reader.cpp), and the process itself (music_process.cpp):
// started, watched against its limits, ended and reaped. Nothing here ever
// waits on the decoder, and nothing it writes is trusted.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>

#include "decoder_limits.h"
#include "music_block.h"

// ---- the block reader (music_reader.cpp)

// Where the reader takes bytes from: > 0 bytes read, 0 the end, -1 none
// there now (the reader looks again next time), -2 an error.
using KuvoPipeSource = long (*)(void* context, void* into, size_t bytes);

enum class KuvoPipeRead {
    Sound,           // a whole sound block: the reader's head and values hold it
    PassEnd,         // the piece went back to its start
    PieceEnd,        // the piece ended
    UnplayableLink,  // the pass ended at a link no buffer takes: the reader's head gives its channels and rate
    Waiting,         // no whole block yet
    Broken,          // the pipe closed, failed, or carried what no decoder writes
};

struct KuvoBlockReader {
    kuvo::musicpipe::BlockHead head;
    size_t headBytes;   // of the head read so far
    size_t valueBytes;  // of the values read so far
    bool broken;        // every read from now on answers Broken
    bool malformed;     // it broke on what no decoder writes
    short values[kuvo::kOggBlockValues];
};

void KuvoBlockReaderReset(KuvoBlockReader* r);
// Takes what has come of the next block, and answers whether it is whole.
KuvoPipeRead KuvoReadBlock(KuvoBlockReader* r, KuvoPipeSource source, void* context);

// ---- the decoder process (music_process.cpp)

// What the game holds a decoder to; tests narrow it.
extern kuvo::DecoderLimits MusicDecoderLimits;
// The decoder program; empty: "zindle-music" beside the running program.
extern char MusicDecoderPath[4096];

struct KuvoDecoderProcess {
    int pidfd;  // the decoder itself: every signal and the reaping go through it
    pid_t pid;  // only to read its processor time, and only while pidfd says it lives
    int pipe;   // the read end, never blocking
    KuvoBlockReader reader;
    std::chrono::steady_clock::time_point lastCheck;     // of its processor time
    std::chrono::steady_clock::time_point waitingSince;  // the game found nothing since then
    std::chrono::steady_clock::time_point lastAsked;     // the game last found nothing
    bool waiting;
    double soundSeconds;  // sound it delivered, as credited (kDecoderCreditRate)
    bool ended;           // sent SIGKILL: what is in the pipe is still read
    bool gone;            // it has exited: the pipe holds all it will ever get from it
    bool closing;         // its pipe closed before the system showed it gone (closedAt: when)
    std::chrono::steady_clock::time_point closedAt;
    bool reaped;          // its status was taken (statusKnown: and kept in status)
    bool statusKnown;
    int status;
    char why[160];  // why the game ended it, when it did so for a limit
};

// Starts the decoder on the open file `fd` (which it reads from its start);
// false, with nothing left behind and one line on standard error saying
// why, when it cannot be started.
bool KuvoStartDecoder(KuvoDecoderProcess* p, int fd, int repeat);
// The next block, checked; the decoder is ended when it breaks a limit,
// and what it had written before is still read. Once it is gone, what is
// left in the pipe is read, and then the pipe answers Broken, whoever else
// may hold its other end.
KuvoPipeRead KuvoNextDecoderBlock(KuvoDecoderProcess* p);
// Ends the decoder when it has used more processor time than the sound it
// delivered allows (looked at every 50 ms at most).
void KuvoCheckDecoder(KuvoDecoderProcess* p);
// Writes why the decoder's piece broke off into `out`: the limit the game
// ended it for, how it exited or which signal killed it, or what it wrote.
void KuvoDescribeDecoderEnd(KuvoDecoderProcess* p, char* out, size_t size);
// Ends the decoder (SIGKILL) and closes the pipe; reaped now or later.
void KuvoEndDecoder(KuvoDecoderProcess* p);
// Reaps ended decoders that had not gone yet; never waits.
void KuvoReapDecoders();
