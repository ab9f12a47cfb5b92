/*
 * Checks a notice, a list of callbacks that Raise calls in the order they were added. Handlers
 * write to a log or count their calls, and the tests compare that with what the list should hold.
 * An edit publishes a new list while a raise goes on with the one it read, so many tests also
 * check that replaced lists are freed in the end. Adding and removing work from several threads;
 * raising and counting belong to the main thread. The tests take their handlers out again before
 * the notice goes away.
 */
#include "engine/core/Notice.h"

#include "engine/platform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using engine::Notice;

namespace {

// A handler target that writes "<label><value>" into a shared log.
struct Listener {
    std::vector<std::string>* log = nullptr;
    std::string label;

    // Label "a" with value 7 gives "a7", so one log shows who was called, in what order and by
    // which raise.
    void Heard(int value) { log->push_back(label + std::to_string(value)); }
    void Other(int value) { log->push_back(label + "other" + std::to_string(value)); }
    void Inspect(int value) const { log->push_back(label + "const" + std::to_string(value)); }
};

std::vector<std::string>* g_freeLog = nullptr;
// Has no target to carry a log, so g_freeLog must be set before a raise reaches it.
void FreeHandler(int value) { g_freeLog->push_back("free" + std::to_string(value)); }

class NoticeTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Listener b{&log, "b"};
    Listener c{&log, "c"};

    // Returns only what this raise logged: the log is cleared first and left empty afterwards.
    std::vector<std::string> RaiseAndTake(const Notice<int>& notice, int value)
    {
        log.clear();
        notice.Raise(value);
        return std::exchange(log, {});
    }
};

using Log = std::vector<std::string>;

// ---- adding and removing ----

TEST_F(NoticeTest, HandlersRunInTheOrderAddedAndADuplicateRunsTwice)
{
    Notice<int> notice;
    notice.Add<&Listener::Heard>(&a);
    notice.Add<&Listener::Heard>(&b);
    notice.Add<&Listener::Heard>(&a);
    EXPECT_EQ(notice.HandlerCount(), 3u);
    EXPECT_EQ(RaiseAndTake(notice, 7), (Log{"a7", "b7", "a7"}));
    // Each Remove takes out one entry, so a, added twice, needs two calls.
    notice.Remove<&Listener::Heard>(&a);
    notice.Remove<&Listener::Heard>(&b);
    notice.Remove<&Listener::Heard>(&a);
}

TEST_F(NoticeTest, RemoveTakesOutTheLastEqualCallbackOnly)
{
    Notice<int> notice;
    notice.Add<&Listener::Heard>(&a);
    notice.Add<&Listener::Heard>(&b);
    notice.Add<&Listener::Heard>(&a);
    // The list a, b, a becomes a, b.
    notice.Remove<&Listener::Heard>(&a);
    // Taking out the first "a" would leave b before a.
    EXPECT_EQ(RaiseAndTake(notice, 1), (Log{"a1", "b1"}));
    notice.Remove<&Listener::Heard>(&a);
    notice.Remove<&Listener::Heard>(&b);
    EXPECT_EQ(notice.HandlerCount(), 0u);
}

TEST_F(NoticeTest, CallbacksAreEqualOnlyWhenTargetAndOperationAreBoth)
{
    Notice<int> notice;
    notice.Add<&Listener::Heard>(&a);
    notice.Add<&Listener::Other>(&a);
    notice.Add<&Listener::Heard>(&b);

    notice.Remove<&Listener::Other>(&b); // same operation, other target: not in the list
    notice.Remove<&Listener::Heard>(&c);
    EXPECT_EQ(RaiseAndTake(notice, 2), (Log{"a2", "aother2", "b2"}));

    notice.Remove<&Listener::Heard>(&a); // leaves a's other operation alone
    EXPECT_EQ(RaiseAndTake(notice, 3), (Log{"aother3", "b3"}));
    notice.Remove<&Listener::Other>(&a);
    notice.Remove<&Listener::Heard>(&b);
    EXPECT_EQ(notice.HandlerCount(), 0u);
}

