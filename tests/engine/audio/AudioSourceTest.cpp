/*
 * Checks playback of a main clip and of one-shots by stepping a world in quarter-second frames and
 * comparing what the source reports with the voices the audio system lists for the mixer. Each
 * test starts with one source on a "speaker" object, with a two-second clip set but not playing.
 * Time moves only through the stepping calls, so the expected positions and end times follow from
 * the number of frames. The clip library is static and is cleared around each test.
 */
#include "support/WorldFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

#include <algorithm>

using namespace engine;

namespace {

// Frames of a quarter second keep the clock sums exact.
constexpr double Quarter = 0.25;

class AudioSourceTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the object below is created in its world.
        WorldFixture::SetUp();
        AudioClipLibrary::Clear();
        music = AudioClipLibrary::Register("music", 2.0f, 7);
        click = AudioClipLibrary::Register("click", 0.5f);
        jingle = AudioClipLibrary::Register("jingle", 1.0f);
        object = &world->CreateObject("speaker");
        source = &object->AddComponent<AudioSource>();
        source->clip = music;
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        AudioClipLibrary::Clear();
    }
    // Advances n frames of 0.25 s, so four of them make one second and eight play the music clip
    // through.
    void Quarters(int n) { Step(n, Quarter); }
    std::vector<AudioVoice> Voices() { return world->System<AudioSystem>().Voices(); }

    AudioClipPtr music, click, jingle;
    GameObject* object = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, ClipLibraryFindsRegisteredClipsByName)
{
    EXPECT_EQ(AudioClipLibrary::Find("music"), music);
    EXPECT_EQ(music->mixerId, 7u);
    EXPECT_EQ(AudioClipLibrary::Find("none"), nullptr);
    EXPECT_EQ(AudioClipLibrary::Register("", 1.0f), nullptr);
    EXPECT_TRUE(Logged("without a name", LogLevel::Error));
}

TEST_F(AudioSourceTest, ANonLoopingClipPlaysForItsLengthInRealTime)
{
    struct Case {
        const char* name;
        float timeScale;
    } cases[] = {{"normal time", 1.0f}, {"time stopped", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->time().timeScale = c.timeScale;
        // The second case starts from the silence the first one ended in, so the same source
        // serves both.
        source->Play();
        EXPECT_TRUE(source->IsPlaying());
        // Seven frames reach 1.75 s of the 2 s clip and the eighth reaches its end. The case with
        // a time scale of 0 expects the same numbers, so playback must not use scaled time.
        Quarters(7);
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_DOUBLE_EQ(source->PlaybackTime(), 1.75);
        Quarters(1);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_TRUE(Voices().empty());
    }
}

TEST_F(AudioSourceTest, LoopingClipWrapsUntilStopped)
{
    source->loop = true;
    source->Play();
    // Ten frames are 2.5 s, one whole pass of 2 s and 0.5 s into the next.
    Quarters(10);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->PlaybackTime(), 0.5);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(Voices().empty());
}

TEST_F(AudioSourceTest, PlayRestartsFromTheBeginningAsANewVoice)
{
    source->Play();
    Quarters(4);
    // The voice id is what tells a restart from the old voice being moved back to position 0.
    const std::uint64_t first = Voices().at(0).id;
    source->Play();
    EXPECT_DOUBLE_EQ(source->PlaybackTime(), 0.0);
    EXPECT_NE(Voices().at(0).id, first);
    // 1.75 s after the restart is 2.75 s after the first Play, so a length counted from the first
    // Play would have ended the clip by now.
    Quarters(7);
    EXPECT_TRUE(source->IsPlaying()) << "the length counts from the restart";
    Quarters(1);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PlayWithoutAClipPlaysNothing)
{
    source->clip = nullptr;
    source->Play();
    source->PlayOneShot(nullptr);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(Voices().empty());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEndOnTheirOwnWithoutTouchingTheMainClip)
{
    // The source volume multiplies the scale of each one-shot: 0.5 * 0.5 gives 0.25 for the first
    // click, while 0.5 * 4.0 gives 2.0 and is capped at 1.0.
    source->SetVolume(0.5f);
    source->PlayOneShot(click, 0.5f);
    EXPECT_FALSE(source->IsPlaying()) << "one-shots are not the main clip";
    Quarters(1);
    source->PlayOneShot(jingle);
    source->PlayOneShot(click, 4.0f);
    EXPECT_EQ(source->clip, music);
    EXPECT_EQ(source->OneShotCount(), 3u);

    auto voices = Voices();
    // Voices come in the order they were started: index 0 is the first click, one frame in, and
    // index 2 is the second click.
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_TRUE(std::all_of(voices.begin(), voices.end(), [](const AudioVoice& v) { return v.oneShot && !v.loop; }));
    EXPECT_FLOAT_EQ(voices[0].volume, 0.25f);
    EXPECT_DOUBLE_EQ(voices[0].position, 0.25);
    EXPECT_FLOAT_EQ(voices[2].volume, 1.0f) << "a scaled voice is still at most full volume";

    Quarters(1); // the first click has played its half second
    EXPECT_EQ(source->OneShotCount(), 2u);
    Quarters(1); // so has the second
    EXPECT_EQ(source->OneShotCount(), 1u);
    // The jingle began at 0.25 s and lasts 1 s, so it ends at 1.25 s, the fifth frame of this
    // test.
    Quarters(2);
    EXPECT_EQ(source->OneShotCount(), 0u);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheMainClipAndStopEndsThemAll)
{
    source->loop = true;
    source->Play();
    source->PlayOneShot(click);
    source->PlayOneShot(click);
    EXPECT_EQ(Voices().size(), 3u);
    source->Stop();
    EXPECT_EQ(source->OneShotCount(), 0u);
    EXPECT_TRUE(Voices().empty());
}

