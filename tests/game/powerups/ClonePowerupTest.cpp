// The two clone gates: the dynamic gate's signed value, hits and squad contact; the static gate's
// countdown, its operand made valid, its labels and the operation it asks for.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/AnimationClipPlayer.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/visual/WorldLabel.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/powerups/ClonePowerup.h"
#include "game/powerups/ClonePowerupStatic.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

using Log = std::vector<std::string>;

// The requests and announcements the gates raise, in order, for as long as it lives.
class GateNotices {
public:
    // Each event becomes one line of text, so a test can compare the whole run, its order
    // included, with a single list.
    Log log;
    // The handlers are registered under this object's address, which is why copying is deleted and
    // why the destructor removes each one. Tests create the log after building their gates, so it
    // holds only what the hits and contacts raise.
    GateNotices()
    {
        EventManager::OnCloneCountChangeRequested.Add<&GateNotices::Count>(this);
        EventManager::OnFormationOperationRequested.Add<&GateNotices::Operation>(this);
        EventManager::OnPowerupConsumed.Add<&GateNotices::Consumed>(this);
    }
    ~GateNotices()
    {
        EventManager::OnCloneCountChangeRequested.Remove<&GateNotices::Count>(this);
        EventManager::OnFormationOperationRequested.Remove<&GateNotices::Operation>(this);
        EventManager::OnPowerupConsumed.Remove<&GateNotices::Consumed>(this);
    }
    GateNotices(const GateNotices&) = delete;
    GateNotices& operator=(const GateNotices&) = delete;

private:
    void Count(int32_t delta) { log.push_back("Count(" + std::to_string(delta) + ")"); }
    // std::to_string writes six decimals, so the trailing zeros go first and then a bare point: 2
    // comes as "2.000000", shrinks to "2." and ends as "2", while 1.01 keeps "1.01". The text then
    // matches however the float was written.
    void Operation(FormationOperation op, float value)
    {
        std::string v = std::to_string(value);
        v.erase(v.find_last_not_of('0') + 1);
        if (v.back() == '.') v.pop_back();
        log.push_back(ToString(op) + "(" + v + ")");
    }
    void Consumed(engine::GameObject& o) { log.push_back("Consumed(" + o.name + ")"); }
};

// Holds a gate of either kind with the parts it drives, so a test can look at labels, visuals and
// effect as well as the gate's own value.
class ClonePowerupTest : public testing_support::WorldFixture {
protected:
    // The count is taken after the base teardown, so handlers released there are already gone. The
    // events are static, and a handler left on them would reach into the next test.
    void TearDown() override
    {
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a gate outlived its World";
    }

    // Only the object is held by a Ref, which turns false once the object is destroyed. The other
    // members are raw pointers and may be read only while their object lives, so look at the Ref
    // before using them after a Step.
    struct Dynamic {
        engine::Ref<engine::GameObject> object;
        ClonePowerup* gate = nullptr;
        engine::WorldLabel* label = nullptr;
        engine::GameObject* positive = nullptr;
        engine::GameObject* negative = nullptr;
        engine::GameObject* effect = nullptr;
        engine::AnimationClipPlayer* clips = nullptr;
    };

    // The values are set inside the setup callback but after AddComponent, so the gate has to take
    // its start value later than the moment it is attached. Tests that never call ApplyConfig
    // depend on that.
    Dynamic MakeDynamic(int32_t startPoints, bool destroyOnUse = true)
    {
        Dynamic d;
        world->CreateObject("Dynamic", nullptr, [&](engine::GameObject& o) {
            d.object = &o;
            d.label = &o.AddComponent<engine::WorldLabel>();
            d.clips = &o.AddComponent<engine::AnimationClipPlayer>();
            d.clips->AddClip({"Hit", 0.3f, false});
            d.positive = &world->CreateObject("Positive", &o.transform());
            d.negative = &world->CreateObject("Negative", &o.transform());
            d.effect = &world->CreateObject("Burst", &o.transform());
            // The effect starts switched off, so finding it active later shows that the gate
            // turned it on.
            d.effect->SetActive(false);
            d.gate = &o.AddComponent<ClonePowerup>();
            d.gate->startPoints = startPoints;
            d.gate->destroyOnUse = destroyOnUse;
            d.gate->pointsLabel = d.label;
            d.gate->positiveVisual = d.positive;
            d.gate->negativeVisual = d.negative;
            d.gate->destroyEffect = d.effect;
            d.gate->hitAnimation = d.clips;
        });
        return d;
    }

