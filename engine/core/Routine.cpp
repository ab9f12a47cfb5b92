#include "engine/core/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <new>

namespace engine {
namespace detail {
namespace {

// Size classes of 64, 128, ... 4096 bytes cover every routine body the game has; a larger frame
// goes to the heap directly. A freed frame's memory holds the link to the next free one.
constexpr std::size_t SmallestClass = 64;
constexpr std::size_t ClassCount = 7;

struct FreeFrame {
    FreeFrame* next;
};

// A class grows by blocks of as many frames as it already has, so a crowd whose routines pile up
// over many frames (enemies joining a line one by one) costs a handful of allocations, not one
// each. Blocks go back to the heap only once none of their frames is in use.
struct FrameClass {
    static constexpr std::size_t MaxBlocks = 48; // doubling: far more frames than memory holds
    FreeFrame* free = nullptr;
    std::size_t frames = 0; // carved from the blocks so far
    std::size_t inUse = 0;
    std::array<void*, MaxBlocks> blocks{};
    std::size_t blockCount = 0;
};

std::array<FrameClass, ClassCount> g_classes{};

// The class whose blocks hold `size` bytes, or ClassCount when none does.
std::size_t SizeClass(std::size_t size)
{
    std::size_t cls = 0;
    for (std::size_t block = SmallestClass; block < size && cls < ClassCount; block *= 2) ++cls;
    return cls;
}

std::size_t ClassBytes(std::size_t cls) { return SmallestClass << cls; }

void Grow(FrameClass& c, std::size_t bytes)
{
    const std::size_t count = c.frames == 0 ? 1 : c.frames;
    auto* block = static_cast<std::byte*>(::operator new(count * bytes));
    c.blocks[c.blockCount++] = block;
    c.frames += count;
    for (std::size_t i = count; i-- > 0;) c.free = ::new (block + i * bytes) FreeFrame{c.free};
}

} // namespace

void* AllocateRoutineFrame(std::size_t size)
{
    const std::size_t cls = SizeClass(size);
    if (cls == ClassCount) return ::operator new(size);
    FrameClass& c = g_classes[cls];
    if (c.free == nullptr) {
        if (c.blockCount == FrameClass::MaxBlocks) throw std::bad_alloc();
        Grow(c, ClassBytes(cls));
    }
    FreeFrame* frame = c.free;
    c.free = frame->next;
    ++c.inUse;
    return frame;
}

void FreeRoutineFrame(void* frame, std::size_t size) noexcept
{
    if (frame == nullptr) return;
    const std::size_t cls = SizeClass(size);
    if (cls == ClassCount) {
        ::operator delete(frame); // unsized: clang builds without -fsized-deallocation
        return;
    }
    FrameClass& c = g_classes[cls];
    c.free = ::new (frame) FreeFrame{c.free};
    --c.inUse;
}

void ReleaseCachedRoutineFrames() noexcept
{
    for (std::size_t cls = 0; cls < ClassCount; ++cls) {
        FrameClass& c = g_classes[cls];
        // A routine made but never started may outlive every World; its block stays until it goes.
        if (c.inUse != 0) continue;
        for (std::size_t i = 0; i < c.blockCount; ++i) ::operator delete(c.blocks[i]);
        c = FrameClass{};
    }
}

} // namespace detail

void Routine::promise_type::unhandled_exception()
{
    // A failing routine ends; the failure is logged, never thrown into the frame.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed with an unknown exception");
    }
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine)
{
    const Routine::Handle frame = routine.Release();
    if (!frame) return {};
    detail::RoutineState& state = frame.promise().state;
    state.owner = Ref<Component>(&owner);
    state.scheduler = this;
    state.id = detail::HandleTable::Acquire();
    state.slot = _routines.size();
    _routines.push_back(frame);
    if (const std::size_t words = (_routines.size() + 63) / 64; _everyStep.size() < words) {
        _everyStep.resize(words);
        _due.resize(words);
    }
    if (std::uint8_t& mark = OwnerMark(&owner); mark != MarkFull) ++mark;
    const std::size_t bucket = OwnerBucket(&owner);
    state.previousInBucket = _bucketLast[bucket];
    (state.previousInBucket ? state.previousInBucket->nextInBucket : _bucketFirst[bucket]) = &state;
    _bucketLast[bucket] = &state;
    const RoutineHandle handle(frame, state.id);
    Resume(frame); // the first step runs inside the call that starts it
    return handle;
}

void RoutineScheduler::Resume(Routine::Handle frame)
{
    detail::RoutineState& state = frame.promise().state;
    Unqueue(state);
    state.wait = {};
    // The frame outlives its own step: a stop from inside it is only noted, and acted on below.
    state.resuming = true;
    frame.resume();
    state.resuming = false;
    if (state.stopRequested || frame.done()) {
        Finish(frame);
        return;
    }
    // The wait becomes a deadline on this scheduler's World, which need not be the current one.
    state.frame = _clock.frameCount;
    if (state.wait.kind == detail::WaitKind::GameTime) state.until = _clock.time + state.wait.seconds;
    if (state.wait.kind == detail::WaitKind::RealTime) state.until = _clock.realtimeSinceStartup + state.wait.seconds;
    Queue(state);
}

