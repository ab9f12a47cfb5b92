/*
 * Simulates an ad network on a clock that Advance moves. Calls from the ad objects and the
 * platform interface change the records in _state under its mutex and queue their answers as
 * deliveries with a due time. Advance takes out the deliveries that have fallen due and runs them
 * on the callback thread, or posts ad events to the main-thread queue when that is switched on. An
 * ad object reaches the network through an id and a weak reference, so the record found under that
 * id decides what a call or a late event still does.
 */
#include "sdk/ads/SimulatedAds.h"

#include "sdk/ads/SimulatedAdsState.h"

#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace sdk::ads {
namespace {

// Callbacks that fall due during a callback of the same Advance run in a later round of it; the
// cap stops a callback that keeps asking for immediate answers from holding the frame forever.
constexpr int MaxRoundsPerAdvance = 64;

// Serves both RewardItem and the reward callback, so what an ad announces and what it pays agree.
const Reward SampleReward{"reward", 10};

AdValue ImpressionValue(AdFormat format)
{
    // Counted in millionths: 12000 is 0.012 USD for a rewarded impression, 400 is 0.0004 USD for a
    // banner, and the other formats get 0.006 USD.
    const int64_t micros = format == AdFormat::Rewarded ? 12000 : format == AdFormat::Banner ? 400 : 6000;
    return {micros, "USD", AdValue::Precision::Estimated};
}

AdError ShowError(AdErrorCode code, const char* message) { return {static_cast<int>(code), message}; }

} // namespace

const char* AdFormatName(AdFormat format)
{
    switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::AppOpen: return "app open";
    case AdFormat::NativeOverlay: return "native overlay";
    }
    return "?";
}

// ---- the callback thread ----

// Runs one batch of callbacks at a time while the driving thread waits for it.
class SimulatedAds::CallbackThread {
public:
    CallbackThread() : _thread([this] { Loop(); }) {}
    ~CallbackThread()
    {
        {
            // Set under the mutex so that Loop cannot miss it between testing its condition and
            // going to sleep. Loop looks at _busy first, so a batch already handed over still runs
            // before the thread ends.
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        _thread.join();
    }

    // Hands the batch to Loop and blocks until _busy is cleared, so the caller goes on only after
    // the last call has returned. There is one batch slot and one flag, so it expects a single
    // driver at a time.
    void RunAll(std::vector<std::function<void()>> calls)
    {
        if (calls.empty()) return;
        std::unique_lock lock(_mutex);
        _batch = std::move(calls);
        _busy = true;
        _wake.notify_all();
        _done.wait(lock, [this] { return !_busy; });
    }

    std::thread::id Id() const { return _thread.get_id(); }

private:
    void Loop()
    {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || _busy; });
            if (!_busy) return;
            std::vector<std::function<void()>> batch = std::move(_batch);
            _batch.clear();
            lock.unlock();
            for (auto& call : batch) {
                // A callback that throws is logged and the rest of the batch still runs; an
                // exception leaving the thread function would end the process.
                try {
                    call();
                } catch (const std::exception& e) {
                    engine::Log::Error(std::string("ads: a callback threw: ") + e.what());
                } catch (...) {
                    engine::Log::Error("ads: a callback threw");
                }
            }
            batch.clear(); // the captures die here, on this thread, before the driver goes on
            lock.lock();
            _busy = false;
            _done.notify_all();
        }
    }

    // Guards the batch and both flags, and is released while the callbacks run. _wake is for Loop,
    // _done for the driver waiting in RunAll.
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::vector<std::function<void()>> _batch;
    // True from the hand-over in RunAll until Loop has run the batch and destroyed its captures.
    bool _busy = false;
    bool _stopping = false;
    std::thread _thread; // last: starts once the rest is built
};

// ---- the ad objects ----