    struct Static {
        engine::Ref<engine::GameObject> object;
        ClonePowerupStatic* gate = nullptr;
        engine::WorldLabel* points = nullptr;
        engine::WorldLabel* operation = nullptr;
    };

    // ApplyConfig comes after the labels are wired up, because it is the call that makes the
    // operand valid and the tests read the result from those labels.
    Static MakeStatic(FormationOperation op, float value, int32_t startPoints, bool destroyOnUse = true)
    {
        Static s;
        world->CreateObject("Static", nullptr, [&](engine::GameObject& o) {
            s.object = &o;
            s.points = &world->CreateObject("Points", &o.transform()).AddComponent<engine::WorldLabel>();
            s.operation = &world->CreateObject("Operation", &o.transform()).AddComponent<engine::WorldLabel>();
            s.gate = &o.AddComponent<ClonePowerupStatic>();
            s.gate->pointsLabel = s.points;
            s.gate->operationLabel = s.operation;
            s.gate->destroyOnUse = destroyOnUse;
        });
        s.gate->ApplyConfig(op, value, startPoints);
        return s;
    }

    // The tag serves as the object's name too. The returned collider is handed straight to
    // OnTriggerEnter, so no contact has to arise from positions or a physics step.
    engine::Collider& Toucher(const char* tag)
    {
        engine::GameObject& o = world->CreateObject(tag);
        o.tag = tag;
        return o.AddComponent<engine::SphereCollider>();
    }
};

// ---- the dynamic gate ----

TEST_F(ClonePowerupTest, TheDynamicGatesValueRisesOneAHitAndShowsItsSignAndVisual)
{
    // Built with 5 and then configured to -3, so the first label also proves that ApplyConfig
    // replaces the start value.
    Dynamic d = MakeDynamic(5);
    d.gate->ApplyConfig(-3);
    struct Step {
        int hits;
        const char* label;
        bool positive;
    };
    // The hits add up over the steps: -3, two hits to -1, one hit to 0, two more to +2. Zero has
    // no sign on the label but already shows the positive visual.
    const std::vector<Step> steps = {{0, "-3", false}, {2, "-1", false}, {1, "0", true}, {2, "+2", true}};
    for (const Step& s : steps) {
        // The second hit of a step carries the largest int. The value still rises by one, so the
        // amount of damage is not added, which would overflow.
        for (int i = 0; i < s.hits; ++i) d.gate->TakeDamage(i == 0 ? 1 : std::numeric_limits<int>::max());
        SCOPED_TRACE(s.label);
        EXPECT_EQ(d.label->text, s.label);
        EXPECT_EQ(d.positive->ActiveSelf(), s.positive);
        EXPECT_EQ(d.negative->ActiveSelf(), !s.positive);
    }
    EXPECT_TRUE(d.clips->IsPlaying("Hit"));
    d.gate->TakeDamage(0);
    d.gate->TakeDamage(-4);
    EXPECT_EQ(d.gate->CurrentPoints(), 2) << "no hit without damage";
}

