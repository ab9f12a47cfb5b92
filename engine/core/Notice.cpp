#include "engine/core/Notice.h"

#include "engine/platform/Log.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace engine {
namespace detail {
namespace {

// Bumped when the outermost read ends while another thread waits it out.
std::atomic<unsigned> g_quietEpoch{0};
// Lists replaced and not yet freed.
std::atomic<std::size_t> g_awaitingFree{0};

void Free(NoticeList* list) noexcept
{
    delete list;
    g_awaitingFree.fetch_sub(1, std::memory_order_relaxed);
}

// Off the main thread: returns once no read that was in progress when it was called still is.
void WaitOutMainThreadReads() noexcept
{
    noticeReadWaiters.fetch_add(1, std::memory_order_seq_cst);
    const unsigned epoch = g_quietEpoch.load(std::memory_order_seq_cst);
    // A read that could hold the replaced list raised the depth before it loaded the pointer, and
    // the pointer was replaced before this load, so the depth is seen. It ends only with the
    // outermost read, which bumps the epoch since a waiter is counted.
    if (noticeReadDepth.load(std::memory_order_seq_cst) != 0) g_quietEpoch.wait(epoch, std::memory_order_seq_cst);
    noticeReadWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

// Room for `size` entries; a refilled spare grows by doubling, so lists that climb one handler at
// a time (a field of enemies filling up) reallocate only now and then.
void Reserve(std::vector<NoticeEntry>& entries, std::size_t size)
{
    if (entries.capacity() < size) entries.reserve(std::max(size, entries.capacity() * 2));
}

} // namespace

void EndOutermostNoticeRead() noexcept
{
    if (noticeReadWaiters.load(std::memory_order_seq_cst) != 0) {
        g_quietEpoch.fetch_add(1, std::memory_order_seq_cst);
        g_quietEpoch.notify_all();
    }
    NoticeList* list = std::exchange(noticeRetiredInRead, nullptr);
    while (list != nullptr) Free(std::exchange(list, list->nextRetired));
}

void RefuseNoticeOffMainThread(const char* operation) noexcept
{
    try {
        Log::Error(std::string("Notice::") + operation +
                   " called off the main thread and refused: post it to the main thread with "
                   "engine::MainThreadQueue::Main().Post(...)");
    } catch (...) {
        // Out of memory while refusing: the refusal itself still holds.
    }
}

NoticeCore::~NoticeCore()
{
    NoticeList* list = nullptr;
    {
        std::lock_guard lock(_writers);
        list = _list.exchange(nullptr, std::memory_order_seq_cst);
    }
    Retire(list); // it may become a spare, freed below
    std::lock_guard lock(_writers);
    while (_spareCount > 0) delete _spares[--_spareCount];
}

NoticeList* NoticeCore::TakeList()
{
    if (_spareCount == 0) return new NoticeList;
    NoticeList* list = _spares[--_spareCount];
    list->entries.clear();
    return list;
}

void NoticeCore::Retire(NoticeList* list) noexcept
{
    if (list == nullptr) return;
    g_awaitingFree.fetch_add(1, std::memory_order_relaxed);
    if (IsMainThread() && noticeReadDepth.load(std::memory_order_relaxed) != 0) {
        list->nextRetired = noticeRetiredInRead;
        noticeRetiredInRead = list;
        return;
    }
    if (!IsMainThread()) WaitOutMainThreadReads();
    {
        std::lock_guard lock(_writers);
        if (_spareCount < _spares.size()) {
            _spares[_spareCount++] = list;
            g_awaitingFree.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }
    Free(list);
}

void NoticeCore::Add(NoticeEntry entry)
{
    NoticeList* replaced = nullptr;
    {
        std::lock_guard lock(_writers);
        std::unique_ptr<NoticeList> fresh(TakeList());
        replaced = _list.load(std::memory_order_relaxed);
        if (replaced) {
            Reserve(fresh->entries, replaced->entries.size() + 1);
            fresh->entries.assign(replaced->entries.begin(), replaced->entries.end());
        }
        fresh->entries.push_back(entry);
        _list.store(fresh.release(), std::memory_order_seq_cst);
    }
    Retire(replaced);
}

void NoticeCore::Remove(NoticeEntry entry)
{
    NoticeList* replaced = nullptr;
    {
        std::lock_guard lock(_writers);
        replaced = _list.load(std::memory_order_relaxed);
        if (replaced == nullptr) return;
        const auto& entries = replaced->entries;
        const auto last = std::find(entries.rbegin(), entries.rend(), entry);
        if (last == entries.rend()) return;
        NoticeList* next = nullptr; // removing the only handler publishes the empty list
        if (entries.size() > 1) {
            std::unique_ptr<NoticeList> fresh(TakeList());
            const auto at = entries.begin() + (std::distance(last, entries.rend()) - 1);
            Reserve(fresh->entries, entries.size() - 1);
            fresh->entries.insert(fresh->entries.end(), entries.begin(), at);
            fresh->entries.insert(fresh->entries.end(), at + 1, entries.end());
            next = fresh.release();
        }
        _list.store(next, std::memory_order_seq_cst);
    }
    Retire(replaced);
}

} // namespace detail

std::size_t RetiredNoticeListCount() noexcept { return detail::g_awaitingFree.load(std::memory_order_relaxed); }

bool IsNoticeRaiseInProgress() noexcept { return detail::noticeReadDepth.load(std::memory_order_relaxed) != 0; }

} // namespace engine
