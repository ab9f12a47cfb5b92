/*
 * Checks when a scene load takes effect: at once outside a frame and a raise, but only at the
 * start of the next frame when asked for by a notice handler, an Update or a scene-loaded handler.
 * The fixture registers scene "A" with two Askers and scene "B" with one plain object, loads "A"
 * and steps once. A test then plants the request and watches "A"'s objects through Ref handles.
 * The notice is global, so Askers join it in OnEnable and must leave it in OnDisable.
 */
#include "engine/core/Scenes.h"

#include "engine/core/Notice.h"
#include "engine/core/World.h"
#include "support/WorldFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

Notice<> g_ping; // a notice whose handlers live in scene "A"

// Lives in scene "A": asks for scene "B" from where its case says, and hears every ping.
class Asker : public Component {
public:
    // Empty unless a test sets them, hence the check before each call.
    std::function<void(Asker&)> onPing, onUpdate;
    int pings = 0;

protected:
    void OnEnable() override { g_ping.Add<&Asker::HandlePing>(this); }
    void OnDisable() override { g_ping.Remove<&Asker::HandlePing>(this); }
    void Update() override
    {
        if (onUpdate) onUpdate(*this);
    }

private:
    void HandlePing()
    {
        ++pings;
        if (onPing) onPing(*this);
    }
};

class ScenesTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        world->Scenes().Register("A", [](World& w) {
            w.CreateObject("first").AddComponent<Asker>();
            w.CreateObject("second").AddComponent<Asker>();
        });
        world->Scenes().Register("B", [](World& w) { w.CreateObject("in B"); });
        ASSERT_TRUE(world->Scenes().LoadScene("A"));
        Step(); // started
    }
    // Dereferences the lookup unchecked, so it may be called only while scene "A" and its objects
    // exist.
    Asker& Get(const char* name) { return *world->FindObject(name)->GetComponent<Asker>(); }
};

enum class AskedFrom { ARaise, AnUpdate, ASceneLoadedHandler };

class ScenesDeferTest : public ScenesTest, public ::testing::WithParamInterface<AskedFrom> {};

TEST_P(ScenesDeferTest, ALoadAskedForThereWaitsForTheNextFrame)
{
    // A Ref turns false once its object is destroyed, so it can still be tested after the scene is
    // gone, where a raw pointer would dangle.
    Ref<GameObject> first(world->FindObject("first"));
    Ref<GameObject> second(world->FindObject("second"));
    switch (GetParam()) {
    case AskedFrom::ARaise:
        Get("first").onPing = [](Asker& a) { a.world().Scenes().LoadScene("B"); };
        // No Step is running here: the raise alone has to hold the load back.
        g_ping.Raise();
        // The handler after the asker heard the same raise, on a live object.
        EXPECT_EQ(Get("second").pings, 1);
        break;
    case AskedFrom::AnUpdate:
        Get("first").onUpdate = [](Asker& a) {
            a.world().Scenes().LoadScene("B");
            a.onUpdate = nullptr; // the asker is still alive after asking
        };
        Step();
        break;
    case AskedFrom::ASceneLoadedHandler:
        world->Scenes().AddLoadedHandler([this](const std::string& name) {
            // The name check keeps the later load of "B" from asking for "B" again.
            if (name == "A") world->Scenes().LoadScene("B");
        });
        ASSERT_TRUE(world->Scenes().LoadScene("A"));
        // Loading "A" again builds new objects, so the handles are taken afresh.
        first = Ref<GameObject>(world->FindObject("first"));
        second = Ref<GameObject>(world->FindObject("second"));
        break;
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "A");
    EXPECT_TRUE(Logged("loads at the start of the next frame", LogLevel::Warning));

    Step();
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "B");
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_NE(world->FindObject("in B"), nullptr);
    // Each Asker added one handler when enabled; zero shows that both were disabled on the way
    // out.
    EXPECT_EQ(g_ping.HandlerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(AskedFrom, ScenesDeferTest,
                         ::testing::Values(AskedFrom::ARaise, AskedFrom::AnUpdate, AskedFrom::ASceneLoadedHandler));

TEST_F(ScenesTest, OutsideAFrameAndARaiseALoadTakesEffectAtOnce)
{
    Ref<GameObject> first(world->FindObject("first"));
    ASSERT_TRUE(world->Scenes().LoadScene("B"));
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "B");
    EXPECT_FALSE(first);
    // A name nobody registered returns false and leaves the current scene in place.
    EXPECT_FALSE(world->Scenes().LoadScene("Nowhere"));
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "B");
}

} // namespace
} // namespace engine