// What every ad object is: a handle on its record in the network, and its events.
template <class Interface, class EventsT>
class SimulatedAds::AdObject : public Interface {
public:
    AdObject(std::uint64_t id, std::weak_ptr<SimulatedAds> network, std::string adUnitId)
        : _id(id), _network(std::move(network)), _adUnitId(std::move(adUnitId))
    {
    }
    const std::string& AdUnitId() const override { return _adUnitId; }
    // Removes the record only. The object and its Events() stay valid for whoever still holds
    // them, and a second Destroy finds no record and does nothing.
    void Destroy() override
    {
        if (const auto network = _network.lock()) network->DestroyAd(_id);
    }
    EventsT& Events() override { return *_events; }
    // The network keeps this weak handle, so it never prolongs the life of the events; once the ad
    // object is gone, a pending event finds nothing to raise on.
    std::weak_ptr<EventsT> EventsHandle() const { return _events; }

protected:
    // Runs `ask` with the network and this ad's id; nothing once the network is gone.
    template <class F>
    auto Ask(F ask) const
    {
        using R = decltype(ask(std::declval<SimulatedAds&>(), _id));
        if (const auto network = _network.lock()) return ask(*network, _id);
        // The neutral answer without a network: false for CanShowAd, nothing for the calls that
        // return void.
        return R();
    }
    void SetHidden(bool hidden)
    {
        Ask([hidden](SimulatedAds& n, std::uint64_t id) { n.SetHidden(id, hidden); });
    }

private:
    const std::uint64_t _id;
    const std::weak_ptr<SimulatedAds> _network;
    const std::string _adUnitId;
    const std::shared_ptr<EventsT> _events = std::make_shared<EventsT>();
};

template <class Interface>
class SimulatedAds::FullScreenAd : public AdObject<Interface, FullScreenContentEvents> {
public:
    using AdObject<Interface, FullScreenContentEvents>::AdObject;
    bool CanShowAd() const override
    {
        return this->Ask([](SimulatedAds& n, std::uint64_t id) { return n.CanShow(id); });
    }

protected:
    void ShowWith(std::function<void(const Reward&)> onReward)
    {
        // Capturing onReward by reference works because Ask runs the lambda before it returns. A
        // show planned to throw sends its exception through here to the caller of Show.
        this->Ask([&onReward](SimulatedAds& n, std::uint64_t id) { n.ShowFullScreen(id, std::move(onReward)); });
    }
};

class SimulatedAds::InterstitialAd final : public FullScreenAd<IInterstitialAd> {
public:
    using FullScreenAd::FullScreenAd;
    // The empty callback marks a show without a reward: Advance then never treats its countdown as
    // earned.
    void Show() override { ShowWith({}); }
};

class SimulatedAds::AppOpenAd final : public FullScreenAd<IAppOpenAd> {
public:
    using FullScreenAd::FullScreenAd;
    void Show() override { ShowWith({}); }
};

class SimulatedAds::RewardedAd final : public FullScreenAd<IRewardedAd> {
public:
    using FullScreenAd::FullScreenAd;
    // The callback handed on is never empty, because Advance tests for one before it marks the
    // reward as earned.
    void Show(std::function<void(const Reward&)> onUserEarnedReward) override
    {
        // A show without a reward callback still counts down: the user watches either way.
        ShowWith(onUserEarnedReward ? std::move(onUserEarnedReward) : [](const Reward&) {});
    }
    Reward RewardItem() const override { return SampleReward; }
};

class SimulatedAds::BannerView final : public AdObject<IBannerView, BannerViewEvents> {
public:
    BannerView(std::uint64_t id, std::weak_ptr<SimulatedAds> network, std::string adUnitId, AdSize size,
               AdPosition position)
        : AdObject(id, std::move(network), std::move(adUnitId)), _size(size), _position(position)
    {
    }
    AdSize Size() const override { return _size; }
    AdPosition Position() const override { return _position; }
    void Load(AdRequest request) override
    {
        Ask([&request](SimulatedAds& n, std::uint64_t id) { n.LoadBanner(id, std::move(request)); });
    }
    // May be called before the load has finished: the flag stays in the record, and the load's
    // completion reads it to decide whether an impression is due.
    void Show() override { SetHidden(false); }
    void Hide() override { SetHidden(true); }

private:
    const AdSize _size;
    const AdPosition _position;
};

