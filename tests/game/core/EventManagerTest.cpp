/*
 * Checks the static event hub through one table that holds, for each notice, how to listen to it,
 * how to raise it and the text the raise should deliver. An Ear subscribes through a type-erased
 * thunk, and either turns the arguments into text for a shared log or only counts the call. The
 * first tests run the whole table for routing, silence and allocations, and a second table checks
 * which arguments the raisers refuse. The later tests use real components and a plain probe to pin
 * down delivery order, changes to the subscriber list during a raise, and nested raises. The hub's
 * state outlives a single test, so every test has to end with no handlers left on it.
 */
#include "game/core/EventManager.h"

#include "alloc/CountingAllocator.h"
#include "support/WorldFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace game {
namespace {

// Stands in for a squad member: the hub only tests whether the member's object still exists,
// which works the same on any component's handle.
class MemberStandIn : public engine::Component {};

engine::Ref<Player> AsMember(engine::Component* member)
{
    // The cast changes only the static type of the handle and keeps its bits, so it still refers
    // to a component that is not a Player. Tests may check whether it exists or pass it on, but
    // must not reach through it for Player members. std::bit_cast compiles only while both handle
    // types are trivially copyable and equal in size.
    return std::bit_cast<engine::Ref<Player>>(engine::Ref<engine::Component>(member));
}

// ---- listening to any notice ----

std::string Describe(bool v) { return v ? "true" : "false"; }
// These overloads have to stand before Record: for built-in types and std::string, a template
// finds only the functions declared ahead of it.
std::string Describe(int32_t v) { return std::to_string(v); }
std::string Describe(float v)
{
    // A stream drops trailing zeros, so 7.0f reads "7" and -0.5f reads "-0.5", where
    // std::to_string would give "7.000000".
    std::ostringstream s;
    s << v;
    return s.str();
}
// An empty handle and one whose object was destroyed both read "absent", as only existence is
// tested.
std::string Describe(const engine::Ref<Player>& p) { return p ? "member" : "absent"; }
// Pointers need their own overloads. Without one, a pointer would convert silently to bool and be
// logged as "true" or "false".
std::string Describe(const WeaponConfig* w) { return w ? "weapon@" + Describe(w->fireRate) : "no weapon"; }
std::string Describe(const ProjectileConfig* p) { return p ? "bullet@" + Describe(p->speed) : "no bullet"; }
std::string Describe(const engine::GameObject& o) { return o.name; }
std::string Describe(const std::string& s) { return "\"" + s + "\""; }
std::string Describe(FormationOperation op) { return ToString(op); }

// One listener per notice: records "Name(args)" or only counts.
struct Ear {
    std::string name;
    // Needed for Mode::Record only; an Ear that counts leaves it null.
    std::vector<std::string>* log = nullptr;
    int count = 0;
};

template <class... Args>
void Record(void* target, Args... args)
{
    // The target is the Ear address that Listen registered, so the Ear must stay at that address
    // for as long as it is subscribed.
    auto& ear = *static_cast<Ear*>(target);
    std::string line = ear.name + "(";
    // The separator starts empty and becomes a comma after the first argument, so (250) gives
    // "Name(250)" and (member, 15) gives "Name(member,15)". With no arguments the fold expands to
    // nothing and the result is "Name()".
    const char* sep = "";
    ((line += sep + Describe(args), sep = ","), ...);
    (void)sep;
    ear.log->push_back(line + ")");
}

template <class... Args>
void Count(void* target, Args...)
{
    // Touches one integer and builds no text, so the allocation test measures the hub and not its
    // listener.
    static_cast<Ear*>(target)->count += 1;
}

enum class Mode { Record, Count };

template <class... Args>
void Listen(engine::Notice<Args...>& notice, Ear& ear, Mode mode, bool on)
{
    // Both thunks share one signature, so either fits the notice. Removal passes the same pair of
    // ear and thunk as adding did, so a caller must switch an ear off with the mode it was
    // switched on with.
    auto thunk = mode == Mode::Record ? &Record<Args...> : &Count<Args...>;
    if (on)
        notice.Add(&ear, thunk);
    else
        notice.Remove(&ear, thunk);
}

struct NoticeRow {
    std::string name;
    // A plain function pointer is enough because the lambda behind it captures nothing.
    void (*listen)(Ear&, Mode, bool on);
    // Captures the fixture, whose members supply the sample arguments, so a row may outlive the
    // AllNotices call but not the test.
    std::function<void()> raise;
    std::string expected; // what the raise delivers
};

class EventManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        engine::GameObject& memberObject = world->CreateObject("member");
        liveMember = AsMember(&memberObject.AddComponent<MemberStandIn>());
        engine::GameObject& goneObject = world->CreateObject("gone");
        goneMember = AsMember(&goneObject.AddComponent<MemberStandIn>());
        // The handle is taken before the object is destroyed, which leaves goneMember set but
        // pointing at nothing. Destruction takes effect at the end of a frame, so the Step below
        // is what makes it absent.
        world->Destroy(goneObject);
        pickup = &world->CreateObject("pickup");
        Step();
        // Distinct values let the log show which config arrived: "weapon@7" and "bullet@35".
        rifle.fireRate = 7.0f;
        slug.speed = 35.0f;
    }

    void TearDown() override
    {
        // The world goes first, because component tests end with their listeners still enabled and
        // those unsubscribe as they are torn down. Counting before this would report them as
        // leftovers.
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a test left handlers on the hub";
    }

    // Every notice, raised once with sample arguments.
    std::vector<NoticeRow> AllNotices()
    {
// Builds the notice, its raiser and the expected text from one name, so a row cannot pair a notice
// with another one's raiser. Arguments come in their own parentheses, which keeps their commas
// inside one macro parameter: (LevelEnded, (true), "(true)") listens to OnLevelEnded, calls
// TriggerLevelEnded(true) and expects "LevelEnded(true)".
#define NOTICE_ROW(Name, Arguments, Expected)                                                         \
    NoticeRow { #Name, [](Ear& e, Mode m, bool on) { Listen(EventManager::On##Name, e, m, on); },  \
                [&] { EventManager::Trigger##Name Arguments; }, std::string(#Name) + Expected }
        return {
            NOTICE_ROW(MainMenuSceneShown, (), "()"),
            NOTICE_ROW(GameplaySceneShown, (), "()"),
            NOTICE_ROW(GameStarted, (), "()"),
            NOTICE_ROW(LevelStarted, (), "()"),
            NOTICE_ROW(FightStarted, (), "()"),
            NOTICE_ROW(LevelEnded, (true), "(true)"),
            NOTICE_ROW(LevelCompleted, (), "()"),
            NOTICE_ROW(LevelFailed, (), "()"),
            NOTICE_ROW(LevelCompletionResolved, (false), "(false)"),
            NOTICE_ROW(LevelCleanupRequested, (), "()"),
            NOTICE_ROW(CurrencyChanged, (250), "(250)"),
            NOTICE_ROW(PlayerHealthChanged, (liveMember, 40, 100), "(member,40,100)"),
            NOTICE_ROW(PlayerDied, (liveMember), "(member)"),
            NOTICE_ROW(SquadDied, (), "()"),
            NOTICE_ROW(SquadStrafeChanged, (-0.5f), "(-0.5)"),
            NOTICE_ROW(ClonesAdded, (3), "(3)"),
            NOTICE_ROW(ClonesRemoved, (2), "(2)"),
            NOTICE_ROW(TargetedPlayerDamaged, (liveMember, 15), "(member,15)"),
            NOTICE_ROW(WeaponFired, (&rifle), "(weapon@7)"),
            NOTICE_ROW(WeaponChanged, (&rifle), "(weapon@7)"),
            NOTICE_ROW(WeaponChangeRequested, (&rifle), "(weapon@7)"),
            NOTICE_ROW(ProjectileOverrideRequested, (&slug), "(bullet@35)"),
            NOTICE_ROW(EnemySpawned, (), "()"),
            NOTICE_ROW(EnemyDied, (), "()"),
            NOTICE_ROW(PowerupConsumed, (*pickup), "(pickup)"),
            NOTICE_ROW(AddPlayerRequested, ("sniper", true), "(\"sniper\",true)"),
            NOTICE_ROW(CloneCountChangeRequested, (-4), "(-4)"),
            NOTICE_ROW(FormationOperationRequested, (FormationOperation::Multiply, 2.5f), "(Multiply,2.5)"),
            NOTICE_ROW(UiButtonClicked, (), "()"),
            NOTICE_ROW(LevelCompleteNextClicked, (), "()"),
            NOTICE_ROW(LevelCompleteX2Clicked, (), "()"),
            NOTICE_ROW(LevelFailedRetryClicked, (), "()"),
            NOTICE_ROW(LevelFailedHomeClicked, (), "()"),
        };
#undef NOTICE_ROW
    }

    engine::Ref<Player> liveMember;
    engine::Ref<Player> goneMember;
    engine::GameObject* pickup = nullptr;
    WeaponConfig rifle;
    ProjectileConfig slug;
};

// ---- the table of notices ----

TEST_F(EventManagerTest, EveryRaiserDeliversItsArgumentsToItsOwnNoticeOnly)
{
    std::vector<NoticeRow> rows = AllNotices();
    // A row added to or dropped from the table must change this number too. The assertion stands
    // before the first subscription, so leaving the test here strands no handler.
    ASSERT_EQ(rows.size(), 33u);
    std::vector<std::string> log;
    // Sized once up front, since growing the vector later would move ears whose addresses the hub
    // already holds.
    std::vector<Ear> ears(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ears[i] = Ear{rows[i].name, &log};
        rows[i].listen(ears[i], Mode::Record, true);
    }
    // All the ears listen during every raise, so comparing the whole log also catches a raise that
    // reaches a second notice or arrives twice.
    for (const NoticeRow& row : rows) {
        log.clear();
        row.raise();
        EXPECT_EQ(log, std::vector<std::string>{row.expected}) << row.name;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].listen(ears[i], Mode::Record, false);
}

TEST_F(EventManagerTest, RaisingWithoutHandlersDoesNothingAndReportsNothing)
{
    // Nothing is subscribed here, so each raise meets an empty list and must not write to the log
    // the fixture captures.
    for (const NoticeRow& row : AllNotices()) row.raise();
    EXPECT_TRUE(logLines.empty());
}

TEST_F(EventManagerTest, RaisingAllocatesNothing)
{
    // Rows, ears, subscriptions and the long string all allocate, so they are made before the
    // counter starts.
    std::vector<NoticeRow> rows = AllNotices();
    std::vector<Ear> ears(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].listen(ears[i], Mode::Count, true);
    std::vector<Ear> crowd(100);
    for (Ear& e : crowd) Listen(EventManager::OnEnemyDied, e, Mode::Count, true);
    const std::string longId(64, 'x'); // longer than any small-string buffer

    long allocations = 0;
    {
        testing_support::AllocationCounter counter;
        for (const NoticeRow& row : rows) row.raise();
        EventManager::TriggerAddPlayerRequested(longId, false);
        EventManager::TriggerAddPlayerRequested("   ", false); // refused by the guard
        EventManager::TriggerClonesAdded(0);
        // Refused raises are measured as well, so the guards themselves must not allocate.
        EventManager::TriggerTargetedPlayerDamaged(goneMember, 5);
        // Read inside the scope and checked after it, which keeps the test framework's own
        // allocations out of the figure.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    // At least one, not exactly one: AddPlayerRequested is heard twice, from its row and from the
    // long id. The crowd hears its single EnemyDied exactly once.
    for (const Ear& e : ears) EXPECT_GE(e.count, 1);
    for (const Ear& e : crowd) EXPECT_EQ(e.count, 1);

    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].listen(ears[i], Mode::Count, false);
    for (Ear& e : crowd) Listen(EventManager::OnEnemyDied, e, Mode::Count, false);
}

// ---- guards ----

TEST_F(EventManagerTest, GuardsRefuseOnlyWhatTheyShould)
{
    // An empty delivered list means the raise must be refused. The cases sit on both sides of each
    // limit: a strike or clone count of 0 is dropped and 1 goes through, while health 0 is
    // delivered because that guard looks at the member and not the amount. The id " medic "
    // arrives with its spaces, so the blank check does not trim what it passes on.
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::vector<std::string> delivered;
    };
    const engine::Ref<Player> none;
    const Case cases[] = {
        {"health of no member", [&] { EventManager::TriggerPlayerHealthChanged(none, 1, 2); }, {}},
        {"health of a destroyed member", [&] { EventManager::TriggerPlayerHealthChanged(goneMember, 1, 2); }, {}},
        {"health of a live member at zero", [&] { EventManager::TriggerPlayerHealthChanged(liveMember, 0, 100); },
         {"PlayerHealthChanged(member,0,100)"}},
        {"death of no member", [&] { EventManager::TriggerPlayerDied(none); }, {}},
        {"death of a destroyed member", [&] { EventManager::TriggerPlayerDied(goneMember); }, {}},
        {"death of a live member", [&] { EventManager::TriggerPlayerDied(liveMember); }, {"PlayerDied(member)"}},
        {"strike of 0", [&] { EventManager::TriggerTargetedPlayerDamaged(liveMember, 0); }, {}},
        {"strike of -3", [&] { EventManager::TriggerTargetedPlayerDamaged(liveMember, -3); }, {}},
        {"strike on no member", [&] { EventManager::TriggerTargetedPlayerDamaged(none, 5); }, {}},
        {"strike on a destroyed member", [&] { EventManager::TriggerTargetedPlayerDamaged(goneMember, 5); }, {}},
        {"strike of 1", [&] { EventManager::TriggerTargetedPlayerDamaged(liveMember, 1); },
         {"TargetedPlayerDamaged(member,1)"}},
        {"0 clones added", [] { EventManager::TriggerClonesAdded(0); }, {}},
        {"-1 clones added", [] { EventManager::TriggerClonesAdded(-1); }, {}},
        {"1 clone added", [] { EventManager::TriggerClonesAdded(1); }, {"ClonesAdded(1)"}},
        {"-2 clones removed", [] { EventManager::TriggerClonesRemoved(-2); }, {}},
        {"0 clones removed", [] { EventManager::TriggerClonesRemoved(0); }, {}},
        {"1 clone removed", [] { EventManager::TriggerClonesRemoved(1); }, {"ClonesRemoved(1)"}},
        {"empty id", [] { EventManager::TriggerAddPlayerRequested("", true); }, {}},
        {"blank id", [] { EventManager::TriggerAddPlayerRequested("   ", true); }, {}},
        {"white-space id", [] { EventManager::TriggerAddPlayerRequested(" \t\r\n", false); }, {}},
        {"id with spaces around", [] { EventManager::TriggerAddPlayerRequested(" medic ", false); },
         {"AddPlayerRequested(\" medic \",false)"}},
        // Raisers without a guard deliver whatever they are given.
        {"zero clone change", [] { EventManager::TriggerCloneCountChangeRequested(0); }, {"CloneCountChangeRequested(0)"}},
        {"no weapon", [] { EventManager::TriggerWeaponChangeRequested(nullptr); }, {"WeaponChangeRequested(no weapon)"}},
        {"negative balance", [] { EventManager::TriggerCurrencyChanged(-5); }, {"CurrencyChanged(-5)"}},
    };

    // Listening to every notice, not just the guarded one, proves that a refused raise comes out
    // nowhere.
    std::vector<NoticeRow> rows = AllNotices();
    std::vector<std::string> log;
    std::vector<Ear> ears(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ears[i] = Ear{rows[i].name, &log};
        rows[i].listen(ears[i], Mode::Record, true);
    }
    for (const Case& c : cases) {
        log.clear();
        c.raise();
        EXPECT_EQ(log, c.delivered) << c.what;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].listen(ears[i], Mode::Record, false);
}

