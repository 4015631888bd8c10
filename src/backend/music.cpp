// Music streaming: one WAV or Ogg Vorbis piece at a time, fed through the
// four rotating buffers queued on source 31, at most one block per frame. A
// WAV piece is read here; an Ogg piece is decoded by the decoder program in
// a process of its own (music_process.cpp), and its blocks are taken as
// they come. A damaged file is refused or ended with a log line; nothing
// here may read a closed or null stream handle, or wait.

#include <AL/al.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "music_process.h"
#include "sys_internal.h"

int MusicBufferTick = 0;
long MusicBlocksQueued = 0;
int MusicBufferStats[kuvo::kMusicStats];
FILE* MusicFile = nullptr;
KuvoOggStream* OggFile = nullptr;
long MusicFileBegin = 0;
long MusicFileEnd = 0;
// One block, decoded or read; a fixed array so that no frame allocates.
short MusicStreamBlock[kuvo::kOggBlockValues];
static_assert(sizeof MusicStreamBlock >= size_t(kuvo::kMusicBlockBytes), "a WAV block must fit");

// An Ogg piece: its decoder process, and what has come of it.
struct KuvoOggStream {
    KuvoDecoderProcess process;
    long passes;       // returns to the start
    bool anySound;     // a sound block has come
    bool passSound;    // one has come since the last return to the start
    bool pending;      // the reader holds a block not queued yet
    bool toldLink;     // the line for a link no buffer takes was written
};

long KuvoOggPasses() { return OggFile ? OggFile->passes : 0; }