TEST_F(AudioSourceTest, VolumeIsClampedAndAppliesToWhatPlays)
{
    source->Play();
    struct Case {
        float set;
        float expected;
    } cases[] = {{-1.0f, 0.0f}, {0.3f, 0.3f}, {2.0f, 1.0f}};
    for (const Case& c : cases) {
        source->SetVolume(c.set);
        EXPECT_FLOAT_EQ(source->Volume(), c.expected) << c.set;
        // The voice was started before the volume changed, so a new volume must reach voices that
        // are already playing.
        EXPECT_FLOAT_EQ(Voices().at(0).volume, c.expected) << c.set;
    }
}

TEST_F(AudioSourceTest, DisablingTheSourceOrItsObjectSilencesItAndADisabledSourceWillNotPlay)
{
    struct Case {
        const char* name;
        void (*disable)(AudioSource&);
        void (*enable)(AudioSource&);
    } cases[] = {
        {"component", [](AudioSource& s) { s.SetEnabled(false); }, [](AudioSource& s) { s.SetEnabled(true); }},
        {"object", [](AudioSource& s) { s.gameObject().SetActive(false); },
         [](AudioSource& s) { s.gameObject().SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases look for the same warning, so the first one's line must not be left to
        // satisfy the second.
        logLines.clear();
        // A looping clip never ends by itself, so the silence checked below can only come from
        // disabling.
        source->loop = true;
        source->Play();
        source->PlayOneShot(click);
        c.disable(*source);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_EQ(source->OneShotCount(), 0u);
        EXPECT_TRUE(Voices().empty());
        source->Play();
        source->PlayOneShot(click);
        EXPECT_TRUE(Logged("source is disabled", LogLevel::Warning));
        EXPECT_FALSE(source->IsPlaying());
        c.enable(*source);
        Quarters(1);
        EXPECT_FALSE(source->IsPlaying()) << "enabling again does not resume";
    }
}

TEST_F(AudioSourceTest, ADestroyedSourceLeavesNoVoice)
{
    source->loop = true;
    source->Play();
    source->PlayOneShot(jingle);
    world->Destroy(*object);
    // Voices must be gone after one frame; the count of sources is checked only after a second
    // one.
    Quarters(1);
    EXPECT_TRUE(Voices().empty());
    Quarters(1);
    EXPECT_EQ(world->System<AudioSystem>().SourceCount(), 0u);
}

// Plays a sibling source from its Awake, before the sibling has been enabled.
struct PlaysOnAwake : Component {
protected:
    void Awake() override
    {
        // The source is used without a null check, so this Awake must not run before the source
        // has been added and given its clip.
        auto* s = gameObject().GetComponent<AudioSource>();
        s->loop = true;
        s->Play();
    }
};

TEST_F(AudioSourceTest, ASiblingsAwakeMayPlayASourceThatIsNotEnabledYet)
{
    const AudioClipPtr clip = music;
    GameObject& built = world->CreateObject("menu", nullptr, [clip](GameObject& root) {
        // Added ahead of the source on purpose: its Awake then calls Play on a sibling that is not
        // enabled yet. That must neither be refused as disabled nor be silenced when the source is
        // enabled afterwards.
        root.AddComponent<PlaysOnAwake>();
        root.AddComponent<AudioSource>().clip = clip;
    });
    EXPECT_TRUE(built.GetComponent<AudioSource>()->IsPlaying());
    Quarters(10);
    EXPECT_TRUE(built.GetComponent<AudioSource>()->IsPlaying());
    EXPECT_FALSE(Logged("disabled", LogLevel::Warning));
}

TEST_F(AudioSourceTest, VoicesTellTheMixerWhatSoundsWhere)
{
    source->loop = true;
    source->SetVolume(0.8f);
    source->Play();
    Quarters(3);
    const auto voices = Voices();
    ASSERT_EQ(voices.size(), 1u);
    const AudioVoice& v = voices[0];
    EXPECT_EQ(v.source, source);
    EXPECT_EQ(v.clip, music);
    EXPECT_FLOAT_EQ(v.volume, 0.8f);
    EXPECT_DOUBLE_EQ(v.position, 0.75);
    EXPECT_TRUE(v.loop);
    EXPECT_FALSE(v.oneShot);
}

} // namespace