TEST_F(ClonePowerupTest, OnlyAMemberAppliesTheDynamicGateOnce)
{
    struct Case {
        int32_t value;
        bool destroyOnUse;
        Log raised; // by two members entering in the same frame, after a clone and a projectile
        bool standsAfter;
    };
    // A gate that is destroyed on use answers the first member only, and a value of 0 uses it up
    // without asking for a count change. A reusable gate asks again for each member and does not
    // announce itself as consumed.
    const std::vector<Case> cases = {
        {4, true, {"Count(4)", "Consumed(Dynamic)"}, false},
        {-3, true, {"Count(-3)", "Consumed(Dynamic)"}, false},
        {0, true, {"Consumed(Dynamic)"}, false},
        {2, false, {"Count(2)", "Count(2)"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.destroyOnUse ? " destroyed" : " reused"));
        // The old world is dropped before the new one is built. Assigning alone would construct
        // the second world while the first and its gates were still alive and subscribed.
        world.reset();
        world = std::make_unique<engine::World>();
        Dynamic d = MakeDynamic(c.value, c.destroyOnUse);
        engine::Collider& clone = Toucher(GlobalConstants::Clone);
        engine::Collider& bullet = Toucher(GlobalConstants::Projectile);
        engine::Collider& first = Toucher(GlobalConstants::Player);
        engine::Collider& second = Toucher(GlobalConstants::Player);
        const GateNotices notices;
        d.gate->OnTriggerEnter(clone);
        d.gate->OnTriggerEnter(bullet);
        d.gate->OnTriggerEnter(first);
        d.gate->OnTriggerEnter(second);
        EXPECT_EQ(notices.log, c.raised);
        // This holds for the reusable gate as well: its effect leaves it on the first contact.
        EXPECT_FALSE(d.effect->transform().Parent() == &d.object->transform()) << "the effect is released";
        EXPECT_TRUE(d.effect->ActiveSelf());
        // Destruction shows only after a step, so the Ref is read after it. The raw gate pointer
        // is used only in the case where the object still stands.
        Step();
        EXPECT_EQ(static_cast<bool>(d.object), c.standsAfter);
        if (c.standsAfter) {
            EXPECT_EQ(d.gate->CurrentPoints(), c.value) << "back to its start";
        }
    }
}

TEST_F(ClonePowerupTest, AReleasedEffectGoesAfterItsDurationOnTheScaledClock)
{
    // The gate itself is used up by the contact, so its effect has to run out without it. The test
    // needs 20 steps to stay below 0.5 s and 40 to reach it, which means a step of at least 0.0125
    // s and under 0.025 s.
    Dynamic d = MakeDynamic(1);
    d.gate->destroyEffectDuration = 0.5f;
    // Taken as a Ref before the contact, because the raw pointer would dangle once the effect is
    // destroyed.
    const engine::Ref<engine::GameObject> effect = d.effect;
    d.gate->OnTriggerEnter(Toucher(GlobalConstants::Player));
    Step(20);
    EXPECT_TRUE(effect);
    Step(20);
    EXPECT_FALSE(effect);
}

TEST_F(ClonePowerupTest, AfterTheLevelEndsTheGatesIgnoreHitsAndContacts)
{
    for (void (*end)() : {&EventManager::TriggerLevelCompleted, &EventManager::TriggerLevelFailed}) {
        world.reset();
        world = std::make_unique<engine::World>();
        Dynamic d = MakeDynamic(2);
        // With one point left, a single counted hit would use the static gate up and show in both
        // its points and the log.
        Static s = MakeStatic(FormationOperation::Add, 3, 1);
        end();
        const GateNotices notices;
        d.gate->TakeDamage(1);
        d.gate->OnTriggerEnter(Toucher(GlobalConstants::Player));
        s.gate->TakeDamage(1);
        EXPECT_EQ(d.gate->CurrentPoints(), 2);
        EXPECT_EQ(s.gate->CurrentPoints(), 1);
        EXPECT_TRUE(notices.log.empty());
        // ApplyConfig sets values and leaves the ended state alone, so configuring a gate late
        // cannot bring it back into play.
        d.gate->ApplyConfig(7);
        EXPECT_TRUE(d.gate->IsLevelEnded()) << "a new value does not wake it";
    }
}

// ---- the static gate ----