namespace {

constexpr int kWavStream = 1;
constexpr int kOggStream = 2;

ALuint MusicSource() { return ALsource[kuvo::kMusicSource]; }

// Stops the music source and empties its queue. The unqueue call writes the
// name it removed into its argument, so the names go to a scratch variable:
// written over the MusicBuffer table they would reorder it, and once a block
// had played before the queue was full, one name would be there twice and
// another lost.
void DetachMusicBuffers() {
    const ALuint src = MusicSource();
    alSourceStop(src);
    for (int i = 0; i < kuvo::kMusicBuffers; ++i) {
        ALuint freed = 0;
        alSourceUnqueueBuffers(src, 1, &freed);
    }
}

void CloseStream() {
    if (OggFile) {
        KuvoEndDecoder(&OggFile->process);
        delete OggFile;
    }
    OggFile = nullptr;
    if (MusicFile) std::fclose(MusicFile);
    MusicFile = nullptr;
}

void ApplySettings() {
    const ALuint src = MusicSource();
    alSourcef(src, AL_PITCH, ASys.MusicPitchSys);
    alSourcef(src, AL_GAIN, ASys.MusicVolumeSys * ASys.MusicLevelSys);
    alSource3f(src, AL_POSITION, -ASys.MusicPanSys, 0.0f, 0.0f);
}

// After a start or when the frame loop stalled long enough for the queue to
// run dry, the source has stopped with every block played. Restarting it
// as it stands would replay those stale blocks, so they come off first and
// the queue fills again as after a start: the stall is heard as a gap and
// the piece carries on where its file or decoder stands.
void ResetDrainedQueue(ALint* processed) {
    const ALuint src = MusicSource();
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return;
    // Asked again: the last block may have finished between the caller's
    // count and this look at the state, and a stopped source's queue is
    // played whole.
    alGetSourcei(src, AL_BUFFERS_PROCESSED, processed);
    for (ALint i = 0; i < *processed; ++i) {
        ALuint freed = 0;
        alSourceUnqueueBuffers(src, 1, &freed);
    }
    *processed = 0;
    MusicBufferTick = -(kuvo::kMusicBuffers - 1);
    ASys.MusicNextBuffer = 0;
}

// Reads the next WAV block; false when the "data" chunk has no full block
// left (its final short piece is never played). *end is set once the chunk
// cannot give another full block.
bool ReadWavBlock(int* bytes, bool* end) {
    const long block = kuvo::kMusicBlockBytes;
    const long pos = std::ftell(MusicFile);
    bool have = pos >= 0 && MusicFileEnd - pos >= block &&
                std::fread(MusicStreamBlock, size_t(block), 1, MusicFile) == 1;
    *bytes = have ? int(block) : 0;
    const long after = std::ftell(MusicFile);
    *end = !have || after < 0 || MusicFileEnd - after < block;
    return have;
}

// The line for a pass that ended at a link no buffer takes: once a piece,
// however often the piece comes round to that link.
void LogUnplayableLink(KuvoOggStream* ogg, const kuvo::musicpipe::BlockHead& link) {
    if (ogg->toldLink) return;
    ogg->toldLink = true;
    char line[64];
    if (link.channels > kuvo::kOggMaxChannels)
        std::snprintf(line, sizeof line, "Error Reading Ogg - a link of %u channels", unsigned(link.channels));
    else
        std::snprintf(line, sizeof line, "Error Reading Ogg - a link at %lu Hz", static_cast<unsigned long>(link.rate));
    ASys.Debuglog(line);
}

// Takes the next Ogg block the decoder has delivered, if one has come; the
// marks of its returns to the start, and of links no buffer takes, are
// taken on the way. A block of another layout than the queued ones waits
// until they have played: a queue takes one layout, and its values are all
// heard. *end: the piece ended; *failed: the decoder died, was ended, or
// wrote what none writes.
bool TakeOggBlock(int* bytes, bool* end, bool* failed) {
    KuvoOggStream* ogg = OggFile;
    const KuvoBlockReader& reader = ogg->process.reader;
    while (!ogg->pending) {
        const KuvoPipeRead r = KuvoNextDecoderBlock(&ogg->process);
        // A mark comes after its pass's sound: a pass without a sound is no
        // decoder's, as it would go round silent for ever.
        const bool mark = r == KuvoPipeRead::PassEnd || r == KuvoPipeRead::UnplayableLink;
        if (mark && ogg->passSound) {
            if (r == KuvoPipeRead::UnplayableLink) {
                LogUnplayableLink(ogg, reader.head);
                continue;
            }
            ++ogg->passes;
            ogg->passSound = false;
            continue;
        }
        *end = r == KuvoPipeRead::PieceEnd;
        *failed = r == KuvoPipeRead::Broken || mark;
        if (mark) ogg->process.reader.malformed = true;
        ogg->pending = r == KuvoPipeRead::Sound;
        ogg->anySound = ogg->anySound || ogg->pending;
        ogg->passSound = ogg->passSound || ogg->pending;
        break;
    }
    if (!ogg->pending) return false;
    const int channels = reader.head.channels;
    const int format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    const int rate = int(reader.head.rate);
    const bool queueEmpty = MusicBufferTick == -(kuvo::kMusicBuffers - 1);
    if (!queueEmpty && (format != MusicBufferStats[1] || rate != MusicBufferStats[4])) return false;
    MusicBufferStats[1] = format;
    MusicBufferStats[4] = rate;
    MusicBufferStats[5] = channels;
    *bytes = int(sizeof(short) * reader.head.values);
    std::memcpy(MusicStreamBlock, reader.values, size_t(*bytes));
    ogg->pending = false;
    return true;
}

void RefillStep(int kind) {
    const ALuint src = MusicSource();
    ALint processed = 0;
    alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
    if (ASys.MusicMode != kind) return;
    if ((kind == kWavStream && !MusicFile) || (kind == kOggStream && !OggFile)) {
        ASys.MusicMode = 0;
        return;
    }
    ResetDrainedQueue(&processed);
    // The first four steps after a start fill the queue without waiting.
    if (processed < 1 && MusicBufferTick > 0) return;

    int bytes = 0;
    bool end = false, failed = false;
    const bool have = kind == kWavStream ? ReadWavBlock(&bytes, &end) : TakeOggBlock(&bytes, &end, &failed);
    alGetError();
    if (have) {
        ALuint buffer = MusicBuffer[ASys.MusicNextBuffer];
        if (MusicBufferTick > 0) {
            // The queue is full and in table order, so the played block at
            // its front is this same entry.
            ALuint freed = 0;
            alSourceUnqueueBuffers(src, 1, &freed);
            if (freed != 0) buffer = freed;
        }
        alGetError();
        alBufferData(buffer, MusicBufferStats[1], MusicStreamBlock, bytes, MusicBufferStats[4]);
        alSourceQueueBuffers(src, 1, &buffer);
        ASys.MusicNextBuffer = (ASys.MusicNextBuffer + 1) % kuvo::kMusicBuffers;
        if (MusicBufferTick < INT_MAX) ++MusicBufferTick;
        ++MusicBlocksQueued;
        const ALenum err = alGetError();
        if (err != AL_NO_ERROR) {
            char line[64];
            std::snprintf(line, sizeof line, "Buffer Error %i", err);
            ASys.Debuglog(line);
        }
    }
    if (failed) {
        // The piece ends here, with what the decoder delivered queued. The
        // log keeps its one line; why goes to standard error.
        ASys.Debuglog(OggFile->anySound ? "Error Reading Ogg" : "Error Opening Ogg");
        char why[256];
        KuvoDescribeDecoderEnd(&OggFile->process, why, sizeof why);
        std::fprintf(stderr, "zindle-music: %s\n", why);
        ASys.MusicMode = 0;
        CloseStream();
    } else if (end) {
        // An Ogg piece with repeat goes back to its start in the decoder,
        // which says so between two blocks; its end is the end.
        if (ASys.MusicRepeat != 1 || kind == kOggStream) {
            ASys.MusicMode = 0;
            if (kind == kOggStream) CloseStream();
        } else {
            std::fseek(MusicFile, MusicFileBegin, SEEK_SET);
        }
    }
    ApplySettings();
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(src);
}

// Steps shared by both kinds once the new piece's handles are in place.
void StartStream(int kind, const char* failure) {
    ASys.MusicPitchSys = 1.0f;
    ASys.MusicVolumeSys = 1.0f;
    ASys.MusicPanSys = 0.0f;
    MusicBufferTick = -(kuvo::kMusicBuffers - 1);
    ASys.MusicNextBuffer = 0;
    ASys.MusicMode = kind;
    RefillStep(kind);
    alSourcePlay(MusicSource());
    if (alGetError() != AL_NO_ERROR) std::fputs(failure, stderr);
}

}  // namespace

