/*
 * Checks the rules for a component of which one instance is kept: the first to claim the slot
 * wins, later copies remove themselves, and the slot empties when its holder goes. The components
 * claim in Awake and release in OnDestroy, and the tests place them in a world and step it to let
 * destruction happen. The slots are static and outlast any single world, so an instance left from
 * an ended world must read as unset. A second slot exposes the same component through an
 * interface.
 */
#include "support/WorldFixture.h"

#include "engine/core/KeptInstance.h"
#include "engine/core/World.h"

#include <string>

using namespace engine;

namespace {

// A manager in the usual shape: claims in Awake, releases in OnDestroy.
class Manager : public Component {
public:
    static Manager* Instance() { return _kept.Get(); }
    static Manager* InstanceOrCreate() { return _kept.GetOrCreate(*World::Current(), "Manager"); }

    static KeptDuplicate duplicate;
    bool awoken = false;
    bool enabled = false;

protected:
    void Awake() override
    {
        // A failed claim means another instance is kept and this one is about to be destroyed, so
        // it must leave before doing any set-up. Here that leaves awoken false.
        if (!_kept.Claim(*this, duplicate)) return;
        awoken = true;
    }
    void OnEnable() override { enabled = true; }
    // Runs for duplicates as well as for the kept instance, so Release has to leave the slot alone
    // when the caller does not hold it.
    void OnDestroy() override { _kept.Release(*this); }

private:
    static inline KeptInstance<Manager> _kept;
};

KeptDuplicate Manager::duplicate = KeptDuplicate::DestroyObject;

// An interface a lower layer calls, kept by the manager that implements it.
class IService {
public:
    virtual ~IService() = default;
    static IService* Instance() { return _keptService.Get(); }

protected:
    // Protected, so that the implementing class can keep and release itself while other callers
    // can only read through Instance.
    static inline KeptInstance<IService> _keptService;
};

class Service : public Component, public IService {
protected:
    void Awake() override
    {
        if (!_kept.Claim(*this)) return;
        // Reached only after the claim succeeded, so a duplicate never puts itself behind the
        // interface.
        _keptService.Keep(*this);
    }
    void OnDestroy() override
    {
        _keptService.Release(*this);
        _kept.Release(*this);
    }

private:
    static inline KeptInstance<Service> _kept;
};

// Something else on the duplicate's object, to see what a component-only duplicate leaves.
class Neighbour : public Component {};

class KeptInstanceTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The setting is static and one test changes it, so each test has to start from the same
        // value.
        Manager::duplicate = KeptDuplicate::DestroyObject;
    }
};

// Places a Manager with a Neighbour beside it. The returned reference is valid for a duplicate
// too, but only until the next step destroys it.
Manager& PlaceManager(World& world, const std::string& name)
{
    GameObject& o = world.CreateObject(name, nullptr, [](GameObject& object) {
        object.AddComponent<Neighbour>();
        object.AddComponent<Manager>();
    });
    return *o.GetComponent<Manager>();
}

TEST_F(KeptInstanceTest, FirstIsKeptAndALaterCopyDestroysItsOwnObjectUnawoken)
{
    Manager& first = PlaceManager(*world, "first");
    Manager& second = PlaceManager(*world, "second");
    // Checked before stepping: the duplicate still exists here, with its Awake cut short and
    // OnEnable not run.
    EXPECT_EQ(Manager::Instance(), &first);
    EXPECT_TRUE(first.awoken);
    EXPECT_FALSE(second.awoken);
    EXPECT_FALSE(second.enabled);

    Step();
    EXPECT_EQ(world->FindObject("second"), nullptr);
    ASSERT_NE(world->FindObject("first"), nullptr);
    EXPECT_EQ(Manager::Instance(), &first);
}

TEST_F(KeptInstanceTest, ACopyThatRemovesOnlyItselfLeavesItsObject)
{
    Manager::duplicate = KeptDuplicate::DestroyComponent;
    Manager& first = PlaceManager(*world, "first");
    PlaceManager(*world, "second");
    Step();

    GameObject* second = world->FindObject("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponent<Manager>(), nullptr);
    EXPECT_NE(second->GetComponent<Neighbour>(), nullptr);
    EXPECT_EQ(Manager::Instance(), &first);
}

TEST_F(KeptInstanceTest, TheInstanceIsClearedWhenItGoesAndTheNextOneTakesOver)
{
    Manager& first = PlaceManager(*world, "first");
    world->Destroy(first.gameObject());
    Step();
    EXPECT_EQ(Manager::Instance(), nullptr);

    Manager& next = PlaceManager(*world, "next");
    EXPECT_TRUE(next.awoken);
    EXPECT_EQ(Manager::Instance(), &next);
}

TEST_F(KeptInstanceTest, ADestroyedDuplicateDoesNotClearTheKeptOne)
{
    Manager& first = PlaceManager(*world, "first");
    PlaceManager(*world, "second");
    // Gives the duplicate time to be destroyed and to call Release, which must not empty the slot
    // held by the first.
    Step(2);
    EXPECT_EQ(Manager::Instance(), &first);
}

TEST_F(KeptInstanceTest, AnInstanceOfAnEndedWorldCountsAsUnset)
{
    PlaceManager(*world, "first");
    // Ends the world without destroying the manager by hand. The slot must then read as null, and
    // a manager in a new world must be able to claim it.
    world.reset();
    EXPECT_EQ(Manager::Instance(), nullptr);
    world = std::make_unique<World>();
    EXPECT_TRUE(PlaceManager(*world, "again").awoken);
}

TEST_F(KeptInstanceTest, GetOrCreateReturnsTheKeptThenAPlacedOneThenANewNamedObject)
{
    Manager& kept = PlaceManager(*world, "kept");
    EXPECT_EQ(Manager::InstanceOrCreate(), &kept);
    world->Destroy(kept.gameObject());
    Step();

    // Placed under an inactive parent: not awoken, so not claimed, but found all the same.
    GameObject& parent = world->CreateObject("parent");
    parent.SetActive(false);
    GameObject& placed = world->CreateObject("placed", &parent.transform());
    Manager& idle = placed.AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_EQ(Manager::InstanceOrCreate(), &idle);
    // Takes the placed child with it. If that child stayed, the next call would find it again
    // instead of creating an object.
    world->Destroy(parent);
    Step();

    Manager* created = Manager::InstanceOrCreate();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->gameObject().name, "Manager");
    EXPECT_EQ(Manager::Instance(), created);
    EXPECT_EQ(Manager::InstanceOrCreate(), created);
}

TEST_F(KeptInstanceTest, AnInterfaceFollowsTheInstanceItsImplementationKeeps)
{
    // The object is already active, so Awake runs within AddComponent and the interface can be
    // read without a step.
    Service& first = world->CreateObject("first").AddComponent<Service>();
    world->CreateObject("second").AddComponent<Service>();
    EXPECT_EQ(IService::Instance(), &first);
    Step();
    EXPECT_EQ(IService::Instance(), &first) << "the destroyed copy released nothing";

    world->Destroy(first.gameObject());
    Step();
    EXPECT_EQ(IService::Instance(), nullptr);
}

} // namespace
