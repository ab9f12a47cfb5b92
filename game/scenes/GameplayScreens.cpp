/*
 * Lays out the gameplay screens on two canvases and returns the controllers that run them.
 * BuildGameplayScreens creates the loading overlay, then fills the main canvas and keeps a
 * reference to each panel and button until it can store them in the UIManager. Both result panels
 * start from the same card, whose parts are returned so that each can add its own buttons and
 * component. Siblings created later are drawn over earlier ones, so the order of the calls decides
 * what covers what. Panels that wait for an event are built complete and then switched off.
 */
#include "game/scenes/GameplayScreens.h"

#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/scenes/SoundScreens.h"
#include "game/scenes/UiLayout.h"
#include "game/screens/LevelCompleteUI.h"
#include "game/screens/LevelFailedUI.h"
#include "game/screens/LoadingController.h"
#include "game/screens/PauseUIManager.h"
#include "game/screens/SaveProblemNotice.h"
#include "game/screens/UIManager.h"

namespace game {

namespace {

using engine::Color;
using engine::Vector2;
using ui::Place;
namespace palette = ui::palette;

// Leaves (1080 - 900) / 2 = 90 units free on either side of the reference canvas.
constexpr Vector2 CardSize{900, 1240};
// The other screens' canvas uses order 0, so the overlay lies above it whichever is created first.
constexpr int LoadingSortingOrder = 50;

// What both result panels show: the stage, the level number, the progress bar, the reward and the stars.
struct ResultParts {
    engine::GameObject* panel = nullptr; // the dimmed backdrop that carries the panel's component
    engine::Transform* card = nullptr;
    engine::Text* stageName = nullptr;
    engine::Text* levelNumber = nullptr;
    engine::Image* progress = nullptr;
    engine::Text* reward = nullptr;
    // Holds the gold stars from left to right, without the amber ones behind them.
    std::vector<engine::Ref<engine::Image>> stars;
};

// Three stars, the middle one larger and raised: an amber star under each gold one rims it.
void BuildStars(engine::Transform& card, float y, ResultParts& parts)
{
    // The row hangs from the card's top edge, with y as its upper side. The stars stand at x =
    // -185, 0 and 185 with sizes 160, 200 and 160, which spans 530 of the row's 560 units.
    engine::GameObject& row = ui::CreateRect(card, "Stars", Place::At({0.5f, 1}, {560, 200}, {0, y}));
    for (int i = 0; i < 3; ++i) {
        const float x = (static_cast<float>(i) - 1) * 185;
        const float size = i == 1 ? 200.0f : 160.0f;
        engine::Image& slot = ui::CreatePanel(row.transform(), "Star" + std::to_string(i + 1) + "Slot",
                                              Place::Centre({size, size}, {x, i == 1 ? 10.0f : -14.0f}),
                                              {0.86f, 0.5f, 0.08f, 1}, size * 0.05f);
        slot.sprite = engine::sprites::Star;
        slot.raycastTarget = false;
        // The inset grows with the star: 18 units for the middle one (200 * 0.09) and 14.4 for the
        // outer ones, so the rims look equally thick in proportion.
        engine::Image& lit = ui::CreatePanel(slot.transform(), "Star" + std::to_string(i + 1), Place::Fill(size * 0.09f),
                                             palette::Gold, size * 0.04f);
        lit.sprite = engine::sprites::Star;
        lit.raycastTarget = false;
        lit.SetEnabled(false); // lit by the panel when it shows
        // Only the gold star is recorded. The amber slot stays visible when its star isn't lit and
        // so shows the one that was missed.
        parts.stars.emplace_back(&lit);
    }
}

// The dimmed full-screen backdrop (hidden) with its centred card and the shared parts.
ResultParts BuildResultCard(engine::Transform& canvas, const char* name, const char* title, Color titleColor,
                            float progress)
{
    // Collects pointers to objects that the world owns; the caller passes them on to its panel
    // component.
    ResultParts parts;
    // The backdrop is the parent of the whole card, so switching this one object shows or hides
    // everything. It remains a raycast target, which keeps taps beside the card from reaching the
    // screens underneath.
    engine::Image& backdrop = ui::CreatePanel(canvas, name, Place::Fill(), palette::Dim);
    parts.panel = &backdrop.gameObject();
    engine::Image& card = ui::CreatePanel(backdrop.transform(), "Card", Place::Centre(CardSize, {0, 40}), palette::Card, 56);
    parts.card = &card.transform();
    engine::Transform& c = card.transform();

    // Sits 70 units above the card's top edge and reaches 80 below it, which is why the stage name
    // starts at -100.
    engine::Image& ribbon = ui::CreatePanel(c, "Ribbon", Place::At({0.5f, 1}, {760, 150}, {0, 70}), titleColor, 40);
    ui::CreateLabel(ribbon.transform(), "Title", Place::Fill(), title, 76);

    // Stage name, then the level number in a badge, all on the card's centre line.
    parts.stageName = &ui::CreateLabel(c, "StageName", Place::At({0.5f, 1}, {800, 60}, {0, -100}), "", 46,
                                       palette::Muted);
    ui::CreateLabel(c, "LevelCaption", Place::At({0.5f, 1}, {400, 50}, {0, -162}), "LEVEL", 38, palette::Muted);
    // A corner radius of half the size makes the square badge round; the coin below uses the same
    // trick with 90 and 45.
    engine::Image& badge = ui::CreatePanel(c, "LevelBadge", Place::At({0.5f, 1}, {160, 160}, {0, -214}), titleColor, 80);
    badge.raycastTarget = false;
    parts.levelNumber = &ui::CreateLabel(badge.transform(), "LevelNumber", Place::Fill(), "", 84);
    parts.progress = &ui::CreateFillBar(c, "StageProgress", Place::At({0.5f, 1}, {700, 32}, {0, -404}), palette::Track,
                                        palette::Green, progress);
    // The blocks are stacked by hand: the bar ends at -404 - 32 = -436, the stars run from -456 to
    // -656 and the reward starts at -690. Changing one height means shifting those below it.
    BuildStars(c, -456, parts);

    engine::Image& coin = ui::CreatePanel(c, "Coin", Place::At({0.5f, 1}, {90, 90}, {-90, -690}), palette::Gold, 45);
    coin.raycastTarget = false;
    ui::CreateLabel(coin.transform(), "Mark", Place::Fill(), "$", 56, {0.6f, 0.42f, 0.05f, 1});
    // Left-aligned so that the amount begins beside the coin however many digits it has.
    parts.reward = &ui::CreateLabel(c, "RewardAmount", Place::At({0.5f, 1}, {260, 90}, {80, -690}), "00", 72,
                                    palette::Ink, true, engine::TextAlignment::MiddleLeft);
    return parts;
}

// Adds the claim and double-reward buttons to the shared card and puts the controller on the
// backdrop. The bar starts full, whereas the failed panel starts it empty.
LevelCompleteUI& BuildLevelCompletePanel(engine::Transform& canvas, const ScreenSettings& settings)
{
    ResultParts parts = BuildResultCard(canvas, screen_names::LevelCompletePanel, "LEVEL COMPLETE", palette::Green, 1);
    engine::Transform& c = *parts.card;
    ui::ButtonStyle claimStyle;
    claimStyle.face = palette::Green;
    // Button offsets count up from the card's bottom edge: this one fills 70 to 220 and the double
    // reward 250 to 400. The reward line ends 460 above that edge (1240 - 780), which leaves 60
    // free.
    engine::Button& claim = ui::CreateButton(c, screen_names::ClaimButton, Place::At({0.5f, 0}, {640, 150}, {0, 70}),
                                             "CLAIM", claimStyle);
    ui::ButtonStyle doubleStyle;
    doubleStyle.face = palette::Blue;
    doubleStyle.fontSize = 54;
    engine::Button& twice = ui::CreateButton(c, screen_names::DoubleRewardButton,
                                             Place::At({0.5f, 0}, {640, 150}, {0, 250}), "x2 REWARD  (AD)", doubleStyle);

    auto& panel = parts.panel->AddComponent<LevelCompleteUI>();
    panel.stageNameLabel = parts.stageName;
    panel.stageProgressFill = parts.progress;
    panel.currentLevelLabel = parts.levelNumber;
    panel.rewardAmountLabel = parts.reward;
    // The only setting this panel takes from the caller; the failed panel gets a reward label but
    // no amount.
    panel.rewardAmount = settings.firstClearReward;
    panel.starImages = parts.stars;
    panel.claimButton = &claim;
    panel.x2CollectButton = &twice;
    // Hidden once its references are set. They stay valid while the object is inactive, so the
    // panel can be shown later without more wiring.
    parts.panel->SetActive(false);
    return panel;
}

// The same card with three buttons: retry across the upper row, skip and home sharing the lower
// one.
LevelFailedUI& BuildLevelFailedPanel(engine::Transform& canvas)
{
    ResultParts parts = BuildResultCard(canvas, screen_names::LevelFailedPanel, "LEVEL FAILED", palette::Red, 0);
    engine::Transform& c = *parts.card;
    ui::ButtonStyle retryStyle;
    retryStyle.face = palette::Green;
    engine::Button& retry = ui::CreateButton(c, screen_names::RetryButton, Place::At({0.5f, 0}, {640, 150}, {0, 250}),
                                             "RETRY", retryStyle);
    ui::ButtonStyle skipStyle;
    skipStyle.face = palette::Blue;
    skipStyle.fontSize = 52;
    // Skip covers x from -330 to 60 and home from 100 to 330, so the pair is centred on the card
    // with a gap of 40.
    engine::Button& skip = ui::CreateButton(c, screen_names::SkipButton, Place::At({0.5f, 0}, {390, 130}, {-135, 70}),
                                            "SKIP  (AD)", skipStyle);
    ui::ButtonStyle homeStyle;
    homeStyle.face = palette::Muted;
    homeStyle.fontSize = 52;
    engine::Button& home = ui::CreateButton(c, screen_names::HomeButton, Place::At({0.5f, 0}, {230, 130}, {215, 70}),
                                            "HOME", homeStyle);

    auto& panel = parts.panel->AddComponent<LevelFailedUI>();
    panel.stageNameLabel = parts.stageName;
    panel.stageProgressFill = parts.progress;
    panel.currentLevelLabel = parts.levelNumber;
    panel.rewardAmountLabel = parts.reward;
    panel.starImages = parts.stars;
    panel.retryButton = &retry;
    panel.homeButton = &home;
    // The button captioned SKIP is the one the component knows as reviveButton.
    panel.reviveButton = &skip;
    parts.panel->SetActive(false);
    return panel;
}

// Builds a hidden message whose plate and text are children of one object, so a single switch
// shows both.
engine::GameObject& BuildMessage(engine::Transform& canvas, const char* name, const char* text, Color color)
{
    // One line in a band across the screen: the longest message ("SQUAD DOWN") fits at this size.
    engine::GameObject& message = ui::CreateRect(canvas, name, Place::Centre({1000, 220}, {0, 260}));
    engine::Image& plate = ui::CreatePanel(message.transform(), "Plate", Place::Fill(), {0, 0, 0, 0.4f}, 60);
    // The band only informs; taps pass through it to whatever lies below.
    plate.raycastTarget = false;
    ui::CreateLabel(message.transform(), "Text", Place::Fill(30), text, 110, color);
    message.SetActive(false);
    return message;
}

} // namespace

LoadingController& BuildLoadingScreen(engine::World& world, float loadingSeconds)
{
    // Filled inside the callback. The dereference at the end relies on CreateCanvasRoot running
    // that callback before it returns.
    LoadingController* controller = nullptr;
    ui::CreateCanvasRoot(world, "LoadingScreen", LoadingSortingOrder, [&](engine::GameObject& root) {
        engine::Image& panel = ui::CreatePanel(root.transform(), screen_names::LoadingPanel, Place::Fill(),
                                               {0.13f, 0.2f, 0.36f, 1});
        engine::Transform& p = panel.transform();
        ui::CreateLabel(p, "Title", Place::Centre({1000, 200}, {0, 260}), "SQUAD LANES", 120, palette::Gold);
        ui::CreateLabel(p, "Caption", Place::Centre({800, 80}, {0, -40}), "LOADING...", 56);
        engine::Image& fill = ui::CreateFillBar(p, "LoadingBar", Place::Centre({720, 44}, {0, -140}),
                                                {1, 1, 1, 0.2f}, palette::Gold, 0);
        // Placed on the canvas root and not on the panel, so the controller's own object stays
        // active while the panel it shows is hidden.
        auto& loading = root.AddComponent<LoadingController>();
        loading.loadingPanel = &panel.gameObject();
        loading.loadingFill = &fill;
        loading.loadDuration = loadingSeconds;
        panel.gameObject().SetActive(false);
        controller = &loading;
    });
    return *controller;
}

UIManager& BuildGameplayScreens(engine::World& world, const ScreenSettings& settings)
{
    LoadingController& loading = BuildLoadingScreen(world, settings.loadingSeconds);
    UIManager* manager = nullptr;
    ui::CreateCanvasRoot(world, "GameplayScreens", 0, [&](engine::GameObject& root) {
        engine::Transform& canvas = root.transform();

        // Groups the fight button and the drag hint, so both disappear with one switch when this
        // panel is hidden.
        engine::GameObject& fightPanel = ui::CreateRect(canvas, screen_names::FightPanel, Place::Fill());
        ui::ButtonStyle fightStyle;
        fightStyle.face = palette::Orange;
        fightStyle.fontSize = 92;
        fightStyle.cornerRadius = 95;
        // Fills 230 to 420 above the bottom edge, 26 units clear of the hint, which ends at 204.
        // The radius of 95 is half the height and rounds the ends fully.
        engine::Button& fight = ui::CreateButton(fightPanel.transform(), screen_names::FightButton,
                                                 Place::At({0.5f, 0}, {640, 190}, {0, 230}), "FIGHT!", fightStyle);
        // A dark pill keeps the hint readable on the pale lanes.
        engine::Image& hint = ui::CreatePanel(fightPanel.transform(), "DragHint", Place::At({0.5f, 0}, {760, 84}, {0, 120}),
                                              {0.06f, 0.08f, 0.14f, 0.62f}, 42);
        hint.raycastTarget = false;
        ui::CreateLabel(hint.transform(), "Text", Place::Fill(), "DRAG TO MOVE YOUR SQUAD", 40);

        ui::ButtonStyle pauseStyle;
        pauseStyle.face = {0.1f, 0.12f, 0.2f, 0.55f};
        pauseStyle.fontSize = 64;
        pauseStyle.cornerRadius = 34;
        // A child of the canvas rather than of the fight panel, so it stays on screen when that
        // panel is hidden.
        engine::Button& pause = ui::CreateButton(canvas, screen_names::PauseButton,
                                                 Place::At({1, 1}, {140, 140}, {-44, -64}), "II", pauseStyle);

        engine::GameObject& win = BuildMessage(canvas, screen_names::WinMessage, "VICTORY!", palette::Gold);
        engine::GameObject& lose = BuildMessage(canvas, screen_names::LoseMessage, "SQUAD DOWN", {1, 0.42f, 0.38f, 1});
        // Both result panels follow the messages, so an open one covers a message that is still
        // showing.
        LevelCompleteUI& complete = BuildLevelCompletePanel(canvas, settings);
        LevelFailedUI& failed = BuildLevelFailedPanel(canvas);

        engine::Text& saveProblem =
            ui::CreateLabel(canvas, "SaveProblemNotice", Place::At({0, 1}, {760, 60}, {410, -70}),
                            SaveProblemNotice::Message, 36, {1, 0.85f, 0.4f, 1}, true, engine::TextAlignment::MiddleLeft);
        saveProblem.gameObject().SetActive(false);
        // On the root, because a component on the hidden label itself would sit on an inactive
        // object and could hardly bring it back.
        root.AddComponent<SaveProblemNotice>().notice = &saveProblem.gameObject();
        // Last, so the open pause panel covers and blocks every other screen below the overlay.
        PauseUIManager& pausePanel = BuildPausePanel(canvas);

        // Added after the panels and buttons, when there is something to point at for each field.
        // A new screen has to be created above and assigned here.
        auto& ui = root.AddComponent<UIManager>();
        ui.loadingController = &loading;
        ui.fightPanel = &fightPanel;
        ui.winMessagePanel = &win;
        ui.loseMessagePanel = &lose;
        ui.resultMessageDuration = settings.resultMessageSeconds;
        ui.levelCompleteUI = &complete;
        ui.levelFailedUI = &failed;
        ui.fightButton = &fight;
        ui.pauseButton = &pause;
        ui.pauseUIManager = &pausePanel;
        manager = &ui;
    });
    return *manager;
}

} // namespace game