class SimulatedAds::NativeOverlayAd final : public AdObject<INativeOverlayAd, NativeOverlayEvents> {
public:
    using AdObject::AdObject;
    void RenderTemplate(NativeTemplateStyle style, AdPosition position) override
    {
        Ask([style, position](SimulatedAds& n, std::uint64_t id) { n.RenderNative(id, style, position); });
    }
    void Show() override { SetHidden(false); }
    void Hide() override { SetHidden(true); }
};

// ---- the network ----

SimulatedAds::SimulatedAds(double rewardedSeconds)
    : _state(std::make_unique<State>(rewardedSeconds)), _thread(std::make_unique<CallbackThread>())
{
}

SimulatedAds::~SimulatedAds()
{
    // Joins the callback thread before the other members are destroyed, so no callback is still
    // running when _state goes.
    _thread.reset();
}

// The caller must hold the state mutex; this does not lock. A negative delay counts as zero. At
// clock 3.0 a delay of 0.5 falls due at 3.5, and nextOrder keeps calls with the same due time in
// the order they were scheduled. adEvent says whether the call may move to the main thread.
void SimulatedAds::Schedule(double delaySeconds, bool adEvent, std::function<void()> call)
{
    _state->pending.push_back({_state->now + std::max(0.0, delaySeconds), _state->nextOrder++, adEvent, std::move(call)});
}

// Captures the network weakly because the result waits in the network's own pending list, where a
// strong reference would keep the network alive through itself. The record is looked up when the
// event runs, not when it is queued.
std::function<void()> SimulatedAds::RaiseIfAlive(std::uint64_t id, std::function<void()> raise)
{
    // A destroyed ad is silent, also for the events already on their way.
    return [weak = weak_from_this(), id, raise = std::move(raise)] {
        const auto self = weak.lock();
        if (!self) return;
        {
            // The lock covers the lookup alone: raise runs the game's handlers, which may call
            // back into the network and take the mutex themselves.
            std::lock_guard lock(self->_state->mutex);
            if (!self->_state->Find(id)) return;
        }
        raise();
    };
}

// Called with the state mutex held, from each place where an ad may have just become visible. It
// queues one impression per ad, or one per load for a banner, since LoadBanner clears the flag
// again.
void SimulatedAds::ScheduleImpression(std::uint64_t id)
{
    State::Record* record = _state->Find(id);
    if (!record || record->impressionDone) return;
    // Set when the impression is queued rather than when it is raised, so a Hide and Show before
    // the next Advance cannot queue a second one.
    record->impressionDone = true;
    const AdValue value = ImpressionValue(record->format);
    if (record->format == AdFormat::Banner) {
        Schedule(0, true, RaiseIfAlive(id, [events = record->bannerEvents, value] {
                     if (const auto e = events.lock()) {
                         e->Impression.Raise();
                         e->Paid.Raise(value);
                     }
                 }));
    } else if (record->format == AdFormat::NativeOverlay) {
        Schedule(0, true, RaiseIfAlive(id, [events = record->nativeEvents, value] {
                     if (const auto e = events.lock()) {
                         e->Impression.Raise();
                         e->Paid.Raise(value);
                     }
                 }));
    } else {
        // Opened shares one delivery with the impression, which fixes the order Opened,
        // Impression, Paid.
        Schedule(0, true, RaiseIfAlive(id, [events = record->fullScreenEvents, value] {
                     if (const auto e = events.lock()) {
                         e->Opened.Raise();
                         e->Impression.Raise();
                         e->Paid.Raise(value);
                     }
                 }));
    }
}

void SimulatedAds::ScheduleReward(std::uint64_t id, std::function<void(const Reward&)> onReward)
{
    // onReward must not be empty; both callers check that first. As the reward passes through
    // RaiseIfAlive, destroying the ad before the delivery runs loses it.
    Schedule(0, true, RaiseIfAlive(id, [onReward = std::move(onReward)] { onReward(SampleReward); }));
}