// ---- subscribers that are components ----

// Subscribes to OnEnemyDied while enabled, as every component of the game does.
class EnemyDeathListener : public engine::Component {
public:
    EnemyDeathListener(std::vector<std::string>& log, std::string label) : _log(log), _label(std::move(label)) {}
    // Runs in the middle of a delivery, which lets a test change the subscriber list while the hub
    // is walking it.
    std::function<void(EnemyDeathListener&)> onHeard;

protected:
    void OnEnable() override { EventManager::OnEnemyDied.Add<&EnemyDeathListener::HandleEnemyDied>(this); }
    // Must name the same method and object as OnEnable, or the subscription would outlast the
    // enabled state.
    void OnDisable() override { EventManager::OnEnemyDied.Remove<&EnemyDeathListener::HandleEnemyDied>(this); }

private:
    void HandleEnemyDied()
    {
        // Logged before the callback runs, so a listener that disables or destroys itself there is
        // still on record.
        _log.push_back(_label);
        if (onHeard) onHeard(*this);
    }
    std::vector<std::string>& _log;
    std::string _label;
};

class EventManagerSubscribers : public EventManagerTest {
protected:
    std::vector<std::string> log;

    EnemyDeathListener& Listener(const std::string& label)
    {
        // The new component is enabled at once, so it is already subscribed on return and the
        // order of these calls is the order of subscription. The world owns it, and callers may
        // ignore the reference.
        return world->CreateObject(label).AddComponent<EnemyDeathListener>(log, label);
    }
    std::vector<std::string> RaiseAndTake()
    {
        log.clear();
        EventManager::TriggerEnemyDied();
        // Hands over the entries and leaves the log empty, so each result covers one raise only.
        return std::exchange(log, {});
    }
};

