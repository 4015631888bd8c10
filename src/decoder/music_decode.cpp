// The piece's decoding: libvorbisfile reading the file through the first
// refusal of music_source.cpp, blocks made of one link's values at a time,
// and the loop. It runs inside the decoder program, where the system bounds
// whatever the libraries do; nothing here may write outside the block it
// fills.

// The library's ready-made callback sets are static objects every includer
// would carry unused; the music file has its own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "music_decode.h"
#include "music_source.h"

struct KuvoMusicDecoder {
    OggVorbis_File decoder;
    KuvoMusicSource source;
    int channels;  // of the block being built
    long rate;
    short block[kuvo::kOggBlockValues];
    // A packet of another link's layout, decoded while a block of the one
    // before was being filled: it begins the next block (or two, a mono
    // block's room in stereo).
    short carry[2 * kuvo::kOggBlockValues];
    int carryValues;
    int carryChannels;
    long carryRate;
};

namespace {

// The decoder reads the music file through these. With no close callback the
// file stays the caller's.
const ov_callbacks kMusicFileCalls = {KuvoMusicRead, KuvoMusicSeek, nullptr, KuvoMusicTell};

// Opens a decoder step with its allowance.
OggVorbis_File* Step(KuvoMusicDecoder* d, KuvoMusicStep step) {
    KuvoMusicBeginStep(&d->source, step);
    return &d->decoder;
}

// Bytes the decoder was handed but has not framed yet go back to the file:
// a damaged stream can keep its framing waiting for a false page to
// complete, and so reading up to a page's worth ahead, which the next block
// would then take without having been handed it. Dropped from the decoder
// and handed again from where it stands, they count against the block that
// takes them. A whole page is always framed at once, so valid streams never
// leave any.
bool ReclaimUnframed(KuvoMusicDecoder* d) {
    OggVorbis_File& vf = d->decoder;
    if (vf.oy.fill <= vf.oy.returned) return true;
    ogg_sync_reset(&vf.oy);
    return KuvoMusicHandFrom(&d->source, long(vf.offset));
}

// Back to the piece by a byte offset. A search by sample number would bisect
// the file, and a damaged file can send the bisection far past its end; an
// offset needs no search.
bool SeekTo(KuvoMusicDecoder* d, ogg_int64_t offset) {
    return ov_raw_seek(Step(d, KuvoMusicStep::Seek), offset) == 0 && !d->source.refused;
}

// A layout a music buffer takes.
bool Fits(const vorbis_info* info) {
    return info && info->channels >= 1 && info->channels <= kuvo::kOggMaxChannels && info->rate >= 1 &&
           info->rate <= INT_MAX;
}

// One decoded value as libvorbisfile's own ov_read makes it: times 32,768,
// rounded to the nearest (SSE2's conversion on x86-64, floor(v + 0.5)
// elsewhere, as libvorbis builds its own), then held within 16 bits.
inline short ToShort(float v) {
#if defined(__SSE2__)
    const int n = _mm_cvtss_si32(_mm_set_ss(v * 32768.f));
#else
    const int n = static_cast<int>(std::floor(static_cast<double>(v * 32768.f) + .5));
#endif
    return static_cast<short>(n > 32767 ? 32767 : n < -32768 ? -32768 : n);
}

// A packet's frames, interleaved, value for value as ov_read gives them, four
// at a time where SSE2 can: its saturating pack holds them in 16 bits as
// ov_read's comparisons do (a value past int converts to INT_MIN, which holds
// to -32,768 there as here).
void Interleave(float* const* pcm, int channels, long frames, short* out) {
    long i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32768.f);
    if (channels == 1) {
        for (; i + 8 <= frames; i += 8) {
            const __m128i a = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(pcm[0] + i), scale));
            const __m128i b = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(pcm[0] + i + 4), scale));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
        }
    } else if (channels == 2) {
        for (; i + 4 <= frames; i += 4) {
            const __m128i l = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(pcm[0] + i), scale));
            const __m128i r = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(pcm[1] + i), scale));
            const __m128i lo = _mm_unpacklo_epi32(l, r), hi = _mm_unpackhi_epi32(l, r);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(lo, hi));
        }
    }