void RoutineScheduler::Queue(detail::RoutineState& state)
{
    const detail::WaitKind kind = state.wait.kind;
    if (kind == detail::WaitKind::GameTime || kind == detail::WaitKind::RealTime)
        PushDeadline(DeadlinesOf(kind), state);
    else
        SetBit(_everyStep, state.slot, true);
}

void RoutineScheduler::Unqueue(detail::RoutineState& state)
{
    if (state.timedSlot != detail::NotTimed) RemoveDeadline(DeadlinesOf(state.wait.kind), state.timedSlot);
    SetBit(_everyStep, state.slot, false);
    SetBit(_due, state.slot, false);
}

void RoutineScheduler::SetBit(std::vector<std::uint64_t>& bits, std::size_t slot, bool on)
{
    const std::uint64_t mask = std::uint64_t{1} << (slot % 64);
    bits[slot / 64] = on ? bits[slot / 64] | mask : bits[slot / 64] & ~mask;
}

void RoutineScheduler::PushDeadline(Deadlines& heap, detail::RoutineState& state)
{
    // A deadline that is not a number never comes, as no clock reaches it; infinity keeps the heap ordered.
    const double until = std::isnan(state.until) ? std::numeric_limits<double>::infinity() : state.until;
    std::size_t at = heap.size();
    heap.push_back({until, &state});
    for (std::size_t parent; at > 0 && heap[parent = (at - 1) / 2].until > until; at = parent) {
        heap[at] = heap[parent];
        heap[at].state->timedSlot = at;
    }
    heap[at] = {until, &state};
    state.timedSlot = at;
}

void RoutineScheduler::RemoveDeadline(Deadlines& heap, std::size_t at)
{
    heap[at].state->timedSlot = detail::NotTimed;
    const TimedWait last = heap.back();
    heap.pop_back();
    if (at == heap.size()) return;
    // The last entry fills the hole, then moves up or down to where its deadline belongs.
    for (std::size_t parent; at > 0 && heap[parent = (at - 1) / 2].until > last.until; at = parent) {
        heap[at] = heap[parent];
        heap[at].state->timedSlot = at;
    }
    for (std::size_t child; (child = 2 * at + 1) < heap.size(); at = child) {
        if (child + 1 < heap.size() && heap[child + 1].until < heap[child].until) ++child;
        if (!(heap[child].until < last.until)) break;
        heap[at] = heap[child];
        heap[at].state->timedSlot = at;
    }
    heap[at] = last;
    last.state->timedSlot = at;
}

void RoutineScheduler::Finish(Routine::Handle frame)
{
    detail::RoutineState& state = frame.promise().state;
    Unqueue(state);
    detail::HandleTable::Release(state.id); // its handles stop counting it as running
    if (std::uint8_t& mark = OwnerMark(state.owner.Raw()); mark != MarkFull) --mark;
    const std::size_t bucket = OwnerBucket(state.owner.Raw());
    (state.previousInBucket ? state.previousInBucket->nextInBucket : _bucketFirst[bucket]) = state.nextInBucket;
    (state.nextInBucket ? state.nextInBucket->previousInBucket : _bucketLast[bucket]) = state.previousInBucket;
    _routines[state.slot] = {};
    ++_holes;
    frame.destroy(); // runs the destructors of the routine's locals, which may start or stop others
}

void RoutineScheduler::Compact()
{
    // Slots only move down, so each bit is read before anything is written over it.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _routines.size(); ++i) {
        const Routine::Handle frame = _routines[i];
        if (!frame) continue;
        const bool everyStep = (_everyStep[i / 64] >> (i % 64)) & 1;
        const bool due = (_due[i / 64] >> (i % 64)) & 1;
        SetBit(_everyStep, i, false);
        SetBit(_due, i, false);
        SetBit(_everyStep, kept, everyStep);
        SetBit(_due, kept, due);
        frame.promise().state.slot = kept;
        _routines[kept++] = frame;
    }
    _routines.resize(kept);
    _holes = 0;
}

void RoutineScheduler::Stop(RoutineHandle& handle)
{
    if (!handle.IsRunning()) return;
    detail::RoutineState& state = handle._frame.promise().state;
    if (state.resuming) {
        state.stopRequested = true; // from inside its own step: finish the step, then never resume
        return;
    }
    state.scheduler->Finish(handle._frame); // the routine may belong to another World
}

