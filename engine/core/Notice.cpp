#include "engine/core/Notice.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace engine {
namespace detail {
namespace {

// Static initialisation runs on the thread that runs main.
const std::thread::id g_mainThread = std::this_thread::get_id();

// Writers between loading a list and publishing its successor.
std::atomic<int> g_writersInFlight{0};

void PushRetired(NoticeList* first, NoticeList* last) noexcept
{
    NoticeList* head = retiredNoticeLists.load(std::memory_order_relaxed);
    do {
        last->nextRetired = head;
    } while (!retiredNoticeLists.compare_exchange_weak(head, first, std::memory_order_seq_cst, std::memory_order_relaxed));
}

void Retire(NoticeList* list) noexcept { PushRetired(list, list); }

bool MayReclaimHere() noexcept { return IsNoticeMainThread() && noticeRaiseDepth == 0; }

// Counts a writer in flight for its whole copy-and-swap, then reclaims if this is a safe place.
class WriterScope {
public:
    WriterScope() noexcept { g_writersInFlight.fetch_add(1, std::memory_order_seq_cst); }
    ~WriterScope()
    {
        g_writersInFlight.fetch_sub(1, std::memory_order_seq_cst);
        if (MayReclaimHere()) ReclaimRetiredNoticeLists();
    }
    WriterScope(const WriterScope&) = delete;
    WriterScope& operator=(const WriterScope&) = delete;
};

// Frees what is left when the process ends.
struct ExitReclaim {
    ~ExitReclaim() { ReclaimRetiredNoticeLists(); }
} g_exitReclaim;

} // namespace

bool IsNoticeMainThread() noexcept { return std::this_thread::get_id() == g_mainThread; }

void ReclaimRetiredNoticeLists() noexcept
{
    if (!MayReclaimHere()) return;
    // Take the stack first, then look for writers: a writer that could still hold one of these
    // lists loaded it before it was replaced, so it is counted now unless it has finished.
    NoticeList* taken = retiredNoticeLists.exchange(nullptr, std::memory_order_seq_cst);
    if (taken == nullptr) return;
    if (g_writersInFlight.load(std::memory_order_seq_cst) != 0) {
        NoticeList* last = taken;
        while (last->nextRetired) last = last->nextRetired;
        PushRetired(taken, last);
        return;
    }
    while (taken) {
        std::unique_ptr<NoticeList> freed(taken);
        taken = taken->nextRetired;
    }
}

NoticeCore::~NoticeCore()
{
    NoticeList* list = _list.exchange(nullptr, std::memory_order_seq_cst);
    if (list == nullptr) return;
    if (MayReclaimHere() && g_writersInFlight.load(std::memory_order_seq_cst) == 0)
        delete list;
    else
        Retire(list);
}

void NoticeCore::Add(NoticeEntry entry)
{
    WriterScope writer;
    NoticeList* current = _list.load(std::memory_order_seq_cst);
    auto fresh = std::make_unique<NoticeList>();
    do {
        fresh->entries.clear();
        if (current) {
            fresh->entries.reserve(current->entries.size() + 1);
            fresh->entries.assign(current->entries.begin(), current->entries.end());
        }
        fresh->entries.push_back(entry);
    } while (!_list.compare_exchange_weak(current, fresh.get(), std::memory_order_seq_cst, std::memory_order_seq_cst));
    fresh.release(); // now owned by the notice
    if (current) Retire(current);
}

void NoticeCore::Remove(NoticeEntry entry)
{
    WriterScope writer;
    NoticeList* current = _list.load(std::memory_order_seq_cst);
    std::unique_ptr<NoticeList> fresh;
    NoticeList* next = nullptr;
    do {
        if (current == nullptr) return;
        const auto& entries = current->entries;
        const auto last = std::find(entries.rbegin(), entries.rend(), entry);
        if (last == entries.rend()) return;
        next = nullptr; // removing the only handler publishes the empty list
        if (entries.size() > 1) {
            if (!fresh) fresh = std::make_unique<NoticeList>();
            const auto at = entries.begin() + (std::distance(last, entries.rend()) - 1);
            fresh->entries.clear();
            fresh->entries.reserve(entries.size() - 1);
            fresh->entries.insert(fresh->entries.end(), entries.begin(), at);
            fresh->entries.insert(fresh->entries.end(), at + 1, entries.end());
            next = fresh.get();
        }
    } while (!_list.compare_exchange_weak(current, next, std::memory_order_seq_cst, std::memory_order_seq_cst));
    if (next) fresh.release(); // now owned by the notice
    Retire(current);
}

} // namespace detail

std::size_t RetiredNoticeListCount()
{
    assert(detail::IsNoticeMainThread());
    std::size_t count = 0;
    for (auto* l = detail::retiredNoticeLists.load(std::memory_order_acquire); l; l = l->nextRetired) ++count;
    return count;
}

} // namespace engine
