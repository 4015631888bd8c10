// The music stream on a silent device: where a WAV piece starts, loops and
// ends, the Ogg block layout, failed starts (damaged Ogg files among them)
// that leave the running piece alone, the buffer table, and file handles
// released on every change.

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MyGame.h"
#include "audio_fixture.h"
#include "audio_test_ogg.h"
#include "music_process.h"

extern MyGame ThisGame;

using namespace audiotest;

namespace {

constexpr long kBlock = kuvo::kMusicBlockBytes;

class AudioMusic : public AudioFixture {
protected:
    // A stereo 16-bit piece at 8 kHz (half a second a block, so no block is
    // played out while a test runs) of `halfBlocks` half blocks, with a chunk
    // before its samples and one after them longer than a block, which a
    // stream that ran to the end of the file would take for sound.
    std::string Piece(const std::string& name, int halfBlocks, long* dataOffset) {
        std::vector<int16_t> s(size_t(halfBlocks) * size_t(kBlock) / 4, 1234);
        const std::string head = Chunk("fmt ", FmtBody(1, 2, 8000, 16)) + Chunk("LIST", std::string(22, 'i'));
        const std::string file = Riff(head + Chunk("data", Samples16(s)) + Chunk("LIST", std::string(size_t(kBlock) + 4000, 'z')));
        if (dataOffset) *dataOffset = long(12 + head.size() + 8);
        return Write(name, file);
    }
    static long FilePos() { return MusicFile ? std::ftell(MusicFile) : -1; }
    static ALint Queued() { return SourceInt(kuvo::kMusicSource, AL_BUFFERS_QUEUED); }

