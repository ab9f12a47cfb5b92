/*
 * Builds squad members with health, strikes and heals them, and compares the getters and the
 * ordered notices with what the clamping rules give. Member wires a player to its health, and
 * SquadNotices then records what the hub announces. A recorder made after Member misses the
 * notices of the wiring, so its log holds what the test itself caused. The bar tests read the
 * image's fill after a health change has travelled through EventManager to the bar.
 */
#include "game/squad/PlayerHealth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "SquadFixture.h"
#include "engine/ui/Graphic.h"
#include "game/squad/PlayerHealthBarUI.h"

namespace game {
namespace {

using Log = std::vector<std::string>;
constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();

class PlayerHealthTest : public testkit::SquadFixture {
protected:
    // A member object: its Player wired to its health, the Player added first as on the templates.
    Player& Member(const std::string& name, int32_t maxHealth = 100)
    {
        Player* player = nullptr;
        world->CreateObject(name, nullptr, [&](engine::GameObject& o) {
            player = &o.AddComponent<Player>();
            PlayerHealth& health = o.AddComponent<PlayerHealth>();
            health.maxHealth = maxHealth;
            player->playerHealth = &health;
        });
        // The build callback fills in player, so it must have run before CreateObject returns for
        // this dereference to hold.
        return *player;
    }

    PlayerHealthBarUI& Bar(Player* owner)
    {
        engine::GameObject& o = world->CreateObject("Bar");
        auto& image = o.AddComponent<engine::Image>();
        image.fillMethod = engine::FillMethod::Horizontal;
        auto& bar = o.AddComponent<PlayerHealthBarUI>();
        bar.fillImage = &image;
        bar.SetOwner(owner);
        return bar;
    }

