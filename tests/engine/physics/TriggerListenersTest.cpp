#include "engine/physics/TriggerListeners.h"

#include "PhysicsTestSupport.h"

#include <utility>

using namespace engine;
using Lines = std::vector<std::string>;

namespace {

// Writes "<label> enter" / "<label> exit"; the label tells apart several on one object.
class Listener : public Component {
public:
    Listener(Lines& log, std::string label) : _log(log), _label(std::move(label)) {}
    std::function<void(Collider&)> onEnter;

    void OnTriggerEnter(Collider& other) override
    {
        _log.push_back(_label + " enter");
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider&) override { _log.push_back(_label + " exit"); }

private:
    Lines& _log;
    std::string _label;
};

// Overrides neither handler.
class Quiet : public Component {};

class EnterOnly : public Component {
public:
    explicit EnterOnly(Lines& log) : _log(log) {}
    void OnTriggerEnter(Collider&) override { _log.push_back("enter-only enter"); }

private:
    Lines& _log;
};

class ExitOnly : public Component {
public:
    explicit ExitOnly(Lines& log) : _log(log) {}
    void OnTriggerExit(Collider&) override { _log.push_back("exit-only exit"); }

private:
    Lines& _log;
};

// A trigger "gate" and a "hull" collider on a child of "ship", whose body it reports through:
// three objects hear each notice. `Cross` moves the gate (or another object) in or out.
class NoticeListeners : public physics_test::PhysicsFixture {
public: // the table's changes reach them
    GameObject* gate = nullptr;
    GameObject* ship = nullptr;
    GameObject* hull = nullptr;

protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        Build();
    }

    virtual void Build()
    {
        gate = &world->CreateObject("gate");
        gate->AddComponent<SphereCollider>().isTrigger = true;
        gate->AddComponent<Listener>(log, "gate");
        ship = &world->CreateObject("ship");
        ship->AddComponent<Rigidbody>().useGravity = false;
        ship->AddComponent<Listener>(log, "ship");
        hull = &world->CreateObject("hull", &ship->transform());
        hull->AddComponent<SphereCollider>();
        hull->AddComponent<Listener>(log, "hull");
    }

    // One step with `mover` (the gate by default) at the origin (inside) or away; what was heard.
    Lines Cross(bool inside, GameObject* mover = nullptr)
    {
        log.clear();
        (mover ? mover : gate)->transform().localPosition = inside ? Vector3{0, 0, 0} : Vector3{0, 0, 10};
        Frames();
        return log;
    }
};

struct Change {
    const char* name;
    std::function<void(NoticeListeners&, World&, Lines&)> apply;
    Lines heardAtExit;
};