    // Points the game at this test's folder, so PlayMusic finds its pieces in
    // the returned audio folder; the game's own folder comes back afterwards.
    std::string GameAudioFolder() {
        std::memcpy(savedDir_, ThisGame.ProgramDir, sizeof savedDir_);
        savedNumber_ = ThisGame.GameNumber;
        restore_ = true;
        std::snprintf(ThisGame.ProgramDir, sizeof ThisGame.ProgramDir, "%s", dir_.c_str());
        ThisGame.GameNumber = 559;
        const std::string audio = dir_ + "/Data/559/audio";
        EXPECT_TRUE(MakeDirs(audio));
        return audio;
    }
    void TearDown() override {
        if (restore_) {
            std::memcpy(ThisGame.ProgramDir, savedDir_, sizeof savedDir_);
            ThisGame.GameNumber = savedNumber_;
        }
        AudioFixture::TearDown();
    }

private:
    char savedDir_[sizeof ThisGame.ProgramDir] = {};
    int savedNumber_ = 0;
    bool restore_ = false;
};

TEST_F(AudioMusic, WavPieceStreamsOnlyItsDataChunkAndLoops) {
    long data = 0;
    const std::string path = Piece("loop.wav", 5, &data);  // 2.5 blocks
    ASys.MusicPitchSys = 3;
    ASys.MusicVolumeSys = 0.2f;
    ASys.MusicPanSys = 0.4f;
    ASys.PlayMusic_Wav_Sys(path.c_str(), 1);

    EXPECT_EQ(ASys.MusicMode, 1);
    EXPECT_EQ(MusicFileBegin, data);
    EXPECT_EQ(MusicFileEnd, data + 5 * kBlock / 2);
    EXPECT_EQ(MusicBufferStats[1], AL_FORMAT_STEREO16);
    EXPECT_EQ(MusicBufferStats[4], 8000);
    EXPECT_EQ(ASys.MusicPitchSys, 1.0f);
    EXPECT_EQ(ASys.MusicVolumeSys, 1.0f);
    EXPECT_EQ(ASys.MusicPanSys, 0.0f);
    EXPECT_EQ(FilePos(), data + kBlock);
    EXPECT_EQ(MusicBufferTick, -2);
    EXPECT_EQ(ASys.MusicNextBuffer, 1);
    EXPECT_EQ(Queued(), 1);
    EXPECT_EQ(SourceInt(kuvo::kMusicSource, AL_SOURCE_STATE), AL_PLAYING);

    // The second block leaves less than a block: the piece returns to its
    // first sample, and the last half block is never played.
    ASys.BufferMusic_Wav_Sys();
    EXPECT_EQ(FilePos(), data);
    ASys.BufferMusic_Wav_Sys();
    EXPECT_EQ(FilePos(), data + kBlock);
    ASys.BufferMusic_Wav_Sys();
    EXPECT_EQ(Queued(), 4);
    EXPECT_EQ(MusicBufferTick, 1);
    EXPECT_EQ(FilePos(), data);
    // A full queue waits for a played block.
    ASys.BufferMusic_Wav_Sys();
    EXPECT_EQ(Queued(), 4);
    EXPECT_EQ(FilePos(), data);
    EXPECT_EQ(ASys.MusicMode, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(BufferInt(MusicBuffer[i], AL_SIZE), kBlock) << i;
}

TEST_F(AudioMusic, WavPieceWithoutRepeatEndsWithItsDataChunk) {
    long data = 0;
    const std::string path = Piece("once.wav", 4, &data);  // exactly 2 blocks
    ASys.PlayMusic_Wav_Sys(path.c_str(), 0);
    EXPECT_EQ(ASys.MusicMode, 1);
    ASys.BufferMusic_Wav_Sys();
    EXPECT_EQ(ASys.MusicMode, 0);
    EXPECT_EQ(Queued(), 2);
    // Later frames read nothing more and only re-apply the settings.
    const long at = FilePos();
    ASys.MusicPitchSys = 1.5f;
    ASys.MusicVolumeSys = 0.5f;
    ASys.MusicLevelSys = 0.6f;
    ASys.MusicPanSys = 0.25f;
    ASys.HandleMusicSys();
    EXPECT_EQ(FilePos(), at);
    EXPECT_EQ(Queued(), 2);
    EXPECT_FLOAT_EQ(SourceFloat(kuvo::kMusicSource, AL_PITCH), 1.5f);
    EXPECT_FLOAT_EQ(SourceFloat(kuvo::kMusicSource, AL_GAIN), 0.3f);
    float pos[3] = {9, 9, 9};
    alGetSourcefv(ALsource[kuvo::kMusicSource], AL_POSITION, pos);
    EXPECT_FLOAT_EQ(pos[0], -0.25f);
}

TEST_F(AudioMusic, FailedStartsLeaveTheRunningPiece) {
    long data = 0;
    const std::string good = Piece("good.wav", 5, &data);
    const std::string badHeader =
        Write("bad.wav", Riff(Chunk("fmt ", FmtBody(1, 0, 8000, 16)) + Chunk("data", std::string(40000, 'x'))));
    const std::string noData = Write("nodata.wav", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16))));
    const std::string wide = Write("24bit.wav", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 24)) + Chunk("data", std::string(60000, 'x'))));
    const std::string ogg = dir_ + "/tone.ogg";
    ASSERT_TRUE(WriteOgg(ogg, 2, 44100, Sine(4410, 2, 10, 8000)));
    ASys.PlayMusic_Wav_Sys(good.c_str(), 1);
    for (int i = 0; i < 3; ++i) ASys.HandleMusicSys();  // a full queue
    ASSERT_EQ(MusicBufferTick, 1);
    FILE* running = MusicFile;
    const int fds = OpenFdCount();

    const std::string missing = dir_ + "/missing.wav";
    const std::string log = Logged([&] {
        ASys.PlayMusic_Wav_Sys(badHeader.c_str(), 1);
        ASys.PlayMusic_Wav_Sys(noData.c_str(), 1);
        ASys.PlayMusic_Wav_Sys(wide.c_str(), 1);
        ASys.PlayMusic_Wav_Sys(missing.c_str(), 1);
        ASys.PlayMusic_Ogg_Sys((dir_ + "/missing.ogg").c_str(), 1);
        ASys.PlayMusic_Ogg_Sys(dir_.c_str(), 1);  // a folder
        // A broken installation: no decoder program where the game looks.
        char kept[sizeof MusicDecoderPath];
        std::memcpy(kept, MusicDecoderPath, sizeof kept);
        std::snprintf(MusicDecoderPath, sizeof MusicDecoderPath, "%s/no-such-decoder", dir_.c_str());
        ASys.PlayMusic_Ogg_Sys(ogg.c_str(), 1);
        std::memcpy(MusicDecoderPath, kept, sizeof kept);
    });
    // One line for each refused file, naming it where the line has room.
    for (const std::string& wav : {badHeader, noData, wide}) EXPECT_TRUE(HasLine(log, "Error Reading Wave - " + wav)) << log;
    EXPECT_TRUE(HasLine(log, "Error Opening Wave - " + missing)) << log;
    size_t oggLines = 0;
    for (size_t at = log.find("> Error Opening Ogg\n"); at != std::string::npos; at = log.find("> Error Opening Ogg\n", at + 1))
        ++oggLines;
    EXPECT_EQ(oggLines, 3u) << log;
    size_t lines = 0;
    for (char ch : log) lines += ch == '\n';
    EXPECT_EQ(lines, 7u) << log;
    EXPECT_EQ(ASys.MusicMode, 1);
    EXPECT_EQ(MusicFile, running);
    EXPECT_EQ(MusicFileBegin, data);
    EXPECT_EQ(MusicBufferStats[4], 8000);
    EXPECT_EQ(OpenFdCount(), fds);
    EXPECT_TRUE(NoChildProcessesWithin(2));

    // The failed start stopped the source and emptied its queue; the next
    // frame carries the running piece on from where its file stands.
    EXPECT_EQ(Queued(), 0);
    ASSERT_EQ(FilePos(), data);
    ASys.HandleMusicSys();
    EXPECT_EQ(Queued(), 1);
    EXPECT_EQ(FilePos(), data + kBlock);
    EXPECT_EQ(SourceInt(kuvo::kMusicSource, AL_SOURCE_STATE), AL_PLAYING);
}

