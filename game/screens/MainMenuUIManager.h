#pragma once
// The main menu's screen: the level list, the stage header, the coin balance and the menu buttons.
//
// The level list is virtualised: it never holds a row object per level. It keeps a pool of
// LevelItemUI rows (the rows the viewport shows, one more, and virtualizedBuffer rows below and
// above), placed by hand on the scroll content (its automatic layout is switched off), and rebinds
// them to level records only when the first visible row changes. Level 0 is the lowest row.
//
// Until the list's geometry is valid (a scroll view, its content and viewport, a row template and
// a positive row step) the list stays empty, the reason is logged once at error level, and a
// retry loop tries again every frame while this component is active and enabled.
//
// Lives and dies with the main-menu scene; initialised by MainMenuManager before its first frame.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "engine/ui/Event.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/screens/UIManager.h"

namespace game {

class LevelItemUI;
class LoadingController;
class MainMenuManager;
class PlayerSelectionUIManager;
class SettingsUIManager;
class StageDotsUI;

class MainMenuUIManager : public engine::Component {
public:
    // One row of the list: a plain value, one per level of every non-empty stage.
    struct LevelItemData {
        int32_t levelIndex = 0;    // 0-based
        int32_t displayNumber = 1; // levelIndex + 1
        bool isLocked = false;     // above the unlock frontier
        bool isCurrent = false;    // the unlock frontier itself (not the selected level)
        int32_t stars = 0;         // the stored stars of an unlocked level, 0 for a locked one
    };

    // ---- scene wiring ----
    engine::Ref<engine::GameObject> mainPanel;             // shown once initialised
    engine::Ref<PlayerSelectionUIManager> squadPanel;      // the squad panel
    engine::Ref<SettingsUIManager> settingsPanel;          // the sound settings panel
    engine::Ref<::game::LoadingController> loadingController; // overlay before the gameplay scene; none: load at once
    engine::Ref<engine::Text> stageLabel;                  // the header's stage name
    engine::Ref<StageDotsUI> stageDots;                    // the header's stage dots
    engine::Ref<engine::Text> currencyLabel;               // the coin balance
    engine::Ref<engine::ScrollRect> levelScroller;         // the level list's scroll view
    engine::Ref<engine::RectTransform> levelContent;       // the scrolled content holding the rows
    engine::Ref<engine::RectTransform> levelViewport;      // the visible window; unset: the scroll view's own
    engine::Template levelItemPrefab;                      // one row; its root carries a LevelItemUI
    float levelItemHeight = 250;                           // canvas units
    float levelItemSpacing = 50;                           // canvas units between rows
    int32_t focusSlotIndexFromBottom = 1;                  // slot from the viewport's bottom for the focused level
    int32_t virtualizedBuffer = 4;                         // extra rows kept below and above the visible window
    engine::Ref<engine::Button> playButton;                // plays the stored current level
    engine::Ref<engine::Button> quitButton;
    engine::Ref<engine::Button> openSquadButton;
    engine::Ref<engine::Button> closeSquadButton;
    engine::Ref<engine::Button> openSettingsButton;

    // Takes the menu manager (may be nullptr), binds the buttons once, builds the list, initialises
    // the squad panel, sets the coins, hides the squad panel (the menu's one click sound) and shows
    // the main panel.
    void Initialize(MainMenuManager* menuManager);
    void ShowSquadPanel();
    void HideSquadPanel();

    // ---- what the list holds, for the tests and the bench ----
    const std::vector<LevelItemData>& LevelData() const { return _levelData; }
    std::size_t PoolSize() const { return _levelPool.size(); }
    LevelItemUI* PoolRow(std::size_t slot) const;       // nullptr past the pool or once destroyed
    bool IsListReady() const { return _virtualizationReady; }
    int32_t FirstVisibleIndex() const { return _firstVisibleIndex; } // -1 until rows are bound
    bool IsRetrying() const { return _retryRunning; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // ---- buttons ----
    void BindButtons();
    void HandlePlayClicked();
    void HandleQuitClicked();
    void ShowSettingsPanel();
    void HandleLevelSelected(int32_t levelIndex);
    void HandleCurrencyChanged(int32_t coins);
    // Plays the overlay, kept visible until the gameplay scene replaces the menu, then loads it.
    void PlayOverlayThenStartGameplay();

    // ---- the list ----
    void PrepareContent();
    bool TryInitializeVirtualization();
    // The first failing geometry check's message, or empty when the geometry is valid.
    std::string ValidateGeometry() const;
    void LogGeometryError(const std::string& reason);
    engine::RectTransform* Viewport() const;
    int32_t PoolCount() const;
    int32_t FirstVisibleRow() const;
    void BuildLevelData();
    void BuildPool();
    void DestroyPool();
    void RefreshVisibleItemsInternal(bool force);
    void HandleScrollChanged(engine::Vector2 normalized);
    void RecordContentSign();
    void StartRetryLoop();
    engine::Routine RetryLoop();
    engine::Routine FocusRoutine();
    void RefreshStageHeader();

    MainMenuManager* Menu() const;

    engine::Ref<MainMenuManager> _menuManager;
    bool _buttonsBound = false;
    int32_t _activeStageIndex = -1;
    std::vector<LevelItemData> _levelData;
    std::vector<engine::Ref<LevelItemUI>> _levelPool;
    bool _scrollBound = false;
    bool _virtualizationReady = false;
    float _rowStep = 0;
    int32_t _firstVisibleIndex = -1;
    std::optional<std::string> _lastGeometryError;
    engine::RoutineHandle _retryRoutine;
    bool _retryRunning = false; // set before the loop's first attempt, which runs inside its start
    engine::RoutineHandle _focusRoutine;
    float _contentYSign = 1;

    engine::Ref<engine::ScrollRect> _boundScroller;
    engine::ListenerId _scrollListener = 0;
    ButtonBinding _playBinding, _quitBinding, _openSquadBinding, _closeSquadBinding, _openSettingsBinding;
    engine::Subscriptions _subscriptions;
};

} // namespace game