TEST_F(NoticeListeners, ChangesToTheListenersAfterTheirFirstNoticeAreHeardAtTheNext)
{
    using F = NoticeListeners;
    const Change changes[] = {
        {"nothing", [](F&, World&, Lines&) {}, {"gate exit", "hull exit", "ship exit"}},
        {"a listener added to the collider's object",
         [](F& f, World&, Lines& log) { f.hull->AddComponent<Listener>(log, "hull 2"); },
         {"gate exit", "hull exit", "hull 2 exit", "ship exit"}},
        {"a listener added to the body's object",
         [](F& f, World&, Lines& log) { f.ship->AddComponent<Listener>(log, "ship 2"); },
         {"gate exit", "hull exit", "ship exit", "ship 2 exit"}},
        {"a listener added to the other object",
         [](F& f, World&, Lines& log) { f.gate->AddComponent<Listener>(log, "gate 2"); },
         {"gate exit", "gate 2 exit", "hull exit", "ship exit"}},
        {"a component that hears nothing added before a listener",
         [](F& f, World&, Lines& log) {
             f.hull->AddComponent<Quiet>();
             f.hull->AddComponent<Listener>(log, "hull 2");
         },
         {"gate exit", "hull exit", "hull 2 exit", "ship exit"}},
        {"a listener destroyed", [](F& f, World& w, Lines&) { w.Destroy(*f.hull->GetComponent<Listener>()); },
         {"gate exit", "ship exit"}},
        {"a listener on the body's object destroyed",
         [](F& f, World& w, Lines&) { w.Destroy(*f.ship->GetComponent<Listener>()); }, {"gate exit", "hull exit"}},
        {"a listener disabled", [](F& f, World&, Lines&) { f.hull->GetComponent<Listener>()->SetEnabled(false); },
         {"gate exit", "ship exit"}},
        {"a listener disabled and enabled again",
         [](F& f, World&, Lines&) {
             f.hull->GetComponent<Listener>()->SetEnabled(false);
             f.hull->GetComponent<Listener>()->SetEnabled(true);
         },
         {"gate exit", "hull exit", "ship exit"}},
        {"the collider moved under another body",
         [](F& f, World& w, Lines& log) {
             GameObject& pod = w.CreateObject("pod");
             pod.AddComponent<Rigidbody>().useGravity = false;
             pod.AddComponent<Listener>(log, "pod");
             f.hull->transform().SetParent(&pod.transform());
         },
         {"gate exit", "hull exit", "pod exit"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        ASSERT_EQ(Cross(true), (Lines{"gate enter", "hull enter", "ship enter"}));
        change.apply(*this, *world, log);
        EXPECT_TRUE(Cross(true).empty()); // a destruction takes effect at the end of this frame
        EXPECT_EQ(Cross(false), change.heardAtExit);
        world->DestroySceneObjects();
        Build();
    }
}

TEST_F(NoticeListeners, AListenerAddedByAHandlerHearsFromTheNextNoticeOfTheSameStep)
{
    // A second gate in the same place: its notice comes after the first gate's, in the same step,
    // with the hull's side first, as its collider was registered first.
    GameObject& gate2 = world->CreateObject("gate 2");
    gate2.AddComponent<SphereCollider>().isTrigger = true;
    gate2.AddComponent<Listener>(log, "gate 2");
    bool added = false;
    gate->GetComponent<Listener>()->onEnter = [this, &added](Collider& other) {
        if (std::exchange(added, true)) return;
        gate->AddComponent<Listener>(log, "gate added");
        other.gameObject().AddComponent<Listener>(log, "hull added");
    };
    EXPECT_EQ(Cross(true, ship), (Lines{"gate enter", "hull enter", "ship enter", //
                                        "hull enter", "hull added enter", "ship enter", "gate 2 enter"}));
    EXPECT_EQ(Cross(false, ship), (Lines{"gate exit", "gate added exit", "hull exit", "hull added exit", "ship exit",
                                         "hull exit", "hull added exit", "ship exit", "gate 2 exit"}));
}

TEST_F(NoticeListeners, AHandlerFoundToBeComponentsOwnIsLeftOutAndTheOthersKeepTheirOrder)
{
    Quiet& quiet = hull->AddComponent<Quiet>();
    EnterOnly& enterOnly = hull->AddComponent<EnterOnly>(log);
    ExitOnly& exitOnly = hull->AddComponent<ExitOnly>(log);
    hull->AddComponent<Listener>(log, "hull last");
    Quiet& quietOnShip = ship->AddComponent<Quiet>();
    ship->AddComponent<Listener>(log, "ship last");
    const Lines enters{"gate enter", "hull enter", "enter-only enter", "hull last enter", "ship enter", "ship last enter"};
    const Lines exits{"gate exit", "hull exit", "exit-only exit", "hull last exit", "ship exit", "ship last exit"};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Cross(true), enters);
        EXPECT_EQ(Cross(false), exits);
    }
    struct Heard {
        const char* name;
        const Component& component;
        bool enter, exit;
    };
    const Heard heard[] = {
        {"quiet", quiet, false, false},
        {"quiet on the body's object", quietOnShip, false, false},
        {"enter only", enterOnly, true, false},
        {"exit only", exitOnly, false, true},
        {"the collider", *hull->GetComponent<Collider>(), false, false},
        {"the body", *ship->GetComponent<Rigidbody>(), false, false},
        {"a listener", *hull->GetComponent<Listener>(), true, true},
    };
    for (const Heard& h : heard) {
        SCOPED_TRACE(h.name);
        EXPECT_EQ(h.component.HearsTriggerEnter(), h.enter);
        EXPECT_EQ(h.component.HearsTriggerExit(), h.exit);
    }
}

TEST_F(NoticeListeners, ADisabledComponentIsNotFoundOutAndHearsOnceEnabled)
{
    // Never called while disabled, so nothing is learnt of it: enabled later, it hears at once.
    Listener& late = hull->AddComponent<Listener>(log, "late");
    late.SetEnabled(false);
    for (int round = 0; round < 2; ++round) {
        Cross(true);
        Cross(false);
    }
    late.SetEnabled(true);
    EXPECT_EQ(Cross(true), (Lines{"gate enter", "hull enter", "late enter", "ship enter"}));
}