TEST_F(NoticeTest, RemovingWhatIsNotThereChangesNothing)
{
    Notice<int> notice;
    notice.Remove<&Listener::Heard>(&a); // from the empty list
    notice.Add<&Listener::Heard>(&b);
    notice.Remove<&Listener::Heard>(&a);
    EXPECT_EQ(RaiseAndTake(notice, 4), (Log{"b4"}));
    notice.Remove<&Listener::Heard>(&b);
    notice.Remove<&Listener::Heard>(&b);
    EXPECT_EQ(notice.HandlerCount(), 0u);
    EXPECT_TRUE(RaiseAndTake(notice, 5).empty());
}

// Replaced lists are refilled for later edits: each must hold what is published now and nothing
// of what it held before, also after the notice went empty.
TEST_F(NoticeTest, EveryEditPublishesExactlyTheCurrentHandlers)
{
    Notice<int> notice;
    enum class Op { Add, Remove };
    struct Step {
        Op op;
        Listener* who;
        Log heard;
    };
    // The value raised is also the step number, so "c5" in an expected log belongs to step 5. Step
    // 7 empties the list and step 8 must bring back c alone, with nothing left of earlier lists.
    const Step steps[] = {
        {Op::Add, &a, {"a0"}},
        {Op::Add, &b, {"a1", "b1"}},
        {Op::Add, &c, {"a2", "b2", "c2"}},
        {Op::Remove, &b, {"a3", "c3"}},
        {Op::Add, &b, {"a4", "c4", "b4"}},
        {Op::Remove, &a, {"c5", "b5"}},
        {Op::Remove, &c, {"b6"}},
        {Op::Remove, &b, {}},
        {Op::Add, &c, {"c8"}},
        {Op::Add, &a, {"c9", "a9"}},
    };
    int value = 0;
    for (const Step& step : steps) {
        if (step.op == Op::Add) notice.Add<&Listener::Heard>(step.who);
        else notice.Remove<&Listener::Heard>(step.who);
        EXPECT_EQ(RaiseAndTake(notice, value), step.heard) << "after step " << value;
        ++value;
    }
    notice.Remove<&Listener::Heard>(&a);
    notice.Remove<&Listener::Heard>(&c);
    EXPECT_EQ(notice.HandlerCount(), 0u);
    EXPECT_EQ(engine::RetiredNoticeListCount(), 0u);
}

TEST_F(NoticeTest, FreeFunctionsConstMethodsAndRawPairsAreHandlersToo)
{
    Notice<int> notice;
    g_freeLog = &log;
    const Listener& constA = a;
    // Kept in a variable because Remove must be given the same function pointer as Add. It
    // multiplies by 10, so "c10" shows that the call went through this function.
    const Notice<int>::Thunk raw = [](void* target, int v) { static_cast<Listener*>(target)->Heard(v * 10); };

    notice.Add<&FreeHandler>();
    notice.Add<&Listener::Inspect>(&constA);
    notice.Add(&c, raw);
    EXPECT_EQ(RaiseAndTake(notice, 1), (Log{"free1", "aconst1", "c10"}));

    notice.Remove<&FreeHandler>();
    notice.Remove<&Listener::Inspect>(&constA);
    notice.Remove(&c, raw);
    EXPECT_EQ(notice.HandlerCount(), 0u);
    g_freeLog = nullptr;
}

// ---- changes during a raise ----

// Adds to or removes from a notice while it is being raised.
struct Meddler {
    Notice<int>* notice = nullptr;
    Listener* other = nullptr;
    std::vector<std::string>* log = nullptr;

    void RemoveSelf(int v)
    {
        log->push_back("self" + std::to_string(v));
        notice->Remove<&Meddler::RemoveSelf>(this);
    }
    void RemoveOther(int v)
    {
        log->push_back("meddler" + std::to_string(v));
        // Runs again on the second raise, when the other handler is already gone; that removal
        // changes nothing.
        notice->Remove<&Listener::Heard>(other);
    }
    void AddOther(int v)
    {
        log->push_back("meddler" + std::to_string(v));
        notice->Add<&Listener::Heard>(other);
    }
};

