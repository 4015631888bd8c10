// The game's side of the music decoder process: the block reader takes only
// whole, well-formed blocks however the bytes arrive, and a decoder that
// dies, hangs on the processor, goes quiet, writes garbage or stops halfway
// through a block ends its piece with one line, with what it delivered
// before still queued, and is gone when the piece ends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "music_process.h"

namespace {

using namespace kuvo::musicpipe;
using audiotest::NoChildProcessesWithin;

// Bytes handed to the reader `chunk` at a time, then the end (or, when
// `open`, nothing more for now).
struct Feed {
    std::string bytes;
    size_t at = 0;
    size_t chunk = 1;
    bool open = false;
    static long Read(void* context, void* into, size_t want) {
        Feed* f = static_cast<Feed*>(context);
        if (f->at == f->bytes.size()) return f->open ? -1 : 0;
        const size_t n = std::min({want, f->chunk, f->bytes.size() - f->at});
        std::memcpy(into, f->bytes.data() + f->at, n);
        f->at += n;
        return long(n);
    }
};

std::string Head(uint32_t magic, uint16_t kind, uint16_t channels, uint32_t rate, uint32_t values) {
    const BlockHead h = {magic, kind, channels, rate, values};
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

std::string Sound(uint16_t channels, uint32_t rate, uint32_t values, short fill = 5) {
    return Head(kMagic, kSound, channels, rate, values) + std::string(2 * size_t(values), char(fill));
}

const char* Name(KuvoPipeRead r) {
    switch (r) {
        case KuvoPipeRead::Sound: return "sound";
        case KuvoPipeRead::PassEnd: return "pass-end";
        case KuvoPipeRead::PieceEnd: return "piece-end";
        case KuvoPipeRead::Waiting: return "waiting";
        default: return "broken";
    }
}

// What the reader makes of a stream: each answer until it breaks or the
// stream is used up.
std::string ReadAll(const std::string& bytes, size_t chunk, bool open) {
    Feed feed{bytes, 0, chunk, open};
    KuvoBlockReader* reader = new KuvoBlockReader();
    KuvoBlockReaderReset(reader);
    std::string seen;
    for (int i = 0; i < 100000; ++i) {
        const KuvoPipeRead r = KuvoReadBlock(reader, Feed::Read, &feed);
        if (r == KuvoPipeRead::Waiting && feed.at < feed.bytes.size()) continue;  // a part came
        seen += std::string(seen.empty() ? "" : " ") + Name(r);
        if (r == KuvoPipeRead::Sound) seen += std::to_string(reader->head.values);
        if (r == KuvoPipeRead::Broken || r == KuvoPipeRead::Waiting) break;
    }
    delete reader;
    return seen;
}

TEST(MusicBlockReader, TakesOnlyWholeWellFormedBlocks) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* seen;  // until the stream ends
    };
    const std::string two = Sound(2, 44100, 4) + Head(kMagic, kPassEnd, 0, 0, 0) + Sound(1, 8000, 16384);
    const Case cases[] = {
        {"blocks and marks", two + Head(kMagic, kPieceEnd, 0, 0, 0), "sound4 pass-end sound16384 piece-end broken"},
        {"the largest rate", Sound(2, uint32_t(INT_MAX), 2), "sound2 broken"},
        {"a head cut short", two + Head(kMagic, kSound, 2, 44100, 4).substr(0, 9), "sound4 pass-end sound16384 broken"},
        {"values cut short", Sound(2, 44100, 8).substr(0, 16 + 10), "broken"},
        {"another magic", Head(kMagic ^ 1, kSound, 2, 44100, 4) + std::string(8, 'x'), "broken"},
        {"an unknown kind", Head(kMagic, 9, 2, 44100, 4) + std::string(8, 'x'), "broken"},
        {"three channels", Head(kMagic, kSound, 3, 44100, 3) + std::string(6, 'x'), "broken"},
        {"no channels", Head(kMagic, kSound, 0, 44100, 4) + std::string(8, 'x'), "broken"},
        {"a rate of 0", Head(kMagic, kSound, 1, 0, 4) + std::string(8, 'x'), "broken"},
        {"a rate past int", Head(kMagic, kSound, 1, 0x80000000u, 4) + std::string(8, 'x'), "broken"},
        {"no values", Head(kMagic, kSound, 2, 44100, 0), "broken"},
        {"half a frame", Head(kMagic, kSound, 2, 44100, 3) + std::string(6, 'x'), "broken"},
        {"more than a block", Head(kMagic, kSound, 2, 44100, 16386) + std::string(32772, 'x'), "broken"},
        {"a mark with values", Head(kMagic, kPassEnd, 0, 0, 2) + std::string(4, 'x'), "broken"},
        {"a mark with a layout", Head(kMagic, kPieceEnd, 2, 44100, 0), "broken"},
        {"nothing", "", "broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const size_t chunk : {size_t(1), size_t(7), size_t(1) << 20}) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(ReadAll(c.bytes, chunk, false), c.seen);
        }
    }
    // A pipe that is still open but has nothing more is waited on, never
    // taken for an end; the part already read is kept.
    EXPECT_EQ(ReadAll(two + Sound(2, 44100, 4).substr(0, 20), 3, true), "sound4 pass-end sound16384 waiting");
}