// Nobody hears the "gate" (a trigger on a body) meet the "hull" (a child of "ship", whose body is
// switched off and who has a listener) until a change lets somebody hear: the pair's notices
// went out unheard for a few steps first, so each side has been found to have no listener.
class UnheardNotices : public NoticeListeners {
public: // the table's changes reach it
    GameObject* pod = nullptr; // a listening body with no collider, to take the hull

protected:
    void Build() override
    {
        gate = &world->CreateObject("gate");
        gate->transform().localPosition = {0, 0, 10};
        gate->AddComponent<SphereCollider>().isTrigger = true;
        gate->AddComponent<Rigidbody>().useGravity = false;
        ship = &world->CreateObject("ship");
        auto& shipBody = ship->AddComponent<Rigidbody>();
        shipBody.useGravity = false;
        shipBody.SetEnabled(false);
        ship->AddComponent<Listener>(log, "ship");
        hull = &world->CreateObject("hull", &ship->transform());
        hull->AddComponent<SphereCollider>();
        pod = &world->CreateObject("pod");
        pod->AddComponent<Rigidbody>().useGravity = false;
        pod->AddComponent<Listener>(log, "pod");
    }
};

TEST_F(UnheardNotices, AChangeThatGivesThePairAListenerIsHeardAtTheNextNotice)
{
    using F = UnheardNotices;
    struct Case {
        const char* name;
        std::function<void(F&, World&, Lines&)> apply;
        Lines enter, exit;
    };
    const Case cases[] = {
        {"nothing", [](F&, World&, Lines&) {}, {}, {}},
        {"a listener added to the gate",
         [](F& f, World&, Lines& log) { f.gate->AddComponent<Listener>(log, "gate"); }, {"gate enter"}, {"gate exit"}},
        {"a listener added to the hull",
         [](F& f, World&, Lines& log) { f.hull->AddComponent<Listener>(log, "hull"); }, {"hull enter"}, {"hull exit"}},
        // No component comes or goes in these two: only the hull's body changes.
        {"the body on the hull's parent switched on",
         [](F& f, World&, Lines&) { f.ship->GetComponent<Rigidbody>()->SetEnabled(true); }, {"ship enter"},
         {"ship exit"}},
        {"the hull moved under a listening body",
         [](F& f, World&, Lines&) { f.hull->transform().SetParent(&f.pod->transform()); }, {"pod enter"}, {"pod exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(Cross(true).empty());
            ASSERT_TRUE(Cross(false).empty());
        }
        ASSERT_EQ(Physics().LastStep().exits, 1u);
        c.apply(*this, *world, log);
        EXPECT_EQ(Cross(true), c.enter);
        EXPECT_EQ(Cross(false), c.exit);
        world->DestroySceneObjects();
        Build();
    }
}

// A long hull that the listening gate meets before an unheard "buoy" does, in one step: what the
// gate's handler changes comes before the buoy's notice.
class UnheardNoticesAfterAHandler : public UnheardNotices {
protected:
    Listener* gateListener = nullptr;
    GameObject* buoy = nullptr;

    void SetUp() override
    {
        UnheardNotices::SetUp();
        world->Destroy(*hull->GetComponent<SphereCollider>());
        hull->AddComponent<BoxCollider>().size = {10, 1, 1};
        gateListener = &gate->AddComponent<Listener>(log, "gate");
        buoy = &world->CreateObject("buoy");
        buoy->AddComponent<SphereCollider>().isTrigger = true;
        buoy->AddComponent<Rigidbody>().useGravity = false;
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(CrossBoth(true), (Lines{"gate enter"}));
            ASSERT_EQ(CrossBoth(false), (Lines{"gate exit"}));
        }
    }

    Lines CrossBoth(bool inside)
    {
        log.clear();
        const float z = inside ? 0.0f : 10.0f;
        gate->transform().localPosition = {-4, 0, z};
        buoy->transform().localPosition = {4, 0, z};
        Frames();
        return log;
    }
};

TEST_F(UnheardNoticesAfterAHandler, AListenerAddedToAnUnheardObjectHearsTheNextNoticeOfTheSameStep)
{
    gateListener->onEnter = [this](Collider& other) { other.gameObject().AddComponent<Listener>(log, "hull"); };
    EXPECT_EQ(CrossBoth(true), (Lines{"gate enter", "hull enter"}));
}

