// The piece's decoding: plain libvorbisfile opened as a stream (no seek
// callback, so it sets up one link at a time and never walks the chain),
// its values gathered into blocks of one layout, and the loop. It runs
// inside the decoder program, whose process limits and sandbox bound
// whatever the library does; nothing here may write outside the block it
// fills.

// The library's ready-made callback sets are static objects every includer
// would carry unused; the music file has its own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "music_decode.h"

namespace {

using namespace kuvo::musicpipe;

// Reads for libvorbisfile: it takes 0 with errno set for an error, 0 with
// errno clear for the end.
size_t ReadFile(void* into, size_t size, size_t count, void* context) {
    const int fd = *static_cast<const int*>(context);
    const size_t want = size * count;
    for (;;) {
        errno = 0;
        const ssize_t n = read(fd, into, want);
        if (n >= 0) return size > 0 ? size_t(n) / size : 0;
        if (errno != EINTR) return 0;
    }
}

// No seek: libvorbisfile then reads the file front to back as a stream,
// keeping only the link it is in, whatever the length of the chain. No
// close: the descriptor is the caller's.
const ov_callbacks kStreamCalls = {ReadFile, nullptr, nullptr, nullptr};

struct Decoder {
    OggVorbis_File vf;
    bool open;
    bool stopped;  // the pass met its end, damage, or a link no buffer takes, and ends there
    BlockHead unplayable;  // the mark of the link no buffer takes that ended the pass; kind 0 when none did
    int fd;
    // The block being filled: values of one layout.
    short block[kuvo::kOggBlockValues];
    int filled;
    int channels;
    long rate;
    // Values of another layout than the block's, read while it was being
    // filled: they begin the next block. Never more than a block's room.
    short carry[kuvo::kOggBlockValues];
    int carryValues;
    int carryChannels;
    long carryRate;
};

bool Open(Decoder* d) {
    if (d->open) ov_clear(&d->vf);
    d->open = false;
    d->filled = d->carryValues = 0;
    d->stopped = false;
    d->unplayable = BlockHead{};
    if (lseek(d->fd, 0, SEEK_SET) != 0) return false;
    d->open = ov_open_callbacks(&d->fd, &d->vf, nullptr, 0, kStreamCalls) == 0;
    return d->open;
}

enum class Step { Sound, End };

// Fills the next block: values of one link's layout until the block is
// full, the link changes layout, or the pass comes to its end. The pass
// goes on where the library reads on: past a hole in the data, and past a
// link of another codec (or a link whose headers are not Vorbis's), each of
// which it answers once a page. It ends at the end, at a read error, at
// damage the library cannot step over, and where a link no buffer takes
// begins (more than two channels, or a rate past a buffer's), which the
// pass's marks then name.
Step NextBlock(Decoder* d) {
    const int bigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;
    d->filled = 0;
    if (d->carryValues > 0) {
        std::memcpy(d->block, d->carry, sizeof(short) * size_t(d->carryValues));
        d->filled = d->carryValues;
        d->channels = d->carryChannels;
        d->rate = d->carryRate;
        d->carryValues = 0;
    }
    while (d->filled < kuvo::kOggBlockValues && !d->stopped) {
        short* at = d->block + d->filled;
        const int room = int(sizeof(short)) * (kuvo::kOggBlockValues - d->filled);
        int link = 0;
        const long got = ov_read(&d->vf, reinterpret_cast<char*>(at), room, bigEndian, 2, 1, &link);
        // Each of these answers took at least a page of the file, so a run
        // of them ends with the file: a file of nothing but other codecs'
        // pages costs what reading it costs, which the process's limits
        // bound like any other reading.
        if (got == OV_HOLE || got == OV_ENOTVORBIS) continue;
        // OV_EINVAL with values in the block: the room left is less than a
        // frame of this link; the next block has room for it.
        if (got == OV_EINVAL && d->filled > 0) break;
        // The end (which a read error also gives, or OV_EREAD while a link's
        // headers are read), or damage the library cannot step over: a link
        // it could not set up (OV_EBADLINK, which it would set up again over
        // freed memory if asked on), headers that break mid-way
        // (OV_EBADHEADER, OV_EVERSION), its own inconsistency (OV_EFAULT).
        // The pass ends here, wherever a block happens to stand, as a
        // player's program reading on from the first byte would stop.
        if (got <= 0 || got > room) {
            d->stopped = true;
            break;
        }
        const vorbis_info* info = ov_info(&d->vf, -1);
        if (!info) {
            d->stopped = true;
            break;
        }
        if (info->channels < 1 || info->channels > kuvo::kOggMaxChannels || info->rate < 1 || info->rate > INT_MAX) {
            d->stopped = true;
            const BlockHead mark = {kMagic, kUnplayableLink, uint16_t(info->channels > 0xFFFF ? 0 : info->channels),
                                    uint32_t(info->rate > long(UINT32_MAX) ? 0 : info->rate), 0};
            if (ValidHead(mark)) d->unplayable = mark;
            break;
        }
        const int values = int(got / 2);
        if (d->filled == 0) {
            d->channels = info->channels;
            d->rate = info->rate;
        } else if (info->channels != d->channels || info->rate != d->rate) {
            std::memcpy(d->carry, at, sizeof(short) * size_t(values));
            d->carryValues = values;
            d->carryChannels = info->channels;
            d->carryRate = info->rate;
            break;
        }
        d->filled += values;
    }
    return d->filled > 0 ? Step::Sound : Step::End;
}

}  // namespace

KuvoPieceResult KuvoDecodePiece(int fd, bool repeat, long passes, KuvoBlockSink sink, void* context) {
    Decoder* d = new (std::nothrow) Decoder();
    if (!d) return KuvoPieceResult::Refused;
    d->fd = fd;
    KuvoPieceResult result = KuvoPieceResult::Ended;
    if (!Open(d)) {
        result = KuvoPieceResult::Refused;
    } else {
        bool anySound = false, passSound = false;
        for (long pass = 0;;) {
            if (NextBlock(d) == Step::Sound) {
                anySound = passSound = true;
                const BlockHead head = {kMagic, kSound, uint16_t(d->channels), uint32_t(d->rate),
                                        uint32_t(d->filled)};
                if (!sink(context, head, d->block)) {
                    result = KuvoPieceResult::SinkShut;
                    break;
                }
                continue;
            }
            // A pass that gave nothing would go round without a sound for ever.
            if (!passSound) {
                result = anySound ? KuvoPieceResult::Failed : KuvoPieceResult::Refused;
                break;
            }
            // Why the pass ended short, when a link no buffer takes ended it.
            if (d->unplayable.kind == kUnplayableLink && !sink(context, d->unplayable, nullptr)) {
                result = KuvoPieceResult::SinkShut;
                break;
            }
            if (!sink(context, BlockHead{kMagic, repeat ? uint16_t(kPassEnd) : uint16_t(kPieceEnd), 0, 0, 0},
                      nullptr)) {
                result = KuvoPieceResult::SinkShut;
                break;
            }
            if (!repeat || ++pass == passes) break;
            if (!Open(d)) {
                result = KuvoPieceResult::Failed;
                break;
            }
            passSound = false;
        }
    }
    if (d->open) ov_clear(&d->vf);
    delete d;
    return result;
}