#endif
    for (; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out[i * channels + c] = ToShort(pcm[c][i]);
}

long FileLength(FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= LONG_MAX ? long(st.st_size) : 0;
}

}  // namespace

KuvoMusicDecoder* KuvoDecoderOpen(FILE* f) {
    KuvoMusicDecoder* d = new (std::nothrow) KuvoMusicDecoder();
    if (!d) return nullptr;
    // The framing ahead of the decoder is the only buffer the bytes need:
    // they are read straight into it, not through stdio's own first.
    std::setvbuf(f, nullptr, _IONBF, 0);
    KuvoMusicSourceInit(&d->source, f, FileLength(f));
    // When a later link of a chained file fails in the open, libvorbisfile's
    // _bisect_forward_serialno returns without freeing what it had read for
    // the links before. So the first open stops at the first page of a later
    // link, before any is unpacked; the whole file is then read through the
    // checks, and only one that passes is opened again.
    int opening = ov_open_callbacks(&d->source, Step(d, KuvoMusicStep::Open), nullptr, 0, kMusicFileCalls);
    if (d->source.chained) {
        if (opening == 0) ov_clear(&d->decoder);
        opening = KuvoMusicCheckChain(&d->source)
                      ? ov_open_callbacks(&d->source, Step(d, KuvoMusicStep::Open), nullptr, 0, kMusicFileCalls)
                      : -1;
    }
    if (opening != 0) {
        KuvoMusicSourceClear(&d->source);
        delete d;
        return nullptr;
    }
    // Having read a chained file through to find its links, the decoder
    // stands at its last link, with that link's serial number; the piece
    // starts at the first. Only the first link's opening page gives the
    // decoder its serial number back, so this seek goes to the file's first
    // byte: from the first audio page the decoder would pass over that page
    // as another stream's, and a link of one page would be lost whole.
    const vorbis_info* info = ov_info(&d->decoder, 0);
    const bool chained = ov_streams(&d->decoder) > 1;
    if (d->source.refused || !Fits(info) || (chained && !SeekTo(d, 0))) {
        KuvoDecoderClose(d);
        return nullptr;
    }
    d->channels = info->channels;
    d->rate = info->rate;
    return d;
}

namespace {

// Begins a block with what the carry holds, at most a block of whole frames.
int TakeCarry(KuvoMusicDecoder* d) {
    d->channels = d->carryChannels;
    d->rate = d->carryRate;
    const int taken = std::min(d->carryValues, kuvo::kOggBlockValues / d->channels * d->channels);
    std::memcpy(d->block, d->carry, sizeof(short) * size_t(taken));
    d->carryValues -= taken;
    std::memmove(d->carry, d->carry + taken, sizeof(short) * size_t(d->carryValues));
    return taken;
}

}  // namespace