// Moves the clock once, then delivers in rounds until nothing more is due. The state mutex is held
// while a round is collected and released before its calls run, so callbacks are free to load,
// show or destroy ads.
void SimulatedAds::Advance(double seconds)
{
    if (std::this_thread::get_id() == _thread->Id()) {
        // The batch this thread runs is what Advance waits for: it would wait for itself.
        engine::Log::Error("ads: Advance was called from inside an ad callback; it belongs to the driving thread");
        return;
    }
    {
        std::lock_guard lock(_state->mutex);
        // A negative step counts as zero, so the clock never runs backwards.
        _state->now += std::max(0.0, seconds);
    }
    for (int round = 0; round < MaxRoundsPerAdvance; ++round) {
        std::vector<State::Delivery> due;
        bool toMain = false;
        {
            std::lock_guard lock(_state->mutex);
            State& s = *_state;
            // Checked before the due calls are taken out, so a reward earned by this step is
            // delivered in the same round. A show without a callback has nothing to earn and is
            // passed over.
            if (s.onScreen && s.onScreen->onReward && !s.onScreen->rewardEarned && s.now >= s.onScreen->rewardDue) {
                s.onScreen->rewardEarned = true;
                // The exchange empties the stored callback, so a later close finds no reward to
                // pay again. With closeBeforeReward it stays stored, and Press pays it after
                // Closed.
                if (!s.onScreen->closeBeforeReward) ScheduleReward(s.onScreen->id, std::exchange(s.onScreen->onReward, {}));
            }
            // Moves what is still waiting to the front and what is due to the back. A call due
            // exactly now counts as due, which is how calls with no delay are delivered.
            auto split = std::stable_partition(s.pending.begin(), s.pending.end(),
                                               [now = s.now](const State::Delivery& d) { return d.due > now; });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(s.pending.end()));
            s.pending.erase(split, s.pending.end());
            toMain = s.eventsOnMainThread;
        }
        if (due.empty()) return;
        // Ties go to the call scheduled first. Closed and a held-back reward fall due at the same
        // moment, for example, and this keeps Closed in front.
        std::sort(due.begin(), due.end(), [](const State::Delivery& a, const State::Delivery& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        std::vector<std::function<void()>> calls;
        calls.reserve(due.size());
        for (State::Delivery& d : due) {
            // A posted event runs when the main queue is drained, not within this Advance.
            // Completions are scheduled with adEvent false and stay on the callback thread
            // whatever the switch says.
            if (d.adEvent && toMain) engine::MainThreadQueue::Main().Post(std::move(d.call));
            else calls.push_back(std::move(d.call));
        }
        _thread->RunAll(std::move(calls));
    }
    engine::Log::Warning("ads: callbacks kept asking for more callbacks; the rest wait for the next frame");
}

double SimulatedAds::Now() const
{
    std::lock_guard lock(_state->mutex);
    return _state->now;
}

// Lists banners and overlays first, then the full-screen ad, then the consent form, and lays them
// out after the lock is released.
AdScreen SimulatedAds::Screen(float canvasWidth, float canvasHeight) const
{
    std::vector<AdScreenItem> items;
    {
        std::lock_guard lock(_state->mutex);
        const State& s = *_state;
        for (const auto& [id, r] : s.ads) {
            // A full-screen ad that is loaded but not shown can pass this test too, but neither
            // branch below takes it; it appears through onScreen.
            if (r.phase != State::Phase::Loaded || r.hidden) continue;
            if (r.format == AdFormat::Banner)
                items.push_back({AdPanelKind::Banner, id, r.adUnitId, r.size.width, r.size.height, r.position});
            else if (r.format == AdFormat::NativeOverlay && r.rendered)
                items.push_back({AdPanelKind::NativeOverlay, id, r.adUnitId, AdSize::FullWidth, 0, r.position});
        }
        if (s.onScreen) {
            // at() relies on DestroyAd clearing onScreen together with the record it names.
            const State::Record& r = s.ads.at(s.onScreen->id);
            AdScreenItem item;
            item.kind = r.format == AdFormat::Rewarded ? AdPanelKind::Rewarded
                        : r.format == AdFormat::AppOpen ? AdPanelKind::AppOpen
                                                        : AdPanelKind::Interstitial;
            item.target = s.onScreen->id;
            item.adUnitId = r.adUnitId;
            // With the reward due at 15 and the clock at 12 this gives 3; past the due time it
            // stays at 0.
            item.secondsLeft = std::max(0.0, s.onScreen->rewardDue - s.now);
            item.rewardEarned = s.onScreen->rewardEarned;
            items.push_back(std::move(item));
        }
        if (s.form) {
            AdScreenItem item;
            item.kind = AdPanelKind::ConsentForm;
            item.privacyOptions = s.form->privacyOptions;
            items.push_back(std::move(item));
        }
    }
    return LayOutAdScreen(items, canvasWidth, canvasHeight);
}

bool SimulatedAds::Press(AdButtonAction action)
{
    // The canvas size serves only to obtain a button with its target, as the press goes by action
    // and target and not by place. The lock is released between the two calls, so the other Press
    // checks the state again.
    const AdScreen screen = Screen(360, 640);
    const AdButton* button = screen.Find(action);
    return button && Press(*button);
}

bool SimulatedAds::Press(const AdButton& button)
{
    std::lock_guard lock(_state->mutex);
    State& s = *_state;
    switch (button.action) {
    case AdButtonAction::Close: {
        // Refuses a button from an older screen: its ad must still be the one showing, with no
        // consent form open.
        if (!s.onScreen || s.onScreen->id != button.target || s.form) return false;
        State::Record& r = s.ads.at(button.target);
        // The record stays after the close, so that Closed can still be delivered and another Show
        // is refused as already used.
        r.phase = State::Phase::Used;
        // A reward not yet earned is never paid; one earned and held back follows the close.
        std::function<void(const Reward&)> heldReward =
            s.onScreen->rewardEarned ? std::move(s.onScreen->onReward) : std::function<void(const Reward&)>();
        s.onScreen.reset();
        Schedule(0, true, RaiseIfAlive(button.target, [events = r.fullScreenEvents] {
                     if (const auto e = events.lock()) e->Closed.Raise();
                 }));
        // With a countdown of 5 seconds, a close after 3 leaves this empty and pays nothing. It is
        // also empty when Advance has already paid, so only a reward earned and held back is
        // queued here, behind Closed.
        if (heldReward) ScheduleReward(button.target, std::move(heldReward));
        return true;
    }
    case AdButtonAction::Click: {
        State::Record* r = s.Find(button.target);
        // A destroyed ad has no record, and an open consent form blocks clicks on every ad.
        if (!r || s.form) return false;
        if (s.onScreen && s.onScreen->id != button.target) return false; // under the full-screen ad
        if (r->format == AdFormat::Banner)
            Schedule(0, true, RaiseIfAlive(button.target, [events = r->bannerEvents] {
                         if (const auto e = events.lock()) e->Clicked.Raise();
                     }));
        else if (r->format == AdFormat::NativeOverlay)
            Schedule(0, true, RaiseIfAlive(button.target, [events = r->nativeEvents] {
                         if (const auto e = events.lock()) e->Clicked.Raise();
                     }));
        else
            Schedule(0, true, RaiseIfAlive(button.target, [events = r->fullScreenEvents] {
                         if (const auto e = events.lock()) e->Clicked.Raise();
                     }));
        return true;
    }
    case AdButtonAction::ConsentAccept:
    case AdButtonAction::ConsentDecline: {
        if (!s.form) return false;
        // Declining leaves the user asked but not agreeing: only non-personalised ads.
        s.consent = button.action == AdButtonAction::ConsentAccept ? ConsentStatus::Obtained : ConsentStatus::Required;
        // One press answers every caller waiting on this form, with no error whichever button it
        // was. The new status is already stored, so the callbacks read it when they run.
        for (ConsentCallback& done : s.form->waiting)
            Schedule(0, false, [done = std::move(done)] {
                if (done) done(std::nullopt);
            });
        s.form.reset();
        return true;
    }
    }
    return false;
}

void SimulatedAds::NotifyAppState(AppState state)
{
    std::lock_guard lock(_state->mutex);
    // Marked as no ad event, so it arrives on the callback thread even when ad events go to the
    // main thread.
    Schedule(0, false, [weak = weak_from_this(), state] {
        if (const auto self = weak.lock()) self->_appStateChanged.Raise(state);
    });
}

int SimulatedAds::LiveAdCount() const
{
    std::lock_guard lock(_state->mutex);
    // Counts records, not objects: a banner without a load and an ad already used both count until
    // they are destroyed.
    return static_cast<int>(_state->ads.size());
}

std::vector<RecordedLoad> SimulatedAds::Loads() const
{
    std::lock_guard lock(_state->mutex);
    return _state->loads;
}

int SimulatedAds::InitializeCalls() const
{
    std::lock_guard lock(_state->mutex);
    return _state->initializeCalls;
}

bool SimulatedAds::RaisesAdEventsOnMainThread() const
{
    std::lock_guard lock(_state->mutex);
    return _state->eventsOnMainThread;
}

std::thread::id SimulatedAds::CallbackThreadId() const { return _thread->Id(); }

double SimulatedAds::RewardedSeconds() const { return _state->rewardedSeconds; }

// ---- start-up and settings ----

void SimulatedAds::Initialize(std::function<void(const InitializationStatus&)> done)
{
    std::lock_guard lock(_state->mutex);
    ++_state->initializeCalls;
    double latency = 0;
    // Runs under the state mutex, so an override must not call the network's locking functions.
    // The status is fixed now and delivered after the latency, which stays 0 if the override
    // leaves it alone.
    InitializationStatus status = PlanInitialization(latency);
    Schedule(latency, false, [done = std::move(done), status = std::move(status)] {
        if (done) done(status);
    });
}

void SimulatedAds::SetRequestConfiguration(RequestConfiguration configuration)
{
    std::lock_guard lock(_state->mutex);
    _state->configuration = std::move(configuration);
}

RequestConfiguration SimulatedAds::GetRequestConfiguration() const
{
    std::lock_guard lock(_state->mutex);
    return _state->configuration;
}

void SimulatedAds::SetRaiseAdEventsOnMainThread(bool onMainThread)
{
    std::lock_guard lock(_state->mutex);
    // Advance reads this when it collects a round, so the switch also applies to events queued
    // before it was set.
    _state->eventsOnMainThread = onMainThread;
}

// ---- loads ----

std::shared_ptr<IBannerView> SimulatedAds::CreateBannerView(std::string adUnitId, AdSize size, AdPosition position)
{
    std::lock_guard lock(_state->mutex);
    // Banners and the other formats draw from one counter that only goes up, so a late event
    // cannot meet a new ad under an old id.
    const std::uint64_t id = _state->nextAdId++;
    // The view gets a copy of adUnitId, because the string itself is moved into the record below.
    auto view = std::make_shared<BannerView>(id, weak_from_this(), adUnitId, size, position);
    State::Record record;
    record.format = AdFormat::Banner;
    record.adUnitId = std::move(adUnitId);
    record.size = size;
    record.position = position;
    record.bannerEvents = view->EventsHandle();
    _state->ads.emplace(id, std::move(record));
    return view;
}

void SimulatedAds::LoadBanner(std::uint64_t id, AdRequest request)
{
    std::lock_guard lock(_state->mutex);
    State::Record* record = _state->Find(id);
    if (!record) return;
    _state->loads.push_back({AdFormat::Banner, record->adUnitId, std::move(request)});
    const LoadPlan plan = PlanLoad(AdFormat::Banner, record->adUnitId);
    // A banner that was showing leaves the screen here, since Screen lists only loaded ones; it
    // returns when the new load succeeds.
    record->phase = State::Phase::Loading;
    record->impressionDone = false;
    // Lets the latest load win. If the first load takes 3 seconds and a second one takes 1, the
    // second completes first, and the first then finds a newer ticket and ends without an event.
    const std::uint64_t ticket = ++record->loadTicket;
    // The record changes inside this delivery. With ad events on the main thread, the banner
    // therefore becomes Loaded only when the main queue runs it.
    Schedule(plan.latencySeconds, true, [weak = weak_from_this(), id, ticket, error = plan.error] {
        const auto self = weak.lock();
        if (!self) return;
        std::weak_ptr<BannerViewEvents> events;
        {
            std::lock_guard lock(self->_state->mutex);
            State::Record* r = self->_state->Find(id);
            if (!r || r->loadTicket != ticket) return; // destroyed, or a newer load replaced this one
            r->phase = error ? State::Phase::Failed : State::Phase::Loaded;
            // A hidden banner gets no impression yet; SetHidden queues it once the banner is
            // shown. Queued here as a delivery of its own, the impression waits for a later round.
            if (!error && !r->hidden) self->ScheduleImpression(id);
            events = r->bannerEvents;
        }
        if (const auto e = events.lock()) {
            if (error) e->LoadFailed.Raise(*error);
            else e->Loaded.Raise();
        }
    });
}

template <class Impl, class Interface>
void SimulatedAds::LoadFullScreen(AdFormat format, std::string adUnitId, AdRequest request, LoadCallback<Interface> done)
{
    std::lock_guard lock(_state->mutex);
    _state->loads.push_back({format, adUnitId, std::move(request)});
    // The plan is taken when the load is asked for, so scripted plans follow the order of the
    // calls and not that of the completions.
    const LoadPlan plan = PlanLoad(format, adUnitId);
    Schedule(plan.latencySeconds, false,
             [weak = weak_from_this(), format, adUnitId = std::move(adUnitId), error = plan.error, done = std::move(done)] {
                 const auto self = weak.lock();
                 // Without a callback nobody could receive the ad, so no object or record is made.
                 if (!self || !done) return;
                 if (error) {
                     done(nullptr, error);
                     return;
                 }
                 std::shared_ptr<Impl> ad;
                 {
                     std::lock_guard lock(self->_state->mutex);
                     const std::uint64_t id = self->_state->nextAdId++;
                     ad = std::make_shared<Impl>(id, weak, adUnitId);
                     State::Record record;
                     record.format = format;
                     record.adUnitId = adUnitId;
                     record.phase = State::Phase::Loaded;
                     if constexpr (std::is_same_v<Impl, NativeOverlayAd>) {
                         // An overlay starts hidden and needs both RenderTemplate and Show before
                         // it appears.
                         record.hidden = true;
                         record.nativeEvents = ad->EventsHandle();
                     } else {
                         record.fullScreenEvents = ad->EventsHandle();
                     }
                     self->_state->ads.emplace(id, std::move(record));
                 }
                 // Called after the lock is released, because a handler may show or destroy the ad
                 // at once.
                 done(std::move(ad), std::nullopt);
             });
}

void SimulatedAds::LoadInterstitial(std::string adUnitId, AdRequest request, LoadCallback<IInterstitialAd> done)
{
    // The class and the format must match: Screen and the impression events go by the recorded
    // format, not by the type of the object.
    LoadFullScreen<InterstitialAd>(AdFormat::Interstitial, std::move(adUnitId), std::move(request), std::move(done));
}

void SimulatedAds::LoadRewarded(std::string adUnitId, AdRequest request, LoadCallback<IRewardedAd> done)
{
    LoadFullScreen<RewardedAd>(AdFormat::Rewarded, std::move(adUnitId), std::move(request), std::move(done));
}

void SimulatedAds::LoadAppOpen(std::string adUnitId, AdRequest request, LoadCallback<IAppOpenAd> done)
{
    LoadFullScreen<AppOpenAd>(AdFormat::AppOpen, std::move(adUnitId), std::move(request), std::move(done));
}

void SimulatedAds::LoadNativeOverlay(std::string adUnitId, AdRequest request, NativeAdOptions /*options*/,
                                     LoadCallback<INativeOverlayAd> done)
{
    LoadFullScreen<NativeOverlayAd>(AdFormat::NativeOverlay, std::move(adUnitId), std::move(request), std::move(done));
}

// ---- what the ad objects ask ----

bool SimulatedAds::CanShow(std::uint64_t id) const
{
    std::lock_guard lock(_state->mutex);
    const State::Record* record = _state->Find(id);
    // True does not promise a show: ShowFullScreen still refuses while something else covers the
    // screen.
    return record && record->phase == State::Phase::Loaded;
}

void SimulatedAds::ShowFullScreen(std::uint64_t id, std::function<void(const Reward&)> onReward)
{
    std::lock_guard lock(_state->mutex);
    State& s = *_state;
    State::Record* record = s.Find(id);
    if (!record) return;
    // Taken before the checks below, so a show that is refused uses up a scripted plan as well.
    const ShowPlan plan = PlanShow(record->format, record->adUnitId);
    // Thrown before the record changes, so the ad stays loaded and can be shown by a later call.
    if (plan.throwMessage) throw std::runtime_error(*plan.throwMessage);
    // The order of the tests picks the error: an ad that is itself on screen is reported as
    // already used, not as covered by another.
    std::optional<AdError> refused;
    if (record->phase == State::Phase::OnScreen || record->phase == State::Phase::Used)
        refused = ShowError(AdErrorCode::AdAlreadyUsed, "The ad has already been shown.");
    else if (record->phase != State::Phase::Loaded)
        refused = ShowError(AdErrorCode::NotReady, "The ad is not ready to be shown.");
    else if (s.Covered())
        refused = ShowError(AdErrorCode::AnotherAdShowing, "Another full-screen content is showing.");
    if (refused) {
        Schedule(0, true, RaiseIfAlive(id, [events = record->fullScreenEvents, error = *refused] {
                     if (const auto e = events.lock()) e->FailedToShow.Raise(error);
                 }));
        return;
    }
    record->phase = State::Phase::OnScreen;
    // Shown at clock 10 with 5 rewarded seconds, the reward falls due at 15. The time is stored
    // for every format, but it pays only where there is a callback.
    s.onScreen = State::OnScreen{id, s.now + s.rewardedSeconds, false, plan.closeBeforeReward, std::move(onReward)};
    ScheduleImpression(id);
}

void SimulatedAds::DestroyAd(std::uint64_t id)
{
    std::lock_guard lock(_state->mutex);
    // With the record gone, events already queued for this ad find nothing under its id and stay
    // silent.
    if (_state->ads.erase(id) == 0) return;
    // Takes the ad off the screen without Closed and drops a reward not yet paid along with its
    // callback.
    if (_state->onScreen && _state->onScreen->id == id) _state->onScreen.reset();
}

void SimulatedAds::SetHidden(std::uint64_t id, bool hidden)
{
    std::lock_guard lock(_state->mutex);
    State::Record* record = _state->Find(id);
    if (!record) return;
    record->hidden = hidden;
    // An overlay must also have been rendered. Showing a visible ad again is harmless, as
    // ScheduleImpression ignores a repeat.
    const bool visible = !hidden && record->phase == State::Phase::Loaded &&
                         (record->format != AdFormat::NativeOverlay || record->rendered);
    if (visible) ScheduleImpression(id);
}

void SimulatedAds::RenderNative(std::uint64_t id, NativeTemplateStyle /*style*/, AdPosition position)
{
    std::lock_guard lock(_state->mutex);
    State::Record* record = _state->Find(id);
    if (!record) return;
    record->rendered = true;
    record->position = position;
    // Covers a template rendered after Show: whichever of the two comes second queues the
    // impression. Rendering again just moves the overlay.
    if (!record->hidden && record->phase == State::Phase::Loaded) ScheduleImpression(id);
}

} // namespace sdk::ads