    static float Fill(const PlayerHealthBarUI& bar) { return bar.fillImage->FillAmount(); }
};

TEST_F(PlayerHealthTest, AMemberAnnouncesItsHealthOnceItsOwnerIsSet)
{
    testkit::SquadNotices heard;
    // The recorder is already listening here, since the notice under test comes from the wiring
    // inside Member.
    Player& a = Member("A", 50);
    // The health's own announcement before the wiring names nobody, so the hub delivers only owned ones.
    ASSERT_FALSE(heard.log.empty());
    // The number of notices is left open, but each must carry 50 of 50; the assertion above keeps
    // this loop from passing on an empty log.
    for (const std::string& line : heard.log) EXPECT_EQ(line, "Health(A,50,50)");
    EXPECT_EQ(a.Health()->ownerPlayer.Get(), &a);
    EXPECT_EQ(a.Health()->CurrentHealth(), 50);
    EXPECT_FALSE(a.Health()->IsDead());
}

TEST_F(PlayerHealthTest, AMaximumBelowOneBecomesOne)
{
    for (int32_t authored : {0, -20}) {
        SCOPED_TRACE(authored);
        Player& m = Member("M" + std::to_string(authored), authored);
        EXPECT_EQ(m.Health()->MaxHealth(), 1);
        EXPECT_EQ(m.Health()->CurrentHealth(), 1);
    }
}

TEST_F(PlayerHealthTest, AStrikePastZeroKillsOnceAndLaterStrikesChangeNothing)
{
    Player& a = Member("A");
    testkit::SquadNotices heard;
    a.Health()->TakeDamage(150);
    // 100 - 150 would be -50, but 0 is announced, and the health notice comes before the death.
    EXPECT_EQ(heard.log, (Log{"Health(A,0,100)", "Died(A)"}));
    EXPECT_TRUE(a.Health()->IsDead());

    a.Health()->TakeDamage(10);
    a.Health()->Heal(10); // the dead do not heal
    EXPECT_EQ(heard.log.size(), 2u);
    EXPECT_EQ(a.Health()->CurrentHealth(), 0);
}

TEST_F(PlayerHealthTest, DamageAndHealingStayWithinZeroAndTheMaximum)
{
    Player& a = Member("A");
    PlayerHealth& health = *a.Health();
    testkit::SquadNotices heard;
    health.TakeDamage(0);
    health.TakeDamage(-5);
    health.Heal(0);
    health.Heal(-5);
    // Amounts of zero or less are ignored on both sides: a strike of -5 does not heal, and a heal
    // of -5 does not hurt.
    EXPECT_TRUE(heard.log.empty());

    health.TakeDamage(30);
    health.Heal(500);
    health.TakeDamage(99);
    // 100 - 30 = 70, then 70 + 500 is capped at 100, then 100 - 99 = 1.
    EXPECT_EQ(heard.log, (Log{"Health(A,70,100)", "Health(A,100,100)", "Health(A,1,100)"}));
}

TEST_F(PlayerHealthTest, SetMaxHealthClampsTheCurrentHealth)
{
    Player& a = Member("A");
    PlayerHealth& health = *a.Health();
    testkit::SquadNotices heard;
    health.SetMaxHealth(40);
    health.SetMaxHealth(0);
    health.SetMaxHealth(300); // a higher maximum does not heal
    // The current 100 is cut to 40; a maximum of 0 becomes 1 and cuts it to 1; 300 then raises the
    // maximum alone.
    EXPECT_EQ(heard.log, (Log{"Health(A,40,40)", "Health(A,1,1)", "Health(A,1,300)"}));
    EXPECT_FALSE(health.IsDead());

    // A dead member stays dead, without a second death.
    health.TakeDamage(1);
    health.SetMaxHealth(50);
    EXPECT_TRUE(health.IsDead());
    EXPECT_EQ(heard.log.back(), "Health(A,0,50)");
    EXPECT_EQ(std::count(heard.log.begin(), heard.log.end(), "Died(A)"), 1);
}

TEST_F(PlayerHealthTest, ALevelStartBringsTheMemberBackToFullHealth)
{
    Player& a = Member("A", 80);
    // The member of 80 dies before the recorder listens, so the one notice expected below is the
    // revival.
    a.Health()->TakeDamage(100);
    testkit::SquadNotices heard;
    EventManager::TriggerLevelStarted();
    EXPECT_EQ(heard.log, (Log{"Health(A,80,80)"}));
    EXPECT_FALSE(a.Health()->IsDead());
}

TEST_F(PlayerHealthTest, HealthArithmeticSaturatesAtTheIntegerRange)
{
    Player& a = Member("A", IntMax);
    PlayerHealth& health = *a.Health();
    health.TakeDamage(10);
    // IntMax - 10 + IntMax does not fit in 32 bits; a plain addition could wrap to a negative
    // value and kill the member.
    health.Heal(IntMax); // would overflow past the maximum
    EXPECT_EQ(health.CurrentHealth(), IntMax);
    health.TakeDamage(IntMax); // a bomb's strike
    EXPECT_EQ(health.CurrentHealth(), 0);
    EXPECT_TRUE(health.IsDead());
}

// ---- the health bar ----

TEST_F(PlayerHealthTest, TheBarFollowsItsOwnersHealthOnly)
{
    Player& a = Member("A");
    Player& b = Member("B");
    PlayerHealthBarUI& bar = Bar(&a);

    a.Health()->TakeDamage(25);
    EXPECT_FLOAT_EQ(Fill(bar), 0.75f);
    // The second strike hits b, so the fill must stay at a's 75 / 100.
    b.Health()->TakeDamage(90);
    EXPECT_FLOAT_EQ(Fill(bar), 0.75f);

    struct Case {
        int32_t current;
        int32_t max;
        float fill;
    };
    // A maximum of zero or less gives an empty bar instead of a division, and other ratios are
    // held within 0 and 1: 150 / 100 fills it once.
    const Case cases[] = {{5, 0, 0.0f}, {5, -3, 0.0f}, {150, 100, 1.0f}, {-10, 100, 0.0f}, {1, 4, 0.25f},
                          {IntMax, IntMax, 1.0f}};
    for (const Case& c : cases) {
        // Triggered on the hub directly, because PlayerHealth would clamp pairs such as 150 of 100
        // before announcing them.
        EventManager::TriggerPlayerHealthChanged(&a, c.current, c.max);
        EXPECT_FLOAT_EQ(Fill(bar), c.fill) << c.current << "/" << c.max;
    }
}

TEST_F(PlayerHealthTest, ABarWithoutOwnerOrImageIgnoresHealthEvents)
{
    Player& a = Member("A");
    PlayerHealthBarUI& unowned = Bar(nullptr);
    PlayerHealthBarUI& noImage = Bar(&a);
    // Keeps the image reachable after the bar has let go of it; Fill would dereference the bar's
    // empty reference.
    engine::Ref<engine::Image> image = noImage.fillImage;
    noImage.fillImage.Reset();
    a.Health()->TakeDamage(50);
    EXPECT_FLOAT_EQ(Fill(unowned), 1.0f);
    EXPECT_FLOAT_EQ(image->FillAmount(), 1.0f);

    unowned.SetOwner(&a);
    a.Health()->TakeDamage(10);
    // 100 - 50 - 10 = 40 of 100: the notice carries the current health, so the strike missed while
    // unowned is still included.
    EXPECT_FLOAT_EQ(Fill(unowned), 0.4f);
}

TEST_F(PlayerHealthTest, ADisabledBarStopsListening)
{
    Player& a = Member("A");
    PlayerHealthBarUI& bar = Bar(&a);
    bar.SetEnabled(false);
    a.Health()->TakeDamage(50);
    EXPECT_FLOAT_EQ(Fill(bar), 1.0f);
}

} // namespace
} // namespace game