// The start does not wait for the decoder: the piece's first block is
// queued when it comes, a full block of 16,384 values whatever the channel
// count, with the piece's layout.
TEST_F(AudioMusic, OggBlocksCarryEveryDecodedValue) {
    struct Case {
        int channels;
        int format;
    };
    for (const Case c : {Case{1, AL_FORMAT_MONO16}, Case{2, AL_FORMAT_STEREO16}}) {
        SCOPED_TRACE(c.channels);
        const std::string path = dir_ + "/tone" + std::to_string(c.channels) + ".ogg";
        ASSERT_TRUE(WriteOgg(path, c.channels, 44100, Sine(44100, c.channels, 440, 8000)));
        const auto started = std::chrono::steady_clock::now();
        ASys.PlayMusic_Ogg_Sys(path.c_str(), 1);
        EXPECT_EQ(ASys.MusicMode, 2);
        EXPECT_NE(OggFile, nullptr);
        while (Queued() == 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASys.HandleMusicSys();
        }
        ASSERT_EQ(Queued(), 1);
        EXPECT_EQ(MusicBufferStats[1], c.format);
        EXPECT_EQ(MusicBufferStats[4], 44100);
        EXPECT_EQ(MusicBufferStats[5], c.channels);
        EXPECT_EQ(BufferInt(MusicBuffer[0], AL_SIZE), 2 * kuvo::kOggBlockValues);
        EXPECT_EQ(BufferInt(MusicBuffer[0], AL_CHANNELS), c.channels);
        ASys.StopMusicSys();
    }
}

TEST_F(AudioMusic, OggPieceWithoutRepeatEnds) {
    const std::string path = dir_ + "/short.ogg";
    ASSERT_TRUE(WriteOgg(path, 1, 44100, Sine(8820, 1, 20, 8000)));
    const OggRun run = PlayOgg(path, 0);
    EXPECT_EQ(run.mode, 0);
    EXPECT_EQ(run.log.find("Error"), std::string::npos) << run.log;
    // Every sample of the piece was queued, in the first block.
    EXPECT_EQ(run.blocks, 1);
    EXPECT_EQ(run.values.size(), 8820u);
    EXPECT_EQ(OggFile, nullptr);
    EXPECT_TRUE(NoChildProcessesWithin(2));
}