std::uint64_t RoutineScheduler::OwnerHash(const Component* owner)
{
    const auto bits = reinterpret_cast<std::uintptr_t>(owner);
    return static_cast<std::uint64_t>(bits) * 0x9E3779B97F4A7C15ull;
}

std::size_t RoutineScheduler::OwnerBucket(const Component* owner)
{
    static_assert(std::has_single_bit(OwnerBuckets));
    constexpr int shift = 64 - std::countr_zero(OwnerBuckets);
    return static_cast<std::size_t>(OwnerHash(owner) >> shift);
}

std::uint8_t& RoutineScheduler::OwnerMark(const Component* owner)
{
    static_assert(std::has_single_bit(OwnerMarks));
    constexpr int shift = 64 - std::countr_zero(OwnerBuckets) - std::countr_zero(OwnerMarks);
    return _ownerMarks[static_cast<std::size_t>(OwnerHash(owner) >> shift) & (OwnerMarks - 1)];
}

void RoutineScheduler::StopAllOwnedBy(const Component& owner)
{
    if (OwnerMark(&owner) == 0) return; // no running routine has an owner of this mark
    const std::size_t bucket = OwnerBucket(&owner);
    // A stopped routine's cleanup may start routines (they join the end of the list) or stop
    // others, so the walk starts again from the front after every stop.
    for (detail::RoutineState* state = _bucketFirst[bucket]; state;) {
        if (state->owner.Raw() != &owner || state->resuming) {
            if (state->owner.Raw() == &owner) state->stopRequested = true; // stops once its step ends
            state = state->nextInBucket;
            continue;
        }
        Finish(_routines[state->slot]);
        state = _bucketFirst[bucket];
    }
}

std::size_t RoutineScheduler::NextToVisit(std::size_t from, std::size_t end) const
{
    for (std::size_t word = from / 64; word * 64 < end; ++word) {
        std::uint64_t bits = _everyStep[word] | _due[word];
        if (word == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
        if (bits != 0) return std::min(end, word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
    return end;
}

void RoutineScheduler::MarkDue(Deadlines& heap, double now)
{
    while (!heap.empty() && heap.front().until <= now) {
        detail::RoutineState& state = *heap.front().state;
        RemoveDeadline(heap, 0);
        SetBit(_due, state.slot, true);
    }
}

void RoutineScheduler::Step()
{
    const std::size_t count = _routines.size(); // routines started during this step wait for the next frame
    MarkDue(_gameWaits, _clock.time);
    MarkDue(_realWaits, _clock.realtimeSinceStartup);
    // Only the routines polled every step and those due are visited, still in start order.
    for (std::size_t i = NextToVisit(0, count); i < count; i = NextToVisit(i + 1, count)) {
        SetBit(_due, i, false);
        const Routine::Handle frame = _routines[i];
        if (!frame) continue;
        detail::RoutineState& state = frame.promise().state;
        if (state.resuming) continue;
        if (!state.owner) {
            Finish(frame); // the owner is gone; never resume into it
            continue;
        }
        const detail::Wait& wait = state.wait;
        bool ready = wait.kind == detail::WaitKind::None || _clock.frameCount > state.frame;
        switch (wait.kind) {
        case detail::WaitKind::None:
        case detail::WaitKind::NextFrame: break;
        case detail::WaitKind::GameTime: ready = ready && _clock.time >= state.until; break;
        case detail::WaitKind::RealTime: ready = ready && _clock.realtimeSinceStartup >= state.until; break;
        case detail::WaitKind::Condition: ready = ready && (!wait.condition || wait.condition()); break;
        }
        // The condition may have stopped this very routine.
        if (_routines[i] != frame) continue;
        if (ready)
            Resume(frame);
        else if (state.timedSlot == detail::NotTimed && wait.kind != detail::WaitKind::NextFrame &&
                 wait.kind != detail::WaitKind::Condition)
            PushDeadline(DeadlinesOf(wait.kind), state); // due, but its wait began in this very frame
    }
    // Holes go once they are a quarter of the list, so a step costs what it resumes, not every routine.
    if (_holes * 4 > _routines.size()) Compact();
}

void RoutineScheduler::Clear()
{
    // A routine's cleanup may start or stop others; go on until none is left.
    while (!_routines.empty()) {
        std::vector<Routine::Handle> all = std::move(_routines);
        _routines.clear();
        _holes = 0;
        _everyStep.clear();
        _due.clear();
        _gameWaits.clear();
        _realWaits.clear();
        _bucketFirst.fill(nullptr); // every one below goes without Finish
        std::fill(_ownerMarks.begin(), _ownerMarks.end(), std::uint8_t{0});
        _bucketLast.fill(nullptr);
        for (const Routine::Handle frame : all)
            if (frame) detail::HandleTable::Release(frame.promise().state.id);
        for (const Routine::Handle frame : all)
            if (frame && !frame.promise().state.resuming) frame.destroy();
    }
}

} // namespace engine