using Log = std::vector<std::string>;

TEST_F(EventManagerSubscribers, EnabledDisabledAndEnabledAgainHearsEachRaiseOnce)
{
    EnemyDeathListener& a = Listener("a");
    EXPECT_EQ(RaiseAndTake(), (Log{"a"}));
    a.SetEnabled(false);
    EXPECT_TRUE(RaiseAndTake().empty());
    a.SetEnabled(true);
    EXPECT_EQ(RaiseAndTake(), (Log{"a"}));
    // Switching the whole object off and on has to unsubscribe and subscribe just as SetEnabled
    // does. A missed removal would show up as "a" twice.
    a.gameObject().SetActive(false);
    a.gameObject().SetActive(true);
    EXPECT_EQ(RaiseAndTake(), (Log{"a"}));
}

TEST_F(EventManagerSubscribers, DeliveryFollowsTheOrderOfEnabling)
{
    EnemyDeathListener& a = Listener("a");
    Listener("b");
    Listener("c");
    EXPECT_EQ(RaiseAndTake(), (Log{"a", "b", "c"}));
    a.SetEnabled(false);
    a.SetEnabled(true);
    // Enabling again joins at the end of the list and does not restore the old place.
    EXPECT_EQ(RaiseAndTake(), (Log{"b", "c", "a"}));
}