// Decodes the next block: whole frames of one link until the block is full,
// the piece gives no more, or the step has been handed its allowance (the
// block is then shorter, and the next one goes on from there). A gap in
// damaged data is stepped over; other damage ends the block there, and the
// next block goes on from wherever the decoder can. A link whose layout
// differs from the block's begins the next block; one no buffer takes (more
// than two channels) ends the piece where it begins.
KuvoDecodeStep KuvoDecoderNext(KuvoMusicDecoder* d, KuvoDecodedBlock* block) {
    KuvoMusicSource* source = &d->source;
    int filled = d->carryValues > 0 ? TakeCarry(d) : 0;
    bool unfit = false;
    // A block begun from the carry is whole when the carry holds more; a
    // step that ran out of its allowance before any sound goes on at the next.
    while (d->carryValues == 0 && !source->refused && !unfit) {
        if (!ReclaimUnframed(d)) source->refused = true;
        OggVorbis_File* decoder = Step(d, KuvoMusicStep::Block);
        for (int call = 0; (kuvo::kOggBlockValues - filled) / d->channels >= 1 && call < kuvo::kOggReadsPerBlock &&
                           !source->refused && !source->yielded;
             ++call) {
            int link = 0;
            float** pcm = nullptr;
            const long room = (kuvo::kOggBlockValues - filled) / d->channels;
            const long got = ov_read_float(decoder, &pcm, int(room), &link);
            if (got == OV_HOLE) continue;
            if (got <= 0 || got > room) break;
            const vorbis_info* info = ov_info(decoder, link);
            if (!Fits(info)) {
                unfit = true;
                break;
            }
            KuvoMusicHeard(source);
            if (info->channels != d->channels || info->rate != d->rate) {
                // Another layout: its frames (as many as this block had
                // room for, in any layout the carry's size) wait for a block
                // of their own.
                Interleave(pcm, info->channels, got, d->carry);
                d->carryValues = int(got) * info->channels;
                d->carryChannels = info->channels;
                d->carryRate = info->rate;
                break;
            }
            Interleave(pcm, d->channels, got, d->block + filled);
            filled += int(got) * d->channels;
        }
        if (filled == 0 && d->carryValues > 0) filled = TakeCarry(d);
        if (filled > 0 || !source->yielded) break;
    }
    block->channels = d->channels;
    block->rate = d->rate;
    block->values = filled;
    block->data = d->block;
    if (filled > 0) return KuvoDecodeStep::Sound;
    return source->refused ? KuvoDecodeStep::Failed : KuvoDecodeStep::End;
}

bool KuvoDecoderRewind(KuvoMusicDecoder* d) {
    // The first audio page, whose offset the open found. Starting there, not
    // at the file's first byte, never reads the headers again (a cover image
    // in the comment can make them megabytes).
    d->carryValues = 0;
    const vorbis_info* first = ov_info(&d->decoder, 0);
    if (!SeekTo(d, d->decoder.dataoffsets ? d->decoder.dataoffsets[0] : 0) || !Fits(first)) return false;
    d->channels = first->channels;
    d->rate = first->rate;
    return true;
}

void KuvoDecoderClose(KuvoMusicDecoder* d) {
    if (!d) return;
    ov_clear(&d->decoder);
    KuvoMusicSourceClear(&d->source);
    delete d;
}

KuvoPieceResult KuvoDecodePiece(FILE* f, bool repeat, long passes, KuvoBlockSink sink, void* context) {
    using namespace kuvo::musicpipe;
    KuvoMusicDecoder* d = KuvoDecoderOpen(f);
    if (!d) return KuvoPieceResult::Refused;
    KuvoPieceResult result = KuvoPieceResult::Ended;
    long passValues = 0;  // values given since the piece's start or its last return there
    bool anySound = false;
    for (long pass = 0;;) {
        KuvoDecodedBlock block;
        const KuvoDecodeStep step = KuvoDecoderNext(d, &block);
        if (step == KuvoDecodeStep::Sound) {
            const BlockHead head = {kMagic, kSound, uint16_t(block.channels), uint32_t(block.rate),
                                    uint32_t(block.values)};
            passValues += block.values;
            anySound = true;
            if (!sink(context, head, block.data)) {
                result = KuvoPieceResult::SinkShut;
                break;
            }
            continue;
        }
        if (step == KuvoDecodeStep::Failed) {
            result = anySound ? KuvoPieceResult::Failed : KuvoPieceResult::Refused;
            break;
        }
        if (!repeat) {
            if (!sink(context, BlockHead{kMagic, kPieceEnd, 0, 0, 0}, nullptr)) result = KuvoPieceResult::SinkShut;
            break;
        }
        // A pass that gave nothing would go round without a sound for ever.
        if (passValues < 1) {
            result = anySound ? KuvoPieceResult::Failed : KuvoPieceResult::Refused;
            break;
        }
        if (!sink(context, BlockHead{kMagic, kPassEnd, 0, 0, 0}, nullptr)) {
            result = KuvoPieceResult::SinkShut;
            break;
        }
        if (++pass == passes) break;
        if (!KuvoDecoderRewind(d)) {
            result = KuvoPieceResult::Failed;
            break;
        }
        passValues = 0;
    }
    KuvoDecoderClose(d);
    return result;
}