TEST_F(ClonePowerupTest, TheStaticGateShowsAndAsksForItsOperandMadeValid)
{
    struct Case {
        FormationOperation op;
        float value;
        const char* label;
        Log raised;
    };
    // Add rounds to a whole number, with halves going to the even neighbour: 2.5 gives 2 and 3.5
    // gives 4. Anything that ends below 1 becomes 1, as 0.4 and -6 do. Multiply is raised to at
    // least 1.01. Its label has at most two decimals, but the request keeps the full operand:
    // 2.345 shows as x2.35. Subtract and Divide show no label and ask for nothing.
    const std::vector<Case> cases = {
        {FormationOperation::Add, 2.5f, "+2", {"Add(2)"}},
        {FormationOperation::Add, 3.5f, "+4", {"Add(4)"}},
        {FormationOperation::Add, 0.4f, "+1", {"Add(1)"}},
        {FormationOperation::Add, -6.0f, "+1", {"Add(1)"}},
        {FormationOperation::Multiply, 1.0f, "x1.01", {"Multiply(1.01)"}},
        {FormationOperation::Multiply, 2.0f, "x2", {"Multiply(2)"}},
        {FormationOperation::Multiply, 1.5f, "x1.5", {"Multiply(1.5)"}},
        {FormationOperation::Multiply, 2.345f, "x2.35", {"Multiply(2.345)"}},
        {FormationOperation::Subtract, 2.0f, "", {}},
        {FormationOperation::Divide, 2.0f, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        world.reset();
        world = std::make_unique<engine::World>();
        // Cleared before the gate is built, so a warning from an earlier case cannot satisfy this
        // one, while one raised during the setup still counts.
        logLines.clear();
        Static s = MakeStatic(c.op, c.value, 1);
        EXPECT_EQ(s.operation->text, c.label);
        GateNotices notices;
        s.gate->TakeDamage(1);
        Log expected = c.raised;
        expected.push_back("Consumed(Static)");
        EXPECT_EQ(notices.log, expected) << "used up either way";
        const bool unsupported = c.op == FormationOperation::Subtract || c.op == FormationOperation::Divide;
        EXPECT_EQ(Logged("ClonePowerupStatic operation " + ToString(c.op) + " is not supported for powerups.",
                         engine::LogLevel::Warning),
                  unsupported);
    }
}

TEST_F(ClonePowerupTest, TheStaticGateCountsOneAHitDownToItsUse)
{
    struct Case {
        int32_t startPoints;
        std::vector<std::string> labels; // after each hit
    };
    // A start below 1 is raised to 1, so 0 and -5 both show "1" and are used up by their first
    // hit.
    for (const Case& c : std::vector<Case>{{3, {"2", "1", "0"}}, {0, {"0"}}, {-5, {"0"}}}) {
        SCOPED_TRACE(c.startPoints);
        world.reset();
        world = std::make_unique<engine::World>();
        Static s = MakeStatic(FormationOperation::Add, 2, c.startPoints);
        EXPECT_EQ(s.points->text, std::to_string(std::max(1, c.startPoints)));
        const GateNotices notices;
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_TRUE(notices.log.empty()) << "not yet used";
            // The first hit carries the largest int and still takes off a single point, so 3 goes
            // to 2 and not below zero.
            s.gate->TakeDamage(i == 0 ? std::numeric_limits<int>::max() : 1);
            EXPECT_EQ(s.points->text, c.labels[i]);
        }
        // The used gate is still in the world until the next step. A further hit must neither ask
        // for the operation again nor announce a second use.
        s.gate->TakeDamage(1); // after its use, in the same frame
        EXPECT_EQ(notices.log, (Log{"Add(2)", "Consumed(Static)"}));
    }
}

TEST_F(ClonePowerupTest, AReusableStaticGateResetsAfterEachUse)
{
    // Starting from 2, hits one and two make the first use and hits three and four the second.
    // After each the count returns to 2. Neither use is announced as consumed, and the object
    // survives the step.
    Static s = MakeStatic(FormationOperation::Multiply, 2, 2, false);
    const GateNotices notices;
    for (int i = 0; i < 4; ++i) s.gate->TakeDamage(1);
    EXPECT_EQ(notices.log, (Log{"Multiply(2)", "Multiply(2)"}));
    EXPECT_EQ(s.points->text, "2");
    Step();
    EXPECT_TRUE(s.object);
}

} // namespace
} // namespace game
