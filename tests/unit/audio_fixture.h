// The sound unit tests' fixture: a silent OpenAL device (OpenAL Soft's null
// driver) set up as start-up sets it up, a scratch folder for the files the
// tests write, and log capture. It never opens a real sound device.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_test_support.h"

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Read once per process by OpenAL, before its first device opens.
        setenv("ALSOFT_DRIVERS", "null", 1);
        audiotest::CloseAudio();
        ASSERT_TRUE(audiotest::OpenAudio()) << "no null OpenAL device";
        dir_ = audiotest::MakeTempDir("zindle-audio");
        ASSERT_FALSE(dir_.empty()) << "no scratch folder";
    }
    void TearDown() override {
        audiotest::CloseAudio();
        audiotest::RemoveTree(dir_);
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(audiotest::WriteBytes(path, bytes)) << path;
        return path;
    }

    template <class F>
    std::string Logged(F&& f) {
        ::testing::internal::CaptureStdout();
        f();
        return ::testing::internal::GetCapturedStdout();
    }

    static ALint SourceInt(int source, ALenum what) {
        ALint v = -12345;
        alGetSourcei(ALsource[source], what, &v);
        return v;
    }
    static float SourceFloat(int source, ALenum what) {
        float v = -12345;
        alGetSourcef(ALsource[source], what, &v);
        return v;
    }
    static ALint BufferInt(ALuint buffer, ALenum what) {
        ALint v = -12345;
        alGetBufferi(buffer, what, &v);
        return v;
    }

    // What came of an Ogg piece, block by block.
    struct OggRun {
        int mode = -1;                  // after the last step
        long passes = 0;                // returns to the start
        int blocks = 0;                 // blocks queued
        std::vector<int16_t> values;    // every value queued, in order
        std::vector<size_t> passEnds;   // values queued when each pass ended
        std::vector<int> rates;         // each block's rate
        std::vector<int> channels;      // each block's channels
        std::vector<size_t> blockEnds;  // values queued when each block was
        std::string log;
    };

    // Plays a piece until `passes` passes or `values` values are queued, or
    // it ends. Each refill step finds the source stopped, so a block that
    // has come from the decoder is queued at once, into the first buffer;
    // a step that finds none waits a millisecond. The decoder never makes
    // the game wait, so only a hang of the test's own would meet the deadline.
    static OggRun PlayOgg(const std::string& path, int repeat, long passes = LONG_MAX, size_t values = SIZE_MAX) {
        OggRun run;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        ::testing::internal::CaptureStdout();
        // A step that meets the mark of a return to the start goes on to
        // the next pass's first block.
        auto take = [&] {
            while (KuvoOggPasses() > run.passes) {
                ++run.passes;
                run.passEnds.push_back(run.values.size());
            }
            if (ASys.MusicNextBuffer == 1 && run.passes < passes) {
                const ALint bytes = BufferInt(MusicBuffer[0], AL_SIZE);
                run.values.insert(run.values.end(), MusicStreamBlock, MusicStreamBlock + (bytes > 0 ? bytes / 2 : 0));
                run.rates.push_back(BufferInt(MusicBuffer[0], AL_FREQUENCY));
                run.channels.push_back(BufferInt(MusicBuffer[0], AL_CHANNELS));
                run.blockEnds.push_back(run.values.size());
                ++run.blocks;
            }
        };
        ASys.PlayMusic_Ogg_Sys(path.c_str(), repeat);
        if (ASys.MusicMode == 2) take();
        while (ASys.MusicMode == 2 && run.passes < passes && run.values.size() < values &&
               std::chrono::steady_clock::now() < deadline) {
            alSourceStop(ALsource[kuvo::kMusicSource]);
            ASys.HandleMusicSys();
            if (ASys.MusicNextBuffer != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            take();
        }
        run.mode = ASys.MusicMode;
        run.log = ::testing::internal::GetCapturedStdout();
        ASys.StopMusicSys();
        EXPECT_LT(std::chrono::steady_clock::now(), deadline) << path << " never ended";
        return run;
    }

    // Every value the Ogg stream queues from the start of a piece, until
    // `values` are in or the piece ends (without repeat).
    static std::vector<int16_t> StreamedOgg(const std::string& path, int repeat, size_t values) {
        return PlayOgg(path, repeat, LONG_MAX, values).values;
    }

    std::string dir_;
};

// True when `log` holds a line whose text (after the line number) is `text`.
inline bool HasLine(const std::string& log, const std::string& text) {
    return log.find("> " + text + "\n") != std::string::npos;
}