void KUVOSys::PlayMusic_Wav_Sys(const char* path, int repeat) {
    DetachMusicBuffers();
    MusicNextBuffer = 0;
    MusicRepeat = repeat;

    // The new piece opens into temporaries: a failure leaves the running
    // piece's handles as they are.
    FILE* f = KuvoOpenPlainFile(path);
    if (!f) {
        char line[kuvo::kPathSize + 32];
        std::snprintf(line, sizeof line, "Error Opening Wave - %s", path ? path : "");
        Debuglog(line);
        return;
    }
    const long fileEnd = KuvoFileLength(f);
    KuvoWavFormat fmt;
    long dataSize = 0;
    // A layout no buffer takes (24-bit samples, more than two channels) is
    // refused here: queued, every block of it would fail.
    if (!KuvoReadWavHeader(f, fileEnd, &fmt) || !KuvoNextWavData(f, fileEnd, &dataSize) ||
        KuvoWavALFormat(fmt.bytesPerSample, fmt.channels) == 0) {
        std::fclose(f);
        KuvoLogRefusedWave(path);
        return;
    }
    CloseStream();
    MusicFile = f;
    // The stream starts and loops at the first sample, so the header is
    // never played as sound, and ends with the "data" chunk.
    MusicFileBegin = std::ftell(f);
    MusicFileEnd = MusicFileBegin + dataSize;
    MusicBufferStats[1] = KuvoWavALFormat(fmt.bytesPerSample, fmt.channels);
    MusicBufferStats[4] = fmt.rate;
    StartStream(kWavStream, "Error Opening WAV stream :(\n");
}

void KUVOSys::PlayMusic_Ogg_Sys(const char* path, int repeat) {
    DetachMusicBuffers();
    MusicNextBuffer = 0;
    MusicRepeat = repeat;

    // The decoder reads the file the game opened, so a file that is no
    // plain file (a named pipe, a device) never reaches it. The start does
    // not wait for it: the piece sounds when its first block comes.
    FILE* f = KuvoOpenPlainFile(path);
    KuvoOggStream* ogg = f ? new (std::nothrow) KuvoOggStream() : nullptr;
    const bool started = ogg && KuvoStartDecoder(&ogg->process, fileno(f), repeat);
    if (f) std::fclose(f);
    if (!started) {
        delete ogg;
        Debuglog("Error Opening Ogg");
        return;
    }
    CloseStream();
    OggFile = ogg;
    StartStream(kOggStream, "Error Opening OGG stream :(\n");
}

void KUVOSys::BufferMusic_Wav_Sys() { RefillStep(kWavStream); }

void KUVOSys::BufferMusic_Ogg_Sys() { RefillStep(kOggStream); }

void KUVOSys::HandleMusicSys() {
    if (MusicMode == kWavStream)
        BufferMusic_Wav_Sys();
    else if (MusicMode == kOggStream)
        BufferMusic_Ogg_Sys();
    ApplySettings();
}

void KUVOSys::StopMusicSys() {
    DetachMusicBuffers();
    alSourceStop(MusicSource());
    MusicMode = 0;
    MusicNextBuffer = 0;
    CloseStream();
}

void KuvoEndMusicStream() {
    CloseStream();
    KuvoReapDecoders();
}

void KuvoWatchMusicDecoder() {
    if (OggFile) KuvoCheckDecoder(&OggFile->process);
    KuvoReapDecoders();
}