TEST_F(UnheardNoticesAfterAHandler, ABodySwitchedOnAboveAnUnheardColliderIsHeardThroughFromTheNextStep)
{
    // Within the step the hull still reports as it was found; from the next one through the body.
    gateListener->onEnter = [this](Collider&) { ship->GetComponent<Rigidbody>()->SetEnabled(true); };
    EXPECT_EQ(CrossBoth(true), (Lines{"gate enter"}));
    EXPECT_EQ(CrossBoth(false), (Lines{"gate exit", "ship exit", "ship exit"}));
}

TEST_F(UnheardNotices, UnheardPlacesMoveWithTheirCollidersWhenPlacesCloseUp)
{
    // "gone", "quiet" and "after" hear nothing and "loud" listens; once "gone" leaves, the others
    // move down a place each, and what was found of a place must go with its collider.
    const auto ball = [this](const char* name) -> GameObject& {
        GameObject& o = world->CreateObject(name);
        o.AddComponent<SphereCollider>();
        return o;
    };
    GameObject& gone = ball("gone");
    ball("quiet");
    ball("loud").AddComponent<Listener>(log, "loud");
    ball("after");
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Cross(true), (Lines{"loud enter"}));
        ASSERT_EQ(Cross(false), (Lines{"loud exit"}));
    }
    world->Destroy(gone);
    Frames();
    EXPECT_EQ(Cross(true), (Lines{"loud enter"}));
    EXPECT_EQ(Cross(false), (Lines{"loud exit"}));
}

// "first", "loud" and "last" cross a long "wall" side by side, registered in that order before it,
// while "late", registered after it, crosses it the other way: of the step's exits and enters only
// those of "loud" have a listener until its handler adds one.
class UnheardNoticesSetAside : public physics_test::PhysicsFixture {
public: // the table names them
    GameObject* first = nullptr;
    GameObject* loud = nullptr;
    GameObject* wall = nullptr;
    GameObject* last = nullptr;
    GameObject* late = nullptr;

protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        Build();
    }

    void Build()
    {
        first = &Ball("first", -3);
        loud = &Ball("loud", 0);
        loud->AddComponent<physics_test::Probe>(log);
        last = &Ball("last", 3);
        wall = &world->CreateObject("wall");
        wall->AddComponent<BoxCollider>().size = {10, 1, 1};
        late = &Ball("late", 4.5f);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(Cross(true), (Lines{"loud enter wall"}));
            ASSERT_EQ(Cross(false), (Lines{"loud exit wall"}));
        }
    }

    GameObject& Ball(const char* name, float x)
    {
        GameObject& o = world->CreateObject(name);
        o.transform().localPosition = {x, 0, 10};
        o.AddComponent<SphereCollider>().isTrigger = true;
        o.AddComponent<Rigidbody>().useGravity = false;
        return o;
    }

    Lines Cross(bool inside)
    {
        log.clear();
        for (GameObject* o : {first, loud, last}) o->transform().localPosition.z = inside ? 0.0f : 10.0f;
        late->transform().localPosition.z = inside ? 10.0f : 0.0f;
        Frames();
        return log;
    }
};