TEST_F(NoticeTest, RemovalsDuringARaiseTakeEffectFromTheNextRaise)
{
    Notice<int> notice;
    Meddler self{&notice, nullptr, &log};
    Meddler remover{&notice, &c, &log};
    notice.Add<&Listener::Heard>(&a);
    notice.Add<&Meddler::RemoveSelf>(&self);
    notice.Add<&Meddler::RemoveOther>(&remover);
    notice.Add<&Listener::Heard>(&c);

    // The raise keeps the list it read: the removed ones still hear this raise.
    EXPECT_EQ(RaiseAndTake(notice, 1), (Log{"a1", "self1", "meddler1", "c1"}));
    EXPECT_EQ(RaiseAndTake(notice, 2), (Log{"a2", "meddler2"}));
    // The replaced lists are freed once the raise is over.
    EXPECT_EQ(engine::RetiredNoticeListCount(), 0u);

    notice.Remove<&Listener::Heard>(&a);
    notice.Remove<&Meddler::RemoveOther>(&remover);
    EXPECT_EQ(notice.HandlerCount(), 0u);
}

TEST_F(NoticeTest, AHandlerAddedDuringARaiseHearsOnlyLaterRaises)
{
    Notice<int> notice;
    Meddler adder{&notice, &b, &log};
    notice.Add<&Meddler::AddOther>(&adder);
    EXPECT_EQ(RaiseAndTake(notice, 1), (Log{"meddler1"}));
    // Must come before the second raise, or AddOther would add b once more and the single Remove
    // below would leave an entry behind.
    notice.Remove<&Meddler::AddOther>(&adder);
    EXPECT_EQ(RaiseAndTake(notice, 2), (Log{"b2"}));
    notice.Remove<&Listener::Heard>(&b);
    EXPECT_EQ(notice.HandlerCount(), 0u);
}

// Raises a second notice from inside a handler of the first.
struct Relay {
    Notice<int>* inner = nullptr;
    std::vector<std::string>* log = nullptr;
    void Forward(int v)
    {
        log->push_back("relay" + std::to_string(v));
        // The offset of 100 tells the two raises apart in the log: a value of 1 reaches the inner
        // handlers as 101.
        inner->Raise(v + 100);
        log->push_back("relayed");
    }
};

TEST_F(NoticeTest, ANestedRaiseIsDeliveredInFullBeforeTheOuterRaiseGoesOn)
{
    Notice<int> outer;
    Notice<int> inner;
    Relay relay{&inner, &log};
    outer.Add<&Listener::Heard>(&a);
    outer.Add<&Relay::Forward>(&relay);
    outer.Add<&Listener::Heard>(&c);
    inner.Add<&Listener::Heard>(&b);
    inner.Add<&Listener::Other>(&b);

    EXPECT_EQ(RaiseAndTake(outer, 1), (Log{"a1", "relay1", "b101", "bother101", "relayed", "c1"}));

    outer.Remove<&Listener::Heard>(&a);
    outer.Remove<&Relay::Forward>(&relay);
    outer.Remove<&Listener::Heard>(&c);
    inner.Remove<&Listener::Heard>(&b);
    inner.Remove<&Listener::Other>(&b);
}

// Raising a nested notice whose handler edits the outer list: the outer list read first stays
// valid until the outer raise ends (the sanitizer catches a list freed too early).
struct NestedEditor {
    Notice<int>* outer = nullptr;
    Notice<int>* inner = nullptr;
    Listener* victim = nullptr;
    void RaiseInner(int v) { inner->Raise(v); }
    void RemoveVictim(int) { outer->Remove<&Listener::Heard>(victim); }
};

TEST_F(NoticeTest, AListReplacedInsideANestedRaiseOutlivesTheOuterRaise)
{
    Notice<int> outer;
    Notice<int> inner;
    NestedEditor editor{&outer, &inner, &c};
    outer.Add<&NestedEditor::RaiseInner>(&editor);
    outer.Add<&Listener::Heard>(&a);
    outer.Add<&Listener::Heard>(&c);
    inner.Add<&NestedEditor::RemoveVictim>(&editor);

    // The first handler raises the inner notice, which removes c from the outer list. When that
    // inner raise ends, the outer one is still walking the old list, so it must not be freed yet,
    // and c still hears this raise.
    EXPECT_EQ(RaiseAndTake(outer, 1), (Log{"a1", "c1"}));
    EXPECT_EQ(engine::RetiredNoticeListCount(), 0u);
    EXPECT_EQ(RaiseAndTake(outer, 2), (Log{"a2"}));

    outer.Remove<&NestedEditor::RaiseInner>(&editor);
    outer.Remove<&Listener::Heard>(&a);
    inner.Remove<&NestedEditor::RemoveVictim>(&editor);
}

