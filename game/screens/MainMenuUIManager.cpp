/*
 * Shows a long level list with a small pool of rows that are moved and bound again as the content
 * scrolls, and connects the menu's buttons to its panels and to the MainMenuManager. Initialize
 * builds the list in one pass: check the geometry, collect the levels, make the pool, draw it,
 * then scroll to the current level a frame later. While the geometry is unusable,
 * _virtualizationReady stays false and a routine repeats that pass every frame. Scroll events go
 * through the same check before they redraw.
 */
#include "game/screens/MainMenuUIManager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/ui/Layout.h"
#include "game/core/EconomyManager.h"
#include "game/core/EventManager.h"
#include "game/screens/LevelItemUI.h"
#include "game/screens/LoadingController.h"
#include "game/screens/MainMenuManager.h"
#include "game/screens/PlayerSelectionUIManager.h"
#include "game/screens/SettingsUIManager.h"
#include "game/screens/StageDotsUI.h"
#include "game/squad/PlayerSquadManager.h"

namespace game {

namespace {

// Below this the content counts as resting at 0 and says nothing about the scroll direction.
constexpr float ContentAtRest = 0.001f;

std::string Number(float value)
{
    // A stream writes 0.1 as "0.1", where std::to_string would give "0.100000".
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

// ---- lifecycle ----

void MainMenuUIManager::OnEnable()
{
    _subscriptions.Add<&MainMenuUIManager::HandleCurrencyChanged>(EventManager::OnCurrencyChanged, this);
}

void MainMenuUIManager::OnDisable()
{
    _subscriptions.Clear();
    StopRoutine(_retryRoutine);
    StopRoutine(_focusRoutine);
    _retryRoutine.Reset();
    _focusRoutine.Reset();
    // A stopped loop never reaches the line that clears this flag. Left set, it would keep
    // StartRetryLoop from starting a loop after the menu is enabled again.
    _retryRunning = false;
}

void MainMenuUIManager::OnDestroy()
{
    // The listener is removed from the scroller it was added to, even if levelScroller has been
    // set to another one since.
    if (engine::ScrollRect* scroller = _boundScroller.Get()) scroller->onValueChanged.RemoveListener(_scrollListener);
    _boundScroller.Reset();
    // The buttons stay bound while the menu is disabled, because BindButtons binds them only once
    // and OnEnable does not repeat it.
    _playBinding.Unbind();
    _quitBinding.Unbind();
    _openSquadBinding.Unbind();
    _closeSquadBinding.Unbind();
    _openSettingsBinding.Unbind();
    DestroyPool();
}

MainMenuManager* MainMenuUIManager::Menu() const { return _menuManager.Get(); }

LevelItemUI* MainMenuUIManager::PoolRow(std::size_t slot) const
{
    return slot < _levelPool.size() ? _levelPool[slot].Get() : nullptr;
}

// ---- start ----

void MainMenuUIManager::Initialize(MainMenuManager* menuManager)
{
    // Stored first, since the geometry check and the list builder reach the menu through Menu().
    _menuManager = menuManager;
    BindButtons();
    PrepareContent();
    TryInitializeVirtualization();
    // The squad panel gets its roster before HideSquadPanel below calls it.
    if (PlayerSelectionUIManager* panel = squadPanel.Get())
        if (PlayerSquadManager* roster = PlayerSquadManager::Instance()) panel->Initialize(roster);
    const EconomyManager* wallet = EconomyManager::Instance();
    // The event reports changes only, so the opening balance is written by calling the handler
    // directly, with 0 when there is no wallet.
    HandleCurrencyChanged(wallet != nullptr ? wallet->Coins() : 0);
    // Hiding the panel through its button handler plays the menu's one click as it opens.
    HideSquadPanel();
    if (engine::GameObject* panel = mainPanel.Get()) panel->SetActive(true);
}

void MainMenuUIManager::BindButtons()
{
    // A second Initialize rebuilds the list but keeps the existing button bindings.
    if (_buttonsBound) return;
    _buttonsBound = true;
    _playBinding.Bind(playButton.Get(), [this] { HandlePlayClicked(); });
    _quitBinding.Bind(quitButton.Get(), [this] { HandleQuitClicked(); });
    _openSquadBinding.Bind(openSquadButton.Get(), [this] { ShowSquadPanel(); });
    _closeSquadBinding.Bind(closeSquadButton.Get(), [this] { HideSquadPanel(); });
    _openSettingsBinding.Bind(openSettingsButton.Get(), [this] { ShowSettingsPanel(); });
}

void MainMenuUIManager::PrepareContent()
{
    if (engine::RectTransform* content = levelContent.Get()) {
        // The list places its rows itself; a layout pass would move them back.
        if (auto* group = content->gameObject().GetComponent<engine::VerticalLayoutGroup>(); group && group->IsEnabled())
            group->SetEnabled(false);
        if (auto* fitter = content->gameObject().GetComponent<engine::ContentSizeFitter>(); fitter && fitter->IsEnabled())
            fitter->SetEnabled(false);
    }
    // Unlike the button flag, this one is set only once a scroller is found, so a later Initialize
    // can still add the listener, and never adds it twice.
    if (_scrollBound) return;
    if (engine::ScrollRect* scroller = levelScroller.Get()) {
        _scrollBound = true;
        _boundScroller = scroller;
        _scrollListener = scroller->onValueChanged.AddListener([this](engine::Vector2 at) { HandleScrollChanged(at); });
    }
}

// ---- buttons ----

void MainMenuUIManager::HandleLevelSelected(int32_t levelIndex)
{
    MainMenuManager* menu = Menu();
    // A refused level ends here, before the click sound and the overlay.
    if (menu == nullptr || !menu->TrySelectLevel(levelIndex)) return;
    EventManager::TriggerUiButtonClicked();
    PlayOverlayThenStartGameplay();
}

void MainMenuUIManager::HandlePlayClicked()
{
    EventManager::TriggerUiButtonClicked();
    PlayOverlayThenStartGameplay();
}

void MainMenuUIManager::PlayOverlayThenStartGameplay()
{
    // The callback holds its own reference to the menu manager instead of this object, and looks
    // it up again when the overlay ends, as the manager may be gone by then.
    auto start = [menu = _menuManager] {
        if (MainMenuManager* m = menu.Get()) m->StartGameplay();
    };
    // The overlay is told to stay visible, so it covers the menu while the scene loads
    // asynchronously. Without an overlay the load starts at once.
    if (::game::LoadingController* overlay = loadingController.Get())
        overlay->PlayLoadingThen(start, true);
    else
        start();
}

void MainMenuUIManager::HandleQuitClicked()
{
    EventManager::TriggerUiButtonClicked();
    if (MainMenuManager* menu = Menu()) menu->QuitGame();
}

void MainMenuUIManager::ShowSquadPanel()
{
    EventManager::TriggerUiButtonClicked();
    if (PlayerSelectionUIManager* panel = squadPanel.Get()) panel->Show();
}

void MainMenuUIManager::HideSquadPanel()
{
    EventManager::TriggerUiButtonClicked();
    if (PlayerSelectionUIManager* panel = squadPanel.Get()) panel->Hide();
}

void MainMenuUIManager::ShowSettingsPanel()
{
    EventManager::TriggerUiButtonClicked();
    if (SettingsUIManager* panel = settingsPanel.Get()) panel->Show();
}

void MainMenuUIManager::HandleCurrencyChanged(int32_t coins)
{
    if (engine::Text* label = currencyLabel.Get()) label->text = std::to_string(coins);
}

// ---- geometry ----

engine::RectTransform* MainMenuUIManager::Viewport() const
{
    // A viewport set by hand takes precedence over the scroller's own.
    if (engine::RectTransform* viewport = levelViewport.Get()) return viewport;
    const engine::ScrollRect* scroller = levelScroller.Get();
    return scroller != nullptr ? scroller->Viewport() : nullptr;
}

std::string MainMenuUIManager::ValidateGeometry() const
{
    // An empty result means the list can be built. The order matters: callers use the menu, the
    // content and the viewport without further tests once this has passed.
    if (Menu() == nullptr) return "MainMenuUIManager cannot initialize level list because MainMenuManager is null.";
    if (levelScroller.Get() == nullptr || levelContent.Get() == nullptr || !levelItemPrefab)
        return "MainMenuUIManager level scroller references are missing.";
    // Spacing may be negative as long as a step remains: height 100 with spacing -20 gives 80, but
    // -100 would stack all rows on one spot.
    if (levelItemHeight + levelItemSpacing <= 0)
        return "MainMenuUIManager invalid level row step. levelItemHeight=" + Number(levelItemHeight) +
               ", levelItemSpacing=" + Number(levelItemSpacing) + ".";
    const engine::RectTransform* viewport = Viewport();
    if (viewport == nullptr) return "MainMenuUIManager level viewport is missing.";
    const float height = viewport->GetRect().height;
    // A viewport that has no size yet ends here, so the pool is not sized from it; the retry loop
    // measures again on later frames.
    if (height <= 0.1f) return "MainMenuUIManager level viewport height is invalid (" + Number(height) + ").";
    return {};
}

void MainMenuUIManager::LogGeometryError(const std::string& reason)
{
    // The retry loop can meet the same problem every frame, so a repeated reason is logged once. A
    // successful check clears the memory, and the same problem is logged again if it returns.
    if (reason.empty() || reason == _lastGeometryError) return;
    _lastGeometryError = reason;
    engine::Log::Error(reason);
}

int32_t MainMenuUIManager::PoolCount() const
{
    const engine::RectTransform* viewport = Viewport();
    if (viewport == nullptr || _rowStep <= 0) return 0;
    const float visible = std::ceil(viewport->GetRect().height / _rowStep);
    // One row is added because a partly scrolled viewport cuts a row at both ends. With height
    // 1000, step 120 and a buffer of 2, that is 9 rows to fill the view, 1 extra and 4 for the
    // buffers: 14.
    return std::max(1, static_cast<int32_t>(visible) + 1 + 2 * std::max(0, virtualizedBuffer));
}

int32_t MainMenuUIManager::FirstVisibleRow() const
{
    const engine::RectTransform* content = levelContent.Get();
    const int32_t rows = static_cast<int32_t>(_levelData.size());
    if (rows == 0 || _rowStep <= 0 || content == nullptr) return 0;
    // The distance counts whichever way the content moves. At y = -500 with step 120, 4 full rows
    // have passed; a buffer of 2 makes row 2 the first one drawn.
    const auto scrolled = static_cast<int32_t>(std::floor(std::abs(content->anchoredPosition.y) / _rowStep));
    return std::clamp(scrolled - std::max(0, virtualizedBuffer), 0, std::max(0, rows - 1));
}

// ---- building the list ----

bool MainMenuUIManager::TryInitializeVirtualization()
{
    if (const std::string reason = ValidateGeometry(); !reason.empty()) {
        LogGeometryError(reason);
        _virtualizationReady = false;
        // Does nothing when the retry loop itself made this call, because its running flag is
        // already set.
        StartRetryLoop();
        return false;
    }
    _lastGeometryError.reset();
    // The step comes first, since the content height and the pool size are computed from it. The
    // levels come before the pool, which is emptied when there are none, and the redraw is forced
    // because kept rows may still show old data.
    _rowStep = std::max(1.0f, levelItemHeight + levelItemSpacing);
    BuildLevelData();
    BuildPool();
    RefreshVisibleItemsInternal(true);
    // A focus still waiting for its frame would scroll a list that has just been replaced.
    StopRoutine(_focusRoutine);
    _focusRoutine = StartRoutine(FocusRoutine());
    RefreshStageHeader();
    _virtualizationReady = true;
    return true;
}

void MainMenuUIManager::BuildLevelData()
{
    // Needs a passed geometry check, which guarantees both the menu and the content used below.
    const MainMenuManager& menu = *Menu();
    _levelData.clear();
    for (const StageConfig* stage : menu.StageConfigs()) {
        // Empty stages add no rows, so a row's place in the list can differ from its level index.
        if (stage == nullptr) continue;
        for (int32_t j = 0; j < stage->levelCount; ++j) {
            LevelItemData row;
            row.levelIndex = stage->startLevelIndex + j;
            row.displayNumber = MainMenuManager::GetDisplayLevelNumber(row.levelIndex);
            row.isLocked = menu.IsLevelLocked(row.levelIndex);
            row.isCurrent = row.levelIndex == menu.HighestUnlockedLevel();
            row.stars = row.isLocked ? 0 : menu.GetLevelStars(row.levelIndex);
            _levelData.push_back(row);
        }
    }
    engine::RectTransform& content = *levelContent.Get();
    // The content is as tall as the whole list, although only the pool's rows exist: 100 levels at
    // step 120 make 12000, which gives the scroller its full range.
    content.SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, _rowStep * static_cast<float>(_levelData.size()));
}

void MainMenuUIManager::BuildPool()
{
    if (_levelData.empty()) {
        DestroyPool();
        return;
    }
    const auto wanted = static_cast<std::size_t>(std::max(1, PoolCount()));
    // A pool of the right size is kept; the forced redraw that follows binds its rows to the new
    // data.
    if (_levelPool.size() == wanted) return;
    DestroyPool();
    engine::Transform& content = levelContent.Get()->transform();
    engine::Assets& assets = world().System<engine::Assets>();
    for (std::size_t i = 0; i < wanted; ++i) {
        engine::GameObject* instance = assets.Instantiate(levelItemPrefab, &content);
        LevelItemUI* row = instance != nullptr ? instance->GetComponent<LevelItemUI>() : nullptr;
        // A prefab without a LevelItemUI cannot serve as a row, so its instance is destroyed and
        // the slot is left out.
        if (row == nullptr) {
            if (instance != nullptr) world().Destroy(*instance);
            continue;
        }
        if (engine::RectTransform* rect = row->RectTransform()) {
            // The row hangs on the content's bottom edge, stretched over its full width, with its
            // pivot at its own bottom. Its y position is then the height of its lower edge, and
            // row 0 lies at the bottom.
            rect->anchorMin = {0, 0};
            rect->anchorMax = {1, 0};
            rect->pivot = {0.5f, 0};
            rect->sizeDelta = {0, std::max(1.0f, levelItemHeight)};
        }
        _levelPool.emplace_back(row);
    }
    // No row has index -1, so the next redraw runs even when it is not forced.
    _firstVisibleIndex = -1;
}

void MainMenuUIManager::DestroyPool()
{
    // Rows already being destroyed, for instance together with the menu, are not destroyed a
    // second time.
    for (const engine::Ref<LevelItemUI>& row : _levelPool)
        if (LevelItemUI* r = row.Get(); r != nullptr && !r->gameObject().IsBeingDestroyed()) world().Destroy(r->gameObject());
    _levelPool.clear();
}

void MainMenuUIManager::RefreshVisibleItemsInternal(bool force)
{
    if (_levelPool.empty()) return;
    const int32_t first = FirstVisibleRow();
    // Scrolling within one row changes nothing to draw. Force is for changed data or a new
    // position of the content.
    if (first == _firstVisibleIndex && !force) return;
    _firstVisibleIndex = first;
    for (std::size_t k = 0; k < _levelPool.size(); ++k) {
        LevelItemUI* row = _levelPool[k].Get();
        if (row == nullptr) continue;
        // Slot k shows list row first + k. With 20 rows and first = 12, slots 0 to 7 are used and
        // the slots from 8 on are hidden.
        const std::size_t d = static_cast<std::size_t>(first) + k;
        if (d >= _levelData.size()) {
            row->gameObject().SetActive(false);
            continue;
        }
        // The slot may have been hidden by an earlier redraw near the end of the list.
        row->gameObject().SetActive(true);
        const LevelItemData& data = _levelData[d];
        row->Configure(data.levelIndex, data.displayNumber, data.isLocked, data.isCurrent, data.stars,
                       [this](int32_t levelIndex) { HandleLevelSelected(levelIndex); });
        // The place follows from the list row, not from the slot: row 10 at step 120 sits at 1200
        // whichever slot draws it.
        if (engine::RectTransform* rect = row->RectTransform())
            rect->anchoredPosition = {0, _rowStep * static_cast<float>(d)};
    }
}

// ---- scrolling ----

void MainMenuUIManager::RecordContentSign()
{
    const engine::RectTransform* content = levelContent.Get();
    if (content == nullptr) return;
    const float y = content->anchoredPosition.y;
    // Close to 0 the last known direction is kept, for FocusRoutine to use when the content is at
    // rest.
    if (std::abs(y) > ContentAtRest) _contentYSign = y >= 0 ? 1.0f : -1.0f;
}

void MainMenuUIManager::HandleScrollChanged(engine::Vector2 /*normalized*/)
{
    // Recorded before the early returns, so the direction is learnt even while the list is not
    // ready.
    RecordContentSign();
    if (!_virtualizationReady) {
        StartRetryLoop();
        return;
    }
    // The viewport can change after the list was built. A failed check marks the list as not
    // ready, and the retry loop then rebuilds it.
    if (const std::string reason = ValidateGeometry(); !reason.empty()) {
        LogGeometryError(reason);
        _virtualizationReady = false;
        StartRetryLoop();
        return;
    }
    _lastGeometryError.reset();
    RefreshVisibleItemsInternal(false);
}

void MainMenuUIManager::StartRetryLoop()
{
    // One loop at a time, and none while the menu is inactive.
    if (_retryRunning || !IsActiveAndEnabled()) return;
    _retryRunning = true;
    _retryRoutine = StartRoutine(RetryLoop());
}

engine::Routine MainMenuUIManager::RetryLoop()
{
    while (IsActiveAndEnabled() && !_virtualizationReady && !TryInitializeVirtualization()) co_await engine::NextFrame();
    // The loop tries before it waits, and ends on success or when the menu is no longer active.
    // Clearing the flag lets a later failure start a new loop.
    _retryRunning = false;
}

engine::Routine MainMenuUIManager::FocusRoutine()
{
    engine::RectTransform* content = levelContent.Get();
    if (Menu() == nullptr || content == nullptr || _levelData.empty()) co_return;
    // One frame, so the canvas has its final size before the viewport is measured.
    co_await engine::NextFrame();

    if (const std::string reason = ValidateGeometry(); !reason.empty()) {
        LogGeometryError(reason);
        _virtualizationReady = false;
        StartRetryLoop();
        co_return;
    }
    const engine::RectTransform* viewport = Viewport();
    // Fetched again, because the content may have been replaced or destroyed during the frame's
    // wait.
    content = levelContent.Get();
    if (viewport == nullptr || content == nullptr) co_return;

    const int32_t current = Menu()->CurrentLevelIndex();
    const int32_t rows = static_cast<int32_t>(_levelData.size());
    const auto found = std::find_if(_levelData.begin(), _levelData.end(),
                                    [current](const LevelItemData& row) { return row.levelIndex == current; });
    // The scroll needs the place in the list, not the level index: if the first stage starts at
    // level 10, level 12 is row 2. A level that no stage lists falls back to its own index,
    // limited to the list.
    const int32_t d = found != _levelData.end() ? static_cast<int32_t>(found - _levelData.begin())
                                                : std::clamp(current, 0, std::max(0, rows - 1));
    // The current level lands focusSlotIndexFromBottom rows above the bottom edge: row 10 with
    // slot 2 and step 120 gives offset 960. The first rows stay at offset 0.
    const float offset = _rowStep * static_cast<float>(std::max(0, d - std::max(0, focusSlotIndexFromBottom)));
    // The furthest scroll that still fills the view: 20 rows at step 120 in a height of 1000 allow
    // 1400, so row 19, which asks for 2040, stops there. A list shorter than the view does not
    // scroll.
    const float limit = std::max(0.0f, _rowStep * static_cast<float>(rows) - viewport->GetRect().height);
    const float y = content->anchoredPosition.y;
    // The offset is a plain distance, so its sign is taken from the content's present position or,
    // at rest, from the last direction recorded.
    const float sign = std::abs(y) > ContentAtRest ? (y >= 0 ? 1.0f : -1.0f) : _contentYSign;
    content->anchoredPosition.y = std::clamp(offset, 0.0f, limit) * sign;
    RecordContentSign();
    // Redraws at once instead of relying on a scroll event for a position set in code.
    RefreshVisibleItemsInternal(true);
}

// ---- header ----

void MainMenuUIManager::RefreshStageHeader()
{
    const MainMenuManager* menu = Menu();
    if (menu == nullptr) return;
    // The header follows the unlock frontier, not the level chosen for play.
    const int32_t stage = menu->GetStageIndexForLevel(menu->HighestUnlockedLevel());
    // A frontier outside every stage shows the first one.
    _activeStageIndex = stage < 0 ? 0 : stage;
    const std::vector<StageConfig*>& stages = menu->StageConfigs();
    if (stages.empty() || _activeStageIndex >= static_cast<int32_t>(stages.size())) return;
    if (const StageConfig* config = stages[static_cast<std::size_t>(_activeStageIndex)])
        if (engine::Text* label = stageLabel.Get()) label->text = config->stageName;
    if (StageDotsUI* dots = stageDots.Get()) {
        // The count is one more than the index: with stage index 2 active, three dots are
        // unlocked.
        dots->SetUnlockedCount(_activeStageIndex + 1);
        dots->SetActiveIndex(_activeStageIndex);
    }
}

} // namespace game