TEST_F(UnheardNoticesSetAside, AListenerAddedMidStepHearsTheNoticesAfterItsHandlersOnly)
{
    using F = UnheardNoticesSetAside;
    struct Case {
        const char* name;
        bool atEnter; // the handler of "loud"'s enter adds the listener, else that of its exit
        GameObject* F::*target;
        Lines heard; // in the step of the change
    };
    const Case cases[] = {
        // The wall's notices with "last" come after the handler's, and so, at an exit, do the enters.
        {"at an enter, to the wall", true, &F::wall, {"loud enter wall", "wall enter last"}},
        {"at an exit, to the wall", false, &F::wall, {"loud exit wall", "wall exit last", "wall enter late"}},
        // The notices of "first" went out before the handler's.
        {"at an enter, to the first", true, &F::first, {"loud enter wall"}},
        {"at an exit, to the first", false, &F::first, {"loud exit wall"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool added = false;
        auto& probe = *loud->GetComponent<physics_test::Probe>();
        const auto add = [this, &c, &added](Collider&) {
            if (!std::exchange(added, true)) (this->*c.target)->AddComponent<physics_test::Probe>(log);
        };
        (c.atEnter ? probe.onEnter : probe.onExit) = add;
        if (c.atEnter) {
            EXPECT_EQ(Cross(true), c.heard);
        } else {
            ASSERT_EQ(Cross(true), (Lines{"loud enter wall"}));
            EXPECT_EQ(Cross(false), c.heard);
        }
        world->DestroySceneObjects();
        Build();
    }
}

class TriggerListenerSlots : public physics_test::PhysicsFixture {};

TEST_F(TriggerListenerSlots, AColliderInThePlaceOfAGoneOneReachesItsOwnListeners)
{
    // The first ball's place is given up and then taken by the second: what the first one's
    // object had must not be heard through it.
    Trigger("gate", {0, 0, 0});
    const auto ball = [this](const char* name) -> GameObject& {
        GameObject& o = world->CreateObject(name);
        o.AddComponent<SphereCollider>();
        o.AddComponent<Rigidbody>().useGravity = false;
        o.AddComponent<Quiet>();
        o.AddComponent<Listener>(log, name);
        return o;
    };
    GameObject& first = ball("first");
    Frames();
    ASSERT_EQ(log, (Lines{"gate enter first", "first enter"}));
    world->Destroy(first);
    Frames();
    log.clear();
    ball("second");
    Frames();
    EXPECT_EQ(log, (Lines{"gate enter second", "second enter"}));
}

// The cache on its own: runs made again, written over in place, moved by Tidy and by places
// closing up stay each object's own listeners, in order.
TEST(TriggerListenersStorage, EachSideKeepsItsOwnListenersThroughChangesAndTidying)
{
    World world;
    Lines log;
    Collider& other = world.CreateObject("other").AddComponent<SphereCollider>();
    struct Object {
        GameObject* object;
        std::vector<Component*> listeners; // what the cache should hand out
    };
    std::vector<Object> objects;
    for (int i = 0; i < 40; ++i) {
        GameObject& o = world.CreateObject("o" + std::to_string(i));
        objects.push_back({&o, {&o.AddComponent<Listener>(log, "a")}});
    }
    TriggerListeners cache;
    const auto check = [&](TriggerListeners::Side side) {
        for (std::uint32_t place = 0; place < objects.size(); ++place) {
            const TriggerListeners::Range r = cache.Of(place, side, *objects[place].object);
            std::vector<Component*> got;
            for (std::uint32_t k = 0; k < r.count; ++k) got.push_back(cache.At(r.first + k));
            EXPECT_EQ(got, objects[place].listeners) << "place " << place;
        }
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if ((i + round) % 3 == 0) continue; // some stay as they are
            Object& o = objects[i];
            o.listeners.push_back(&o.object->AddComponent<Quiet>()); // heard until found out
            o.listeners.push_back(&o.object->AddComponent<Listener>(log, "b"));
        }
        check(TriggerListeners::Side::Own);
        check(TriggerListeners::Side::Body);
        cache.Tidy();
        check(TriggerListeners::Side::Own);
        check(TriggerListeners::Side::Body);
    }
    // Every fifth collider leaves and the places close up: the others' lists move with them.
    std::vector<std::uint32_t> newPlaces;
    std::vector<Object> staying;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const bool gone = i % 5 == 1;
        newPlaces.push_back(gone ? ~0u : static_cast<std::uint32_t>(staying.size()));
        if (!gone) staying.push_back(objects[i]);
    }
    std::vector<std::uint32_t> firsts; // where the staying lists are: moved, not made again
    for (std::uint32_t place = 0; place < objects.size(); ++place)
        if (newPlaces[place] != ~0u) firsts.push_back(cache.Of(place, TriggerListeners::Side::Own, *objects[place].object).first);
    cache.Renumber(newPlaces, ~0u);
    objects = staying;
    for (std::uint32_t place = 0; place < objects.size(); ++place)
        EXPECT_EQ(cache.Of(place, TriggerListeners::Side::Own, *objects[place].object).first, firsts[place]) << place;
    check(TriggerListeners::Side::Own);
    check(TriggerListeners::Side::Body);
    // Quiet ones found out, as a notice finds them: each side told so is made again without them.
    for (std::size_t i = 0; i < objects.size(); i += 2) {
        Object& o = objects[i];
        std::erase_if(o.listeners, [&](Component* c) {
            auto* quiet = dynamic_cast<Quiet*>(c);
            if (!quiet) return false;
            quiet->OnTriggerEnter(other);
            quiet->OnTriggerExit(other);
            return true;
        });
        cache.Forget(static_cast<std::uint32_t>(i), TriggerListeners::Side::Own);
        cache.Forget(static_cast<std::uint32_t>(i), TriggerListeners::Side::Body);
    }
    check(TriggerListeners::Side::Own);
    check(TriggerListeners::Side::Body);
    cache.Tidy();
    check(TriggerListeners::Side::Own);
    check(TriggerListeners::Side::Body);
}

} // namespace