// ---- threads ----

// Counts how often it was called and where among the handlers of one raise.
struct Tally {
    int calls = 0;
    int lastPosition = -1;
    // Shared by all tallies, so it numbers the calls across the whole list. Neither it nor the
    // counts are synchronized, which works because handlers run only on the main thread.
    static inline int position = 0;
    void Hit(int) { calls += 1; lastPosition = position++; }
};

TEST(NoticeThreads, ConcurrentAddsAndRemovesLeaveExactlyTheExpectedHandlers)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 200;
    Notice<int> notice;
    // Sized in full before the threads start, because the notice holds pointers to these elements
    // and they must not move.
    std::vector<std::vector<Tally>> tallies(Threads, std::vector<Tally>(PerThread));
    std::atomic<int> running{Threads};

    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        // Binds mine to this thread's own row at once, so the thread does not depend on the loop
        // variable t.
        writers.emplace_back([&notice, &running, &mine = tallies[t]] {
            for (Tally& tally : mine) notice.Add<&Tally::Hit>(&tally);
            // Takes out the even indexes and leaves the odd ones, 100 of 200 for each thread.
            for (int i = 0; i < PerThread; i += 2) notice.Remove<&Tally::Hit>(&mine[i]);
            running.fetch_sub(1);
        });
    }
    // The main thread raises and edits while the writers work, so lists are replaced under raises
    // in progress and reclaimed while writers are in flight.
    Tally mainTally;
    while (running.load() > 0) {
        notice.Add<&Tally::Hit>(&mainTally);
        notice.Raise(0);
        notice.Remove<&Tally::Hit>(&mainTally);
    }
    // The edits must be finished before the list is checked.
    for (auto& w : writers) w.join();

    // Raises made while the writers ran may already have called these handlers, so the counts
    // start again for the one raise that is checked.
    for (auto& mine : tallies)
        for (Tally& tally : mine) tally.calls = 0;
    // 4 * 200 / 2 = 400 handlers remain.
    EXPECT_EQ(notice.HandlerCount(), static_cast<std::size_t>(Threads * PerThread / 2));
    Tally::position = 0;
    notice.Raise(0);
    for (auto& mine : tallies) {
        // Starts below the first position, 0, so that the first handler in the list passes the
        // comparison too.
        int previous = -1;
        for (int i = 0; i < PerThread; ++i) {
            EXPECT_EQ(mine[i].calls, i % 2 == 0 ? 0 : 1) << "handler " << i;
            // Each thread's handlers keep the order in which that thread added them.
            if (i % 2 == 1) {
                // Only the order within one thread is checked; how the threads' handlers
                // interleave is left open.
                EXPECT_GT(mine[i].lastPosition, previous);
                previous = mine[i].lastPosition;
            }
        }
    }

    for (auto& mine : tallies)
        for (int i = 1; i < PerThread; i += 2) notice.Remove<&Tally::Hit>(&mine[i]);
    EXPECT_EQ(notice.HandlerCount(), 0u);
    EXPECT_EQ(engine::RetiredNoticeListCount(), 0u);
}

