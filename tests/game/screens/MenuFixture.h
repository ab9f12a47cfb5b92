#pragma once
// A main menu built small for the menu tests: a 1080 x 1920 screen, a canvas with the level list
// (a scroll view 900 units wide, the viewport's height chosen by the test, its content anchored
// to the bottom), a coin label, a stage label and five stage dots, a loading overlay, and a
// MainMenuManager over the stages the test gives. Rows come from a template registered here
// under "test/level-row". The journal writes down the click sounds, the menu's announcement
// and the scene loads.

#include <deque>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/Records.h"
#include "game/screens/LevelItemUI.h"
#include "game/screens/LoadingController.h"
#include "game/screens/MainMenuManager.h"
#include "game/screens/MainMenuUIManager.h"
#include "game/screens/StageDotsUI.h"
#include "support/WorldFixture.h"

namespace game::menu_test {

inline const engine::AssetKey RowKey{"test/level-row"};

// A row as the scene's template makes one, named so a test can read its state.
inline void BuildTestRow(engine::GameObject& root)
{
    engine::World& w = root.world();
    root.AddComponent<engine::RectTransform>();
    root.AddComponent<engine::Image>();
    auto& button = root.AddComponent<engine::Button>();
    auto& row = root.AddComponent<LevelItemUI>();
    row.selectButton = &button;
    row.lockedRoot = &w.CreateObject("Locked", &root.transform());
    row.currentRoot = &w.CreateObject("Current", &root.transform());
    row.completedRoot = &w.CreateObject("Completed", &root.transform());
    row.fillLineRoot = &w.CreateObject("FillLine", &root.transform());
    row.levelNumberLabel = &w.CreateObject("Number", &root.transform()).AddComponent<engine::Text>();
    for (int i = 0; i < 3; ++i)
        row.starImages.emplace_back(&w.CreateObject("Star", &root.transform()).AddComponent<engine::Image>());
}

class MenuFixture : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        engine::TemplateLibrary::Register(RowKey, &BuildTestRow);
        world->System<engine::Input>().SetScreenSize({1080, 1920});
        EventManager::OnUiButtonClicked.Add<&MenuFixture::Clicked>(this);
        EventManager::OnMainMenuSceneShown.Add<&MenuFixture::Shown>(this);
        world->Scenes().Register("Gameplay", [this](engine::World& w) {
            journal.push_back("gameplay loaded");
            w.CreateObject("GameplayRoot");
        });
    }
    void TearDown() override
    {
        EventManager::OnUiButtonClicked.Remove<&MenuFixture::Clicked>(this);
        EventManager::OnMainMenuSceneShown.Remove<&MenuFixture::Shown>(this);
        WorldFixture::TearDown();
        engine::TemplateLibrary::Unregister(RowKey);
    }

    // A stage of `count` levels from `start`; kept by the fixture so the menu may point at it.
    StageConfig* Stage(const std::string& name, int32_t start, int32_t count)
    {
        stages.push_back({name, start, count, {}});
        return &stages.back();
    }
    void StoreProgress(int current, int highest)
    {
        engine::Prefs& prefs = engine::Prefs::Default();
        prefs.SetInt(GlobalConstants::PrefsCurrentLevel, current);
        prefs.SetInt(GlobalConstants::PrefsHighestLevelUnlocked, highest);
        prefs.Save();
    }

    struct Options {
        std::vector<StageConfig*> stageConfigs;
        float viewportHeight = 1500;
        float itemHeight = 250;
        float itemSpacing = 50;
        bool withRowTemplate = true;
        bool withLoading = true;
    };

    // Builds the menu; its Start (and so the list) comes with the first frame.
    void BuildMenu(const Options& options)
    {
        world->CreateObject("Canvas", nullptr, [&](engine::GameObject& root) {
            root.AddComponent<engine::Canvas>();
            root.AddComponent<engine::RectTransform>();
            screen = &root.AddComponent<MainMenuUIManager>();

            engine::GameObject& list = world->CreateObject("List", &root.transform());
            auto& listRect = list.AddComponent<engine::RectTransform>();
            listRect.sizeDelta = {900, options.viewportHeight};
            list.AddComponent<engine::Image>();
            scroller = &list.AddComponent<engine::ScrollRect>();
            engine::GameObject& contentObject = world->CreateObject("Content", &list.transform());
            content = &contentObject.AddComponent<engine::RectTransform>();
            content->anchorMin = {0, 0};
            content->anchorMax = {1, 0};
            content->pivot = {0.5f, 0};
            content->sizeDelta = {0, 0};
            content->anchoredPosition = {0, -0.01f}; // higher levels lie below, as in the game's scene
            scroller->content = content;
            // Laid out automatically, as a content made in an editor often is: the list must switch it off.
            contentObject.AddComponent<engine::VerticalLayoutGroup>();
            contentObject.AddComponent<engine::ContentSizeFitter>().verticalFit = engine::FitMode::PreferredSize;

            coins = &world->CreateObject("Coins", &root.transform()).AddComponent<engine::Text>();
            stageLabel = &world->CreateObject("StageName", &root.transform()).AddComponent<engine::Text>();
            dots = &world->CreateObject("Dots", &root.transform()).AddComponent<StageDotsUI>();
            for (int i = 0; i < 5; ++i) {
                engine::GameObject& d = world->CreateObject("Dot", &dots->transform());
                auto& dot = d.AddComponent<StageDotUI>();
                dot.dotImage = &d.AddComponent<engine::Image>();
                dots->dots.emplace_back(&dot);
            }
            mainPanel = &world->CreateObject("MainPanel", &root.transform());
            mainPanel->SetActive(false);

            screen->levelScroller = scroller;
            screen->levelContent = content;
            if (options.withRowTemplate) screen->levelItemPrefab = engine::TemplateLibrary::Find(RowKey);
            screen->levelItemHeight = options.itemHeight;
            screen->levelItemSpacing = options.itemSpacing;
            screen->currencyLabel = coins;
            screen->stageLabel = stageLabel;
            screen->stageDots = dots;
            screen->mainPanel = mainPanel;

            if (options.withLoading) {
                engine::GameObject& overlay = world->CreateObject("Loading", &root.transform());
                loading = &overlay.AddComponent<LoadingController>();
                overlayPanel = &world->CreateObject("LoadingPanel", &overlay.transform());
                overlayPanel->SetActive(false);
                loading->loadingPanel = overlayPanel;
                loading->loadDuration = 0.5f;
                screen->loadingController = loading;
            }
        });
        world->CreateObject("Menu", nullptr, [&](engine::GameObject& o) {
            menu = &o.AddComponent<MainMenuManager>();
            menu->uiManager = screen;
            menu->stageConfigs = options.stageConfigs;
        });
    }

    // The rows that are bound to levels now, by level index (pool order).
    std::vector<int32_t> BoundLevels() const
    {
        std::vector<int32_t> levels;
        for (std::size_t k = 0; k < screen->PoolSize(); ++k)
            if (const LevelItemUI* row = screen->PoolRow(k); row != nullptr && row->gameObject().ActiveSelf())
                levels.push_back(row->LevelIndex());
        return levels;
    }
    // The pooled row bound to `levelIndex`, or nullptr.
    LevelItemUI* RowOf(int32_t levelIndex) const
    {
        for (std::size_t k = 0; k < screen->PoolSize(); ++k)
            if (LevelItemUI* row = screen->PoolRow(k);
                row != nullptr && row->gameObject().ActiveSelf() && row->LevelIndex() == levelIndex)
                return row;
        return nullptr;
    }
    int ErrorLines() const
    {
        int n = 0;
        for (const Line& l : logLines) n += l.level == engine::LogLevel::Error ? 1 : 0;
        return n;
    }

    std::deque<StageConfig> stages;
    std::vector<std::string> journal;
    MainMenuUIManager* screen = nullptr;
    MainMenuManager* menu = nullptr;
    engine::ScrollRect* scroller = nullptr;
    engine::RectTransform* content = nullptr;
    engine::Text* coins = nullptr;
    engine::Text* stageLabel = nullptr;
    StageDotsUI* dots = nullptr;
    engine::GameObject* mainPanel = nullptr;
    LoadingController* loading = nullptr;
    engine::GameObject* overlayPanel = nullptr;

private:
    void Clicked() { journal.push_back("click"); }
    void Shown() { journal.push_back("menu shown"); }
};

} // namespace game::menu_test