// A chained piece plays link after link, whatever their layouts: a link of
// another layout waits for the queue of the one before to play out (a queue
// takes one layout), then plays in full at its own rate; with repeat the
// piece goes round from its first sample.
TEST_F(AudioMusic, ChainedLinksPlayWhateverTheirLayout) {
    const std::string a = dir_ + "/a.ogg", b = dir_ + "/b.ogg", mono = dir_ + "/mono.ogg";
    ASSERT_TRUE(WriteOgg(a, 2, 44100, Sine(4410, 2, 10, 8000)));
    ASSERT_TRUE(WriteOgg(b, 2, 44100, Sine(4410, 2, 30, 8000)));
    ASSERT_TRUE(WriteOgg(mono, 1, 22050, Sine(2205, 1, 10, 8000)));
    const std::string same = dir_ + "/same.ogg", mixed = dir_ + "/mixed.ogg";
    ASSERT_TRUE(WriteChainedOgg(same, {a, b}));
    ASSERT_TRUE(WriteChainedOgg(mixed, {a, mono, b}));

    const std::vector<int16_t> first = StreamedOgg(a, 0, SIZE_MAX);
    ASSERT_EQ(first.size(), 2u * 4410);
    const std::vector<int16_t> second = StreamedOgg(b, 0, SIZE_MAX);
    const std::vector<int16_t> middle = StreamedOgg(mono, 0, SIZE_MAX);
    ASSERT_EQ(middle.size(), 2205u);
    EXPECT_EQ(StreamedOgg(same, 0, SIZE_MAX).size(), 2u * 8820);
    std::vector<int16_t> whole = first;
    whole.insert(whole.end(), middle.begin(), middle.end());
    whole.insert(whole.end(), second.begin(), second.end());
    const OggRun once = PlayOgg(mixed, 0);
    EXPECT_EQ(once.values, whole);
    EXPECT_EQ(once.rates, (std::vector<int>{44100, 22050, 44100}));
    EXPECT_EQ(once.log.find("Error"), std::string::npos) << once.log;
    const OggRun looped = PlayOgg(mixed, 1, 2);
    ASSERT_EQ(looped.passEnds, (std::vector<size_t>{whole.size(), 2 * whole.size()}));
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), looped.values.begin() + long(whole.size())));
}