TEST(NoticeThreads, AHandlerRemovedOnAnotherThreadIsNeverCalledOnceTheRemovalHasReturned)
{
    // The first handler holds the main thread's raise open until the removal returns (or a while
    // has passed); the second is the one removed meanwhile.
    struct Holder {
        std::mutex mutex;
        std::condition_variable changed;
        bool raising = false;
        bool removed = false;
        void Hold(int)
        {
            std::unique_lock lock(mutex);
            raising = true;
            changed.notify_all();
            // Waiting gives up the mutex, so the remover can go on. The time limit is needed
            // because Remove may itself wait for this raise to end; without a limit the two would
            // then wait for each other for good.
            changed.wait_for(lock, std::chrono::milliseconds(200), [this] { return removed; });
        }
        bool Removed()
        {
            // The flag is written on the remover's thread, so reading it takes the lock.
            std::lock_guard lock(mutex);
            return removed;
        }
    } holder;
    struct Victim {
        Holder* holder;
        int calls = 0;
        int callsAfterRemoval = 0;
        void Hear(int)
        {
            ++calls;
            if (holder->Removed()) ++callsAfterRemoval;
        }
    } victim{&holder};
    Notice<int> notice;
    notice.Add<&Holder::Hold>(&holder);
    notice.Add<&Victim::Hear>(&victim);

    std::thread remover([&] {
        {
            std::unique_lock lock(holder.mutex);
            holder.changed.wait(lock, [&] { return holder.raising; });
        }
        // Called with the mutex released. Hold needs that mutex to come out of its wait, so
        // holding it here could block the raise while Remove waits for it.
        notice.Remove<&Victim::Hear>(&victim);
        std::lock_guard lock(holder.mutex);
        holder.removed = true;
        holder.changed.notify_all();
    });
    notice.Raise(1);
    remover.join();
    EXPECT_EQ(victim.callsAfterRemoval, 0) << "the raise called a handler whose removal had returned";
    // Together the two checks fix the order: the victim is still called once by the open raise,
    // and that call comes before the removal is seen to have returned.
    EXPECT_EQ(victim.calls, 1) << "the raise in progress keeps the list it read";
    notice.Raise(2);
    EXPECT_EQ(victim.calls, 1);
    notice.Remove<&Holder::Hold>(&holder);
}

TEST(NoticeThreads, ListsReplacedByABusyWriterAreFreedWhileItKeepsWriting)
{
    Notice<int> notice;
    Tally theirs;
    Tally mine;
    std::atomic<bool> stop{false};
    std::atomic<long> edits{0};
    std::thread writer([&] {
        while (!stop.load()) {
            notice.Add<&Tally::Hit>(&theirs);
            notice.Remove<&Tally::Hit>(&theirs);
            // Counts pairs, so 20000 of them mean 40000 edits of the list.
            edits.fetch_add(1);
        }
    });
    std::size_t most = 0;
    // The main thread raises and edits too, in and out of raises, while the writer never pauses.
    while (edits.load() < 20000) {
        notice.Add<&Tally::Hit>(&mine);
        notice.Raise(0);
        notice.Remove<&Tally::Hit>(&mine);
        // Sampled on the main thread outside its raise, while the writer is still at work, so it
        // shows whether replaced lists pile up between raises.
        most = std::max(most, engine::RetiredNoticeListCount());
    }
    // The writer loops until this is set, so the join would otherwise never return.
    stop = true;
    writer.join();
    EXPECT_LE(most, 1u) << "replaced lists piled up behind a busy writer";
    EXPECT_EQ(engine::RetiredNoticeListCount(), 0u);
    EXPECT_EQ(notice.HandlerCount(), 0u);
}

TEST(NoticeThreads, RaiseAndHandlerCountOffTheMainThreadAreRefusedAndSaySo)
{
    platform_test::LogCapture capture;
    Notice<int> notice;
    Notice<int> empty;
    Tally tally;
    notice.Add<&Tally::Hit>(&tally);
    // Starts at a value other than 0, so that the 0 checked below must come from the refused call.
    std::size_t counted = 99;
    std::thread([&] {
        notice.Raise(1);
        // Refused and logged even with no handlers, which makes three errors in call order, the
        // last from HandlerCount.
        empty.Raise(1);
        // Gives 0 here although one handler is in the list.
        counted = notice.HandlerCount();
    }).join();

    EXPECT_EQ(tally.calls, 0);
    EXPECT_EQ(counted, 0u);
    const auto errors = capture.Errors();
    ASSERT_EQ(errors.size(), 3u);
    for (const auto& line : errors) EXPECT_NE(line.text.find("off the main thread"), std::string::npos) << line.text;
    EXPECT_NE(errors[2].text.find("HandlerCount"), std::string::npos) << errors[2].text;

    notice.Raise(2); // the main thread still raises
    EXPECT_EQ(tally.calls, 1);
    notice.Remove<&Tally::Hit>(&tally);
}

} // namespace
