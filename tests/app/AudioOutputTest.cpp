// The mixer behind the World's sources, heard through SDL's disk driver, which writes what the
// device would play into a file: the shipped clips load with their lengths, a loud source is heard
// and a silenced one is not, and without a device (or in a silent run) the game still gets every
// clip and plays nothing.

#include "app/AudioOutput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "support/WorldFixture.h"

namespace app {
namespace {

const std::filesystem::path ShippedClips = std::filesystem::path(SQUADLANES_CONTENT_DIR) / "audio";

// The clip library and the SDL environment variables belong to the whole process, so both are put
// back after each test. The variables have to be set before an AudioOutput is made, since SDL
// consults them when it opens the audio device.
class AudioOutputTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        engine::AudioClipLibrary::Clear();
        mixFile = dataFolder / "mix.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", mixFile.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        engine::AudioClipLibrary::Clear();
        WorldFixture::TearDown();
    }

    // Clips that the library does not have are left out, so the size of the map tells how many of
    // the nine were loaded.
    std::map<std::string, float> ClipLengths() const
    {
        std::map<std::string, float> lengths;
        for (const char* name : {"click", "clone_add", "clone_remove", "gun_change", "bullet_change", "level_complete",
                                 "level_fail", "music_menu", "music_gameplay"})
            if (engine::AudioClipPtr clip = engine::AudioClipLibrary::Find(name)) lengths[name] = clip->length;
        return lengths;
    }

    // Plays what `start` starts for about `seconds` of real time, frame by frame as the app does,
    // and returns the loudest sample the device was given (16-bit, 0..32767).
    int LoudestHeard(const std::function<void(engine::GameObject&)>& start, double seconds)
    {
        int loudest = 0;
        {
            AudioOutput output(false);
            // -1 means that no device could be opened, which differs from 0, a device that was fed
            // pure silence. Callers must skip on it before judging loudness.
            if (output.IsSilent()) return -1;
            output.LoadClips(ShippedClips);
            engine::GameObject& speaker = world->CreateObject("Speaker");
            start(speaker);
            // World time moves by the stepped amount, but the device takes its sound in real time,
            // so every frame also waits 16 ms. For 0.4 seconds that makes 24 frames.
            for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
                Step(1, 1.0 / 60.0);
                output.Update(*world);
                SDL_Delay(16);
            }
            world->Destroy(speaker);
            Step();
        } // closing the device writes the last of the mix
        std::ifstream in(mixFile, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An empty mix would give a loudest sample of 0 and pass for silence, so the amount of
        // data is checked first.
        EXPECT_GT(bytes.size(), 4096u) << "the device was fed";
        // Samples are two bytes each, and the bound on i + 1 drops an odd byte at the end. Copying
        // with memcpy avoids reading the char buffer through a pointer of another type.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            std::int16_t sample = 0;
            std::memcpy(&sample, &bytes[i], 2);
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        return loudest;
    }

    std::filesystem::path mixFile; // what the disk driver writes
};

TEST_F(AudioOutputTest, TheShippedClipsLoadWithTheSameLengthsLoudOrSilent)
{
    std::map<std::string, float> loud;
    {
        AudioOutput output(false);
        if (output.IsSilent()) GTEST_SKIP() << "this SDL has no disk audio driver";
        EXPECT_EQ(output.LoadClips(ShippedClips), 9);
        loud = ClipLengths();
    }
    // Emptied so that the second set of lengths can come only from the silent output's own load,
    // not from clips left by the first.
    engine::AudioClipLibrary::Clear();
    AudioOutput silent(true);
    EXPECT_TRUE(silent.IsSilent());
    EXPECT_EQ(silent.LoadClips(ShippedClips), 9);
    const std::map<std::string, float> quiet = ClipLengths();
    ASSERT_EQ(loud.size(), 9u);
    ASSERT_EQ(quiet.size(), 9u);
    for (const auto& [name, seconds] : loud) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(quiet.at(name), seconds, 0.01f) << "a silent run times its sounds as a window does";
        if (name.rfind("music_", 0) == 0) EXPECT_GT(seconds, 8.0f) << "a loop long enough not to nag";
        else EXPECT_LT(seconds, 2.0f) << "an effect stays short";
    }
}

TEST_F(AudioOutputTest, ALoudSourceIsHeardAndASilencedOneIsNot)
{
    const int heard = LoudestHeard([](engine::GameObject& o) {
        auto& source = o.AddComponent<engine::AudioSource>();
        source.clip = engine::AudioClipLibrary::Find("music_menu");
        source.loop = true;
        source.Play();
        source.PlayOneShot(engine::AudioClipLibrary::Find("click"));
    }, 0.6);
    if (heard < 0) GTEST_SKIP() << "this SDL has no disk audio driver";
    EXPECT_GT(heard, 3000) << "music and a click at full volume";

    // Removes the first run's mix, so that its music cannot be mistaken for sound from the
    // silenced source.
    std::filesystem::remove(mixFile);
    const int silenced = LoudestHeard([](engine::GameObject& o) {
        auto& source = o.AddComponent<engine::AudioSource>();
        // The volume is set before anything plays, because even a moment at full volume would
        // break the exact 0 expected below.
        source.SetVolume(0);
        source.clip = engine::AudioClipLibrary::Find("music_gameplay");
        source.loop = true;
        source.Play();
        source.PlayOneShot(engine::AudioClipLibrary::Find("level_complete"));
    }, 0.4);
    EXPECT_EQ(silenced, 0) << "volume 0 is silence, for the music track and the effect channels alike";
}

TEST_F(AudioOutputTest, WithoutADeviceTheGameGetsItsClipsAndHearsNothing)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The driver name set above does not exist, so opening the device fails. The output is then
    // silent although it was not asked to be, and it says so with a warning.
    AudioOutput output(false);
    EXPECT_TRUE(output.IsSilent());
    EXPECT_TRUE(Logged("the game plays without sound", engine::LogLevel::Warning));
    EXPECT_EQ(output.LoadClips(ShippedClips), 9);
    auto& source = world->CreateObject("Speaker").AddComponent<engine::AudioSource>();
    // The clip is found and can be played as usual; the absence of a voice after Update shows that
    // nothing reached a mixer.
    source.PlayOneShot(engine::AudioClipLibrary::Find("click"));
    Step();
    output.Update(*world);
    EXPECT_EQ(output.VoiceCount(), 0u);
    // A folder that cannot be read counts as zero clips with a warning, so the caller gets a
    // number back and no exception.
    EXPECT_EQ(output.LoadClips(dataFolder / "no-such-folder"), 0);
    EXPECT_TRUE(Logged("cannot read the sound folder", engine::LogLevel::Warning));
}

} // namespace
} // namespace app