TEST_F(EventManagerSubscribers, AHandlerThatUnsubscribesItselfLetsLaterHandlersHearThatRaise)
{
    Listener("a");
    Listener("b").onHeard = [](EnemyDeathListener& self) { self.SetEnabled(false); };
    Listener("c");
    // b leaves while the list is being walked. If that shifted the walk, c would be skipped in
    // this raise.
    EXPECT_EQ(RaiseAndTake(), (Log{"a", "b", "c"}));
    EXPECT_EQ(RaiseAndTake(), (Log{"a", "c"}));
}

TEST_F(EventManagerSubscribers, AHandlerAddedDuringARaiseHearsOnlyTheNextOne)
{
    EnemyDeathListener& late = Listener("late");
    // Starts out unsubscribed, so it is not in the list when the first raise begins.
    late.SetEnabled(false);
    Listener("a").onHeard = [&late](EnemyDeathListener&) { late.SetEnabled(true); };
    EXPECT_EQ(RaiseAndTake(), (Log{"a"}));
    // The callback enables late a second time here, and since it is already enabled this adds no
    // second entry.
    EXPECT_EQ(RaiseAndTake(), (Log{"a", "late"}));
}

TEST_F(EventManagerSubscribers, AnObjectDestroyedDuringARaiseIsNeverCalledOnceItIsGone)
{
    EnemyDeathListener& victim = Listener("victim");
    engine::Ref<EnemyDeathListener> victimRef(&victim);
    // Holds a handle rather than a reference because the killer hears the second raise too. By
    // then the victim is gone, Get gives null and nothing is destroyed twice.
    Listener("killer").onHeard = [victimRef](EnemyDeathListener& self) {
        if (EnemyDeathListener* v = victimRef.Get()) self.world().Destroy(v->gameObject());
    };
    Listener("suicide").onHeard = [](EnemyDeathListener& self) { self.world().Destroy(self.gameObject()); };
    // Destruction waits for the end of the frame, so this raise still reaches everyone in its list.
    EXPECT_EQ(RaiseAndTake(), (Log{"victim", "killer", "suicide"}));
    // Ends the frame, which removes both the victim and the suicide along with their
    // subscriptions.
    Step();
    EXPECT_FALSE(victimRef);
    EXPECT_EQ(RaiseAndTake(), (Log{"killer"}));
}

