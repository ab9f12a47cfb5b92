#include "support/WorldFixture.h"

#include "engine/core/Notice.h"
#include "engine/core/Subscriptions.h"
#include "engine/core/World.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Process-wide notices, as the game's hub holds them.
Notice<int> g_counted;
Notice<> g_plain;

// Subscribes in OnEnable and clears in OnDisable, the shape every game component copies.
class Listener : public Component {
public:
    Listener(Log& log, std::string label) : _log(log), _label(std::move(label)) {}

    void Heard(int value) { _log.push_back(_label + std::to_string(value)); }
    void Pinged() const { _log.push_back(_label + "!"); }

    Subscriptions subscriptions;

protected:
    void OnEnable() override
    {
        subscriptions.Add<&Listener::Heard>(g_counted, this);
        subscriptions.Add<&Listener::Pinged>(g_plain, this);
    }
    void OnDisable() override { subscriptions.Clear(); }

private:
    Log& _log;
    std::string _label;
};

// Owns a notice of its own, as a roster component does.
class Owner : public Component {
public:
    Notice<int> changed;
};

class SubscriptionsTest : public testing_support::WorldFixture {
protected:
    Log log;

    Listener& Place(const std::string& label)
    {
        return world->CreateObject(label).AddComponent<Listener>(log, label);
    }
    Log Raise(int value)
    {
        log.clear();
        g_counted.Raise(value);
        return std::exchange(log, {});
    }

    void TearDown() override
    {
        WorldFixture::TearDown();
        // Whatever a test did, no handler may outlive its World.
        EXPECT_EQ(g_counted.HandlerCount(), 0u);
        EXPECT_EQ(g_plain.HandlerCount(), 0u);
    }
};

TEST_F(SubscriptionsTest, HandlersRunInEnableOrderAndGoWhenDisabled)
{
    Listener& a = Place("a");
    Listener& b = Place("b");
    EXPECT_EQ(Raise(1), (Log{"a1", "b1"}));
    g_plain.Raise();
    EXPECT_EQ(log, (Log{"a!", "b!"}));

    a.SetEnabled(false);
    EXPECT_EQ(Raise(2), (Log{"b2"}));
    EXPECT_EQ(a.subscriptions.Count(), 0u);

    // Enabled again: it joins once, at the end of the list.
    a.SetEnabled(true);
    EXPECT_EQ(Raise(3), (Log{"b3", "a3"}));
    EXPECT_EQ(b.subscriptions.Count(), 2u);
}

TEST_F(SubscriptionsTest, DestroyingTheObjectLeavesNoHandler)
{
    Listener& a = Place("a");
    world->Destroy(a.gameObject());
    Step();
    EXPECT_TRUE(Raise(1).empty());
}

TEST_F(SubscriptionsTest, TheSetClearsItselfWhenDestroyedWithoutClear)
{
    Listener target(log, "t");
    {
        Subscriptions set;
        set.Add<&Listener::Heard>(g_counted, &target);
        EXPECT_EQ(Raise(1), (Log{"t1"}));
    }
    EXPECT_TRUE(Raise(2).empty());
}

TEST_F(SubscriptionsTest, RemoveTakesOneHandlerAndAddAfterItMovesItToTheEnd)
{
    Listener& a = Place("a");
    Place("b");
    a.subscriptions.Remove<&Listener::Heard>(g_counted, &a);
    EXPECT_EQ(Raise(1), (Log{"b1"}));
    g_plain.Raise();
    EXPECT_EQ(log, (Log{"a!", "b!"})) << "the other handler of the set stays";

    // Removing what the set no longer holds changes nothing.
    a.subscriptions.Remove<&Listener::Heard>(g_counted, &a);
    a.subscriptions.Add<&Listener::Heard>(g_counted, &a);
    EXPECT_EQ(Raise(2), (Log{"b2", "a2"}));
}

TEST_F(SubscriptionsTest, ClearInsideARaiseTakesEffectFromTheNextRaise)
{
    Listener& a = Place("a");
    Place("b");
    struct Stopper {
        Listener* listener;
        void Stop(int) { listener->subscriptions.Clear(); }
    } stopper{&a};
    Subscriptions first;
    first.Add<&Stopper::Stop>(g_counted, &stopper);
    // The stopper runs last: a and b both hear the raise in which a is cleared.
    EXPECT_EQ(Raise(1), (Log{"a1", "b1"}));
    EXPECT_EQ(Raise(2), (Log{"b2"}));
}

TEST_F(SubscriptionsTest, ANoticeOfADestroyedOwnerIsSkipped)
{
    Listener& a = Place("a");
    Owner& live = world->CreateObject("live").AddComponent<Owner>();
    Owner& gone = world->CreateObject("gone").AddComponent<Owner>();
    Subscriptions set;
    set.Add<&Listener::Heard>(live.changed, &a, &live);
    set.Add<&Listener::Heard>(gone.changed, &a, &gone);
    world->Destroy(gone.gameObject());
    Step();

    // The sanitizers fail this if Clear touched the destroyed owner's notice.
    set.Clear();
    EXPECT_EQ(live.changed.HandlerCount(), 0u);
}

} // namespace