// The same kind of chain played as the game plays it, a step every few
// milliseconds with the source playing: a link of another layout waits for
// the queue before it to play out, and nothing is refused or lost.
TEST_F(AudioMusic, ALayoutChangeWaitsForTheQueueToPlayOut) {
    const std::string a = dir_ + "/a.ogg", mono = dir_ + "/mono.ogg", mixed = dir_ + "/mixed.ogg";
    ASSERT_TRUE(WriteOgg(a, 2, 44100, Sine(22050, 2, 50, 8000)));
    ASSERT_TRUE(WriteOgg(mono, 1, 22050, Sine(11025, 1, 50, 8000)));
    ASSERT_TRUE(WriteChainedOgg(mixed, {a, mono, a}));
    std::vector<int16_t> whole = StreamedOgg(a, 0, SIZE_MAX);
    const std::vector<int16_t> middle = StreamedOgg(mono, 0, SIZE_MAX);
    whole.insert(whole.end(), middle.begin(), middle.end());
    whole.insert(whole.end(), whole.begin(), whole.begin() + 2 * 22050);

    std::vector<int16_t> heard;
    const std::string log = Logged([&] {
        // Each call queues a block at most; the start may queue the first,
        // when the decoder is quicker than the game's thread.
        long queued = MusicBlocksQueued;
        auto take = [&] {
            if (MusicBlocksQueued == queued) return;
            queued = MusicBlocksQueued;
            const ALuint buffer = MusicBuffer[(ASys.MusicNextBuffer + kuvo::kMusicBuffers - 1) % kuvo::kMusicBuffers];
            heard.insert(heard.end(), MusicStreamBlock, MusicStreamBlock + BufferInt(buffer, AL_SIZE) / 2);
        };
        ASys.PlayMusic_Ogg_Sys(mixed.c_str(), 0);
        take();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && (ASys.MusicMode == 2 || Queued() > 0)) {
            ASys.HandleMusicSys();
            take();
            if (ASys.MusicMode != 2 && SourceInt(kuvo::kMusicSource, AL_SOURCE_STATE) != AL_PLAYING) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(log, "");
    EXPECT_EQ(heard, whole);
    EXPECT_EQ(MusicBufferStats[4], 44100);
}

// A file the decoder refuses ends its piece before its first block with one
// line, as a decoder that dies then does; files of more than two channels
// among them, and chains of other codecs' links alone, however long.
TEST_F(AudioMusic, FilesTheDecoderRefusesEndThePieceWithOneLine) {
    const std::string junk = Write("bad.ogg", std::string(5000, 'q'));
    const std::string empty = Write("empty.ogg", "");
    const std::string surround = dir_ + "/surround.ogg";
    ASSERT_TRUE(WriteOgg(surround, 3, 44100, Sine(44100, 3, 440, 8000)));
    const std::string opus = dir_ + "/opus.ogg", flac = dir_ + "/flac.ogg", others = dir_ + "/others.ogg";
    ASSERT_TRUE(WriteOtherCodecOgg(opus, OtherCodec::Opus, 1.0));
    ASSERT_TRUE(WriteOtherCodecOgg(flac, OtherCodec::Flac, 1.0));
    std::vector<std::string> links;
    for (int k = 0; k < 1000; ++k) links.push_back(k % 2 ? flac : opus);
    ASSERT_TRUE(WriteChainedOgg(others, links));
    for (const std::string& path : {junk, empty, surround, opus, others}) {
        SCOPED_TRACE(path);
        const OggRun run = PlayOgg(path, 1);
        EXPECT_EQ(run.mode, 0);
        EXPECT_EQ(run.blocks, 0);
        EXPECT_TRUE(HasLine(run.log, "Error Opening Ogg")) << run.log;
        EXPECT_EQ(std::count(run.log.begin(), run.log.end(), '\n'), 1) << run.log;
    }
    EXPECT_TRUE(NoChildProcessesWithin(2));
}

TEST_F(AudioMusic, StopMusicReleasesThePiece) {
    const std::string wav = Piece("stop.wav", 5, nullptr);
    const std::string ogg = dir_ + "/stop.ogg";
    ASSERT_TRUE(WriteOgg(ogg, 2, 44100, Sine(4410, 2, 10, 8000)));
    const int fds = OpenFdCount();
    for (const std::string& path : {wav, ogg}) {
        if (path == wav)
            ASys.PlayMusic_Wav_Sys(path.c_str(), 1);
        else
            ASys.PlayMusic_Ogg_Sys(path.c_str(), 1);
        // A WAV piece holds its file; an Ogg piece its decoder's pipe and
        // the pidfd that holds the decoder.
        EXPECT_EQ(OpenFdCount(), fds + (path == wav ? 1 : 2));
        ASys.StopMusicSys();
        EXPECT_EQ(ASys.MusicMode, 0);
        EXPECT_EQ(ASys.MusicNextBuffer, 0);
        EXPECT_EQ(MusicFile, nullptr);
        EXPECT_EQ(OggFile, nullptr);
        EXPECT_EQ(Queued(), 0);
        // The pidfd of a decoder killed but not gone yet goes when it is reaped.
        EXPECT_TRUE(NoChildProcessesWithin(2));
        EXPECT_EQ(OpenFdCount(), fds);
        ASys.HandleMusicSys();  // nothing left to read
        EXPECT_EQ(Queued(), 0);
    }
}

TEST_F(AudioMusic, AThousandStartsKeepTheFileCount) {
    const std::string audio = GameAudioFolder();
    Write("Data/559/audio/a.wav", Wav16(2, 8000, Sine(kBlock, 2, 100, 5000)));
    ASSERT_TRUE(WriteOgg(audio + "/b.ogg", 2, 44100, Sine(4410, 2, 10, 8000)));

    const std::set<ALuint> names(MusicBuffer, MusicBuffer + kuvo::kMusicBuffers);
    const int fds = OpenFdCount();
    const char* pieces[] = {"a.wav", "b.ogg", "missing.wav", "missing.ogg"};
    Logged([&] {
        for (int i = 0; i < 1000; ++i) {
            ThisGame.PlayMusic(pieces[i % 4]);
            ThisGame.MusicHandler();
        }
    });
    // The running piece's decoder, and the few ended last that have not
    // gone yet (each start reaps those that have): 250 starts never pile up,
    // nor do their descriptors (the running decoder's pipe and pidfd, and a
    // pidfd for each not yet gone).
    const size_t decoders = ChildProcesses().size();
    EXPECT_LT(decoders, 25u);
    EXPECT_GE(OpenFdCount(), fds + 2);
    EXPECT_LE(OpenFdCount(), fds + 2 + int(decoders));
    ThisGame.StopMusic();
    EXPECT_TRUE(NoChildProcessesWithin(2));
    EXPECT_EQ(OpenFdCount(), fds);
    EXPECT_EQ(std::set<ALuint>(MusicBuffer, MusicBuffer + kuvo::kMusicBuffers), names);
}

// Blocks of a 192 kHz mono piece last 43 ms, so the queue turns over while
// the test waits; the four buffer names must survive the rotation, a stall
// while the queue fills, and restarts part way round.
TEST_F(AudioMusic, BufferNamesSurviveRotationAndRestarts) {
    const std::string path = Write("fast.wav", Wav16(1, 192000, Sine(8 * kBlock / 2, 1, 64, 3000)));
    const std::set<ALuint> names(MusicBuffer, MusicBuffer + kuvo::kMusicBuffers);
    ASSERT_EQ(names.size(), 4u);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASys.PlayMusic_Wav_Sys(path.c_str(), 1);
        // A stall before the queue is full: its first block plays out.
        if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int queuedBlocks = 1;
        while (queuedBlocks < 6 + round && std::chrono::steady_clock::now() < deadline) {
            const int tick = MusicBufferTick;
            ASys.HandleMusicSys();
            if (MusicBufferTick != tick) ++queuedBlocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GE(queuedBlocks, 6 + round) << "the silent device never played a block";
        EXPECT_EQ(std::set<ALuint>(MusicBuffer, MusicBuffer + kuvo::kMusicBuffers), names);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
    ASys.StopMusicSys();
    EXPECT_EQ(std::set<ALuint>(MusicBuffer, MusicBuffer + kuvo::kMusicBuffers), names);
    EXPECT_EQ(Queued(), 0);
}

// A stall long enough to drain the queue: the played blocks come off before
// the source starts again, so it plays the next block of the piece rather
// than the stale ones.
TEST_F(AudioMusic, ADrainedQueueRestartsWithTheNextBlock) {
    const std::string head = Chunk("fmt ", FmtBody(1, 1, 192000, 16));
    const long data = long(12 + head.size() + 8);
    const std::string path = Write("drain.wav", Riff(head + Chunk("data", Samples16(Sine(8 * kBlock / 2, 1, 64, 3000)))));
    ASys.PlayMusic_Wav_Sys(path.c_str(), 1);
    for (int i = 0; i < 3; ++i) ASys.HandleMusicSys();
    ASSERT_EQ(Queued(), 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SourceInt(kuvo::kMusicSource, AL_SOURCE_STATE) == AL_PLAYING && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(SourceInt(kuvo::kMusicSource, AL_SOURCE_STATE), AL_STOPPED);
    ASSERT_EQ(FilePos(), data + 4 * kBlock);

    ASys.HandleMusicSys();
    EXPECT_EQ(Queued(), 1);
    EXPECT_EQ(SourceInt(kuvo::kMusicSource, AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(FilePos(), data + 5 * kBlock);
    EXPECT_EQ(MusicBufferTick, -2);
    EXPECT_EQ(SourceInt(kuvo::kMusicSource, AL_SOURCE_STATE), AL_PLAYING);
}

}  // namespace