// LevelController.FinishLevel raises OnLevelEnded, then OnLevelCompleted, whose progression
// handler raises OnLevelCompletionResolved in the middle of the delivery.
struct FinishProbe {
    std::vector<std::string>* log;
    void Ended(bool success) { log->push_back(success ? "ended:won" : "ended:lost"); }
    void Progression()
    {
        log->push_back("completed:progression");
        // Raised from inside the OnLevelCompleted delivery, so Resolved runs before this call
        // returns.
        EventManager::TriggerLevelCompletionResolved(true);
    }
    void Resolved(bool firstClear) { log->push_back(firstClear ? "resolved:first" : "resolved:again"); }
    void Screens() { log->push_back("completed:screens"); }
};

TEST_F(EventManagerTest, ANestedRaiseIsDeliveredInFullBeforeLaterHandlersOfTheOuterOne)
{
    std::vector<std::string> log;
    FinishProbe probe{&log};
    EventManager::OnLevelEnded.Add<&FinishProbe::Ended>(&probe);
    // Progression is added ahead of Screens because delivery follows that order, and the nested
    // result has to land between their two entries.
    EventManager::OnLevelCompleted.Add<&FinishProbe::Progression>(&probe);
    EventManager::OnLevelCompleted.Add<&FinishProbe::Screens>(&probe);
    EventManager::OnLevelCompletionResolved.Add<&FinishProbe::Resolved>(&probe);

    EventManager::TriggerLevelEnded(true);
    EventManager::TriggerLevelCompleted();
    EXPECT_EQ(log, (Log{"ended:won", "completed:progression", "resolved:first", "completed:screens"}));

    // The probe is a local and no component, so nothing unsubscribes it automatically. Left in
    // place, the hub would keep a pointer to a dead object and the count in TearDown would fail.
    EventManager::OnLevelEnded.Remove<&FinishProbe::Ended>(&probe);
    EventManager::OnLevelCompleted.Remove<&FinishProbe::Progression>(&probe);
    EventManager::OnLevelCompleted.Remove<&FinishProbe::Screens>(&probe);
    EventManager::OnLevelCompletionResolved.Remove<&FinishProbe::Resolved>(&probe);
}

} // namespace
} // namespace game