class MusicDecoderProcess : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        saved_ = MusicDecoderLimits;
        std::memcpy(savedPath_, MusicDecoderPath, sizeof savedPath_);
    }
    void TearDown() override {
        MusicDecoderLimits = saved_;
        std::memcpy(MusicDecoderPath, savedPath_, sizeof savedPath_);
        unsetenv("ZINDLE_FAKE_DECODER");
        AudioFixture::TearDown();
    }
    KuvoDecoderLimits saved_;
    char savedPath_[sizeof MusicDecoderPath];
};

// Each stand-in writes one block of 4,096 values, then misbehaves. Narrowed
// limits keep the test short; the real ones are the same code.
TEST_F(MusicDecoderProcess, AMisbehavingDecoderEndsThePieceWithOneLineAndWhatItDeliveredQueued) {
    std::snprintf(MusicDecoderPath, sizeof MusicDecoderPath, "%s", ZINDLE_FAKE_DECODER);
    MusicDecoderLimits.startCpuSeconds = 0.3;
    MusicDecoderLimits.stallSeconds = 0.5;
    const std::string piece = Write("any.ogg", "the stand-in never reads it");
    for (const char* mode : {"die", "exit", "spin", "sleep", "garbage", "half"}) {
        SCOPED_TRACE(mode);
        setenv("ZINDLE_FAKE_DECODER", mode, 1);
        const OggRun run = PlayOgg(piece, 1);
        EXPECT_EQ(run.mode, 0);
        EXPECT_EQ(run.values, std::vector<int16_t>(4096, 7));
        EXPECT_TRUE(HasLine(run.log, "Error Reading Ogg")) << run.log;
        EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), 1) << run.log;
        EXPECT_TRUE(NoChildProcessesWithin(2));
    }
}

// A decoder that keeps delivering is read one block a refill step, however
// fast it writes: the rest waits in the pipe, and the game holds no more.
TEST_F(MusicDecoderProcess, AFloodingDecoderIsReadOneBlockAStep) {
    std::snprintf(MusicDecoderPath, sizeof MusicDecoderPath, "%s", ZINDLE_FAKE_DECODER);
    setenv("ZINDLE_FAKE_DECODER", "flood", 1);
    const std::string piece = Write("any.ogg", "the stand-in never reads it");
    const OggRun run = PlayOgg(piece, 1, LONG_MAX, 4096 + 40 * 16384);
    EXPECT_EQ(run.blocks, 41);
    EXPECT_EQ(run.log, "");
    EXPECT_TRUE(NoChildProcessesWithin(2));
}

}  // namespace
