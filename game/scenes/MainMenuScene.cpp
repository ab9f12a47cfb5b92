/*
 * Builds the main menu: a canvas with the level list, the squad panel and the settings panel, plus
 * the loading overlay and the object that runs the menu. The helpers receive the MainMenuUIManager
 * and store in it the controls they create, so it has to be added before they are called. Level
 * rows and squad cards are templates, registered under a key with a builder function. The list and
 * the squad panel look those keys up while they are built, so RegisterMainMenuTemplates has to run
 * before BuildMainMenuScene.
 */
#include "game/scenes/MainMenuScene.h"

#include <string>

#include "engine/assets/Template.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/visual/CameraComponent.h"
#include "game/core/GlobalConstants.h"
#include "game/scenes/DeveloperAids.h"
#include "game/scenes/GameplayScene.h"
#include "game/scenes/GameplayScreens.h"
#include "game/scenes/SoundScreens.h"
#include "game/scenes/UiLayout.h"
#include "game/screens/LevelItemUI.h"
#include "game/screens/LoadingController.h"
#include "game/screens/MainMenuManager.h"
#include "game/screens/MainMenuTestData.h"
#include "game/screens/MainMenuUIManager.h"
#include "game/screens/PlayerCardUI.h"
#include "game/screens/PlayerSelectionUIManager.h"
#include "game/screens/SettingsUIManager.h"
#include "game/screens/StageDotsUI.h"

namespace game {

namespace {

using engine::Color;
using ui::Place;
namespace palette = ui::palette;

// Registration and lookup both use these constants, which keeps the two sides from drifting apart.
const engine::AssetKey LevelRowTemplate{"ui/level-row"};
const engine::AssetKey SquadCardTemplate{"ui/squad-card"};

// Shared by the camera's clear colour and the full-screen image, so no seam shows between them.
constexpr Color Backdrop{0.13f, 0.2f, 0.36f, 1};
constexpr Color Night{0.06f, 0.08f, 0.14f, 0.55f};
constexpr Color Locked{0.36f, 0.4f, 0.5f, 1};
// Goes into the row template and into the list's levelItemHeight; both need the same value for
// rows to be spaced correctly.
constexpr float RowHeight = 250;    // the list's default row and gap
// Also sets the length of the path line: RowSpacing + 60 = 110 units, starting 50 below the row.
// It crosses the gap to the top of the next row and hides its upper 60 units behind this row's
// plate.
constexpr float RowSpacing = 50;
constexpr float LoadingSeconds = 1.0f;
constexpr float CardHeight = 170;

// A rect whose anchors span the parent, inset from each edge by the given canvas units.
Place Inset(float left, float right, float top, float bottom)
{
    // With anchors on the parent's edges, size is the difference from the parent's size and
    // position moves the centre. Inset(70, 70, 500, 430) gives a size of {-140, -930} and a
    // position of {0, -35}: on a 1080 x 1920 parent that is 940 x 990, slightly below the middle.
    Place p = Place::Fill();
    p.size = {-(left + right), -(top + bottom)};
    p.position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    return p;
}

// A panel that ignores taps, so it can lie over or beside a button without blocking it. Use
// CreatePanel directly for areas that have to catch input.
engine::Image& Decoration(engine::Transform& parent, std::string name, const Place& place, Color color, float radius)
{
    engine::Image& image = ui::CreatePanel(parent, std::move(name), place, color, radius);
    image.raycastTarget = false;
    return image;
}

// ---- the level row ----
// A plate per state (locked grey, current orange, completed green) behind a number badge; a
// completed row shows three stars, the current one a PLAY tag, a locked one a lock; the path
// line joins an unlocked row to the one below.

void BuildLevelRow(engine::GameObject& root)
{
    // Runs for the row's template. The transparent image and the button sit on the root, while the
    // visible pieces are decorations that let taps through to them.
    auto& rect = root.AddComponent<engine::RectTransform>();
    rect.sizeDelta = {900, RowHeight};
    auto& hit = root.AddComponent<engine::Image>();
    hit.color = {1, 1, 1, 0}; // takes the tap anywhere on the row
    auto& button = root.AddComponent<engine::Button>();
    engine::Transform& t = root.transform();

    // Behind the plates, so only the part in the gap below the row shows, under the badge.
    engine::Image& line = Decoration(t, "FillLine", Place::At({0, 0}, {26, RowSpacing + 60}, {142, -RowSpacing}),
                                     palette::Gold, 0);
    // Each plate fills the whole row and returns its object, so switching a state on or off takes
    // along the label, tag or stars parented to it.
    auto plate = [&](const char* name, Color color) -> engine::GameObject& {
        return Decoration(t, name, Place::Fill(), color, 60).gameObject();
    };
    engine::GameObject& locked = plate("LockedRoot", Locked);
    engine::GameObject& current = plate("CurrentRoot", palette::Orange);
    engine::GameObject& completed = plate("CompletedRoot", palette::Green);

    ui::CreateLabel(locked.transform(), "Lock", Place::At({1, 0.5f}, {300, 80}, {-50, 0}), "LOCKED", 52,
                    {1, 1, 1, 0.7f}, true, engine::TextAlignment::MiddleRight);
    engine::Image& tag = Decoration(current.transform(), "PlayTag", Place::At({1, 0.5f}, {260, 120}, {-50, 0}),
                                    Color::White(), 60);
    ui::CreateLabel(tag.transform(), "Text", Place::Fill(), "PLAY", 60, palette::Orange);

    // Added before the stars because the loop below appends to its starImages.
    LevelItemUI& item = root.AddComponent<LevelItemUI>();
    engine::GameObject& stars = ui::CreateRect(completed.transform(), "Stars", Place::At({1, 0.5f}, {330, 110}, {-40, 0}));
    // The stars stand at x = -108, 0 and 108 and are 96 wide, so there are 12 units between them
    // and the group takes 312 of the 330 available.
    for (int i = 0; i < 3; ++i) {
        engine::Image& star = Decoration(stars.transform(), "Star" + std::to_string(i + 1),
                                         Place::Centre({96, 96}, {(static_cast<float>(i) - 1) * 108, i == 1 ? 8.0f : 0.0f}),
                                         palette::Gold, 5);
        star.sprite = engine::sprites::Star;
        item.starImages.emplace_back(&star);
    }

    // A child of the row and not of a plate, so it shows in every state, and created after the
    // plates to lie on top of them. Its centre is at x = 70 + 85 = 155, the same as the path
    // line's 142 + 13, so the line runs from badge to badge.
    engine::Image& badge = Decoration(t, "Badge", Place::At({0, 0.5f}, {170, 170}, {70, 0}), Color::White(), 85);
    ui::CreateLabel(badge.transform(), "Caption", Place::At({0.5f, 1}, {150, 40}, {0, -28}), "LEVEL", 28, palette::Muted);
    engine::Text& number = ui::CreateLabel(badge.transform(), "Number", Place::At({0.5f, 0}, {150, 100}, {0, 22}), "1", 80,
                                           palette::Ink);

    item.levelNumberLabel = &number;
    item.lockedRoot = &locked;
    item.currentRoot = &current;
    item.completedRoot = &completed;
    item.fillLineRoot = &line.gameObject();
    // The button covers the whole row, not only the PLAY tag.
    item.selectButton = &button;
}

// ---- the squad card ----
// One wide strip: the character's icon and name on the left; on the right what can be done
// (add, remove, or buy for its price), with a coloured edge for the card's state.

engine::Button& CardButton(engine::Transform& card, const char* name, const char* caption, Color face)
{
    // Gives add, remove and buy the same place at the card's right edge. They overlap completely,
    // so the card has to show no more than one at a time.
    ui::ButtonStyle style;
    style.face = face;
    style.fontSize = 46;
    style.cornerRadius = 40;
    return ui::CreateButton(card, name, Place::At({1, 0.5f}, {250, 110}, {-30, 0}), caption, style);
}

// Runs for the card's template. Names, prices and levels are left empty here, and PlayerCardUI
// receives a reference to each part that changes with the character or its state.
void BuildSquadCard(engine::GameObject& root)
{
    auto& rect = root.AddComponent<engine::RectTransform>();
    rect.sizeDelta = {900, CardHeight};
    auto& face = root.AddComponent<engine::Image>();
    face.color = palette::Card;
    face.cornerRadius = 36;
    face.raycastTarget = false;
    engine::Transform& t = root.transform();
    auto& card = root.AddComponent<PlayerCardUI>();

    // The three edges lie on the same spot and differ in colour, one for each state. They are
    // CardHeight - 30 = 140 tall, which leaves 15 units free above and below.
    auto edge = [&](const char* name, Color color) -> engine::GameObject& {
        return Decoration(t, name, Place::At({0, 0.5f}, {22, CardHeight - 30}, {14, 0}), color, 11).gameObject();
    };
    card.inSquadRoot = &edge("InSquadRoot", palette::Green);
    card.unlockedRoot = &edge("UnlockedRoot", palette::Blue);
    card.lockedRoot = &edge("LockedRoot", palette::Gold);

    engine::Image& icon = Decoration(t, "Icon", Place::At({0, 0.5f}, {130, 130}, {50, 0}), palette::Track, 28);
    card.playerImage = &icon;
    // A child of the icon, so it dims exactly that area and carries its caption along when
    // switched off.
    engine::Image& lock = Decoration(icon.transform(), "Lock", Place::Fill(), {0.1f, 0.12f, 0.2f, 0.6f}, 28);
    ui::CreateLabel(lock.transform(), "Text", Place::Fill(), "LOCKED", 24, Color::White());
    card.lockImage = &lock.gameObject();

    // The name takes 57 above the card's middle to 13 below it, and the unlock level continues
    // from -13 to -63, so the two lines meet without overlapping. Both start at x = 205, past the
    // icon, which ends at 180.
    card.nameText = &ui::CreateLabel(t, "Name", Place::At({0, 0.5f}, {360, 70}, {205, 22}), "", 56, palette::Ink, true,
                                     engine::TextAlignment::MiddleLeft);
    card.unlockLevelText = &ui::CreateLabel(t, "UnlockLevel", Place::At({0, 0.5f}, {360, 50}, {205, -38}), "", 36,
                                            palette::Muted, true, engine::TextAlignment::MiddleLeft);
    // Right-aligned and ending 300 units from the card's right edge. The button reaches 280 units
    // in, so the price keeps a gap of 20 from it at any length.
    engine::Text& price = ui::CreateLabel(t, "Price", Place::At({1, 0.5f}, {200, 70}, {-300, 0}), "", 54,
                                          {0.75f, 0.52f, 0.05f, 1}, true, engine::TextAlignment::MiddleRight);
    card.currencyText = &price;

    card.addButton = &CardButton(t, "AddButton", "ADD", palette::Green);
    card.removeButton = &CardButton(t, "RemoveButton", "REMOVE", palette::Red);
    card.buyButton = &CardButton(t, "BuyButton", "BUY", palette::Orange);
}

// ---- the main panel ----

struct MenuParts {
    MainMenuUIManager* screen = nullptr;
};

// Draws the wallet at the top right and stores its number label in the screen. Inside the 320-wide
// pill the coin covers 15 to 95 and the label 110 to 310.
void BuildCoins(engine::Transform& parent, MainMenuUIManager& screen)
{
    engine::Image& pill = Decoration(parent, "Coins", Place::At({1, 1}, {320, 110}, {-40, -50}), Night, 55);
    engine::Image& coin = Decoration(pill.transform(), "Coin", Place::At({0, 0.5f}, {80, 80}, {15, 0}), palette::Gold, 40);
    ui::CreateLabel(coin.transform(), "Mark", Place::Fill(), "$", 52, {0.6f, 0.42f, 0.05f, 1});
    screen.currencyLabel = &ui::CreateLabel(pill.transform(), menu_names::CoinsLabel,
                                            Place::At({0, 0.5f}, {200, 90}, {110, 0}), "0", 58, Color::White(), true,
                                            engine::TextAlignment::MiddleLeft);
}

// Adds the stage name and a row with one dot per stage. Without stages the loop doesn't run and
// the dot list stays empty.
void BuildStageHeader(engine::Transform& parent, MainMenuUIManager& screen, int stageCount)
{
    screen.stageLabel = &ui::CreateLabel(parent, menu_names::StageName, Place::At({0.5f, 1}, {900, 80}, {0, -330}), "", 62);
    engine::GameObject& row = ui::CreateRect(parent, menu_names::StageDots, Place::At({0.5f, 1}, {600, 40}, {0, -415}));
    auto& dots = row.AddComponent<StageDotsUI>();
    for (int i = 0; i < stageCount; ++i) {
        // Centres the row whatever the count: four stages give x = -96, -32, 32 and 96. Nine dots
        // take 8 * 64 + 36 = 548 of the row's 600 units; a tenth would need 612 and stick out.
        const float x = (static_cast<float>(i) - static_cast<float>(stageCount - 1) * 0.5f) * 64;
        engine::Image& image = Decoration(row.transform(), "Dot" + std::to_string(i + 1), Place::Centre({36, 36}, {x, 0}),
                                          Color::White(), 18);
        // The component sits on the dot's own image object and is appended in stage order, so
        // index i stands for stage i.
        auto& dot = image.gameObject().AddComponent<StageDotUI>();
        dot.dotImage = &image;
        dots.dots.emplace_back(&dot);
    }
    screen.stageDots = &dots;
}

// Creates the scrolling area but no rows: the screen is handed the row template, the row measures
// and the content rect to fill.
void BuildLevelList(engine::Transform& parent, MainMenuUIManager& screen)
{
    // A plain panel rather than a Decoration, because it has to take the drags that begin between
    // the rows.
    engine::Image& list = ui::CreatePanel(parent, menu_names::LevelList, Inset(70, 70, 500, 430), {1, 1, 1, 0.08f}, 48);
    auto& scroll = list.gameObject().AddComponent<engine::ScrollRect>();
    engine::GameObject& content = ui::CreateRect(list.transform(), "LevelContent", Place::At({0.5f, 0}, {0, 0}));
    auto& contentRect = *content.GetComponent<engine::RectTransform>();
    // Stretches the content across the list along its bottom edge. With these anchors the width of
    // -60 means 60 less than the list, 30 on each side, and the height starts at zero.
    contentRect.anchorMin = {0, 0};
    contentRect.anchorMax = {1, 0};
    contentRect.sizeDelta = {-60, 0};
    // The list learns its scroll direction from the content's position: a hair below zero says
    // that higher levels come into view as the content moves down.
    contentRect.anchoredPosition = {0, -0.01f};
    scroll.content = &contentRect;

    screen.levelScroller = &scroll;
    screen.levelContent = &contentRect;
    // Finds the builder registered under the same key; the height and spacing below have to
    // describe that template.
    screen.levelItemPrefab = engine::TemplateLibrary::Find(LevelRowTemplate);
    screen.levelItemHeight = RowHeight;
    screen.levelItemSpacing = RowSpacing;
}

// Places the menu's buttons and stores each in the screen. The lower ones end at 170 and PLAY
// fills 190 to 380, which stays 50 below the list's bottom inset of 430.
void BuildMenuButtons(engine::Transform& parent, MainMenuUIManager& screen)
{
    ui::ButtonStyle play;
    play.face = palette::Orange;
    play.fontSize = 96;
    play.cornerRadius = 95;
    screen.playButton = &ui::CreateButton(parent, menu_names::PlayButton, Place::At({0.5f, 0}, {620, 190}, {0, 190}),
                                          "PLAY", play);
    ui::ButtonStyle side;
    side.face = palette::Blue;
    side.fontSize = 52;
    side.cornerRadius = 50;
    // Covers x from -420 to -20 and the settings button 20 to 420, a centred pair with a gap of
    // 40. Only the face colour of the shared style changes between them.
    screen.openSquadButton = &ui::CreateButton(parent, menu_names::SquadButton, Place::At({0.5f, 0}, {400, 120}, {-220, 50}),
                                               "SQUAD", side);
    side.face = palette::Muted;
    screen.openSettingsButton = &ui::CreateButton(parent, menu_names::SettingsButton,
                                                  Place::At({0.5f, 0}, {400, 120}, {220, 50}), "SETTINGS", side);
    ui::ButtonStyle quit;
    quit.face = Night;
    quit.fontSize = 44;
    quit.cornerRadius = 50;
    screen.quitButton = &ui::CreateButton(parent, menu_names::QuitButton, Place::At({0, 1}, {200, 100}, {40, -55}), "QUIT",
                                          quit);
}

// ---- the squad panel ----

engine::RectTransform& BuildSection(engine::Transform& column, const char* title, const char* containerName)
{
    // Builds a heading and an empty container under it and returns the container, which later
    // receives the cards.
    engine::Text& header = ui::CreateLabel(column, std::string(containerName) + "Title", Place::At({0.5f, 1}, {900, 70}),
                                           title, 44, palette::Muted, true, engine::TextAlignment::LowerLeft);
    // The column controls its children's heights, so the heading states its 70 units for the
    // layout to use.
    header.gameObject().AddComponent<engine::LayoutElement>().preferredHeight = 70;
    engine::GameObject& container = ui::CreateRect(column, containerName, Place::At({0.5f, 1}, {900, 0}));
    auto& group = container.AddComponent<engine::VerticalLayoutGroup>();
    group.spacing = 14;
    // Cards keep the height from their template instead of being resized. Three of them take 3 *
    // 170 + 2 * 14 = 538 units.
    group.controlChildHeight = false;
    return *container.GetComponent<engine::RectTransform>();
}

// Builds the panel on a dimmed full-screen backdrop that also carries its controller, and returns
// that controller for the screen to keep.
PlayerSelectionUIManager& BuildSquadPanel(engine::Transform& canvas, MainMenuUIManager& screen)
{
    engine::Image& backdrop = ui::CreatePanel(canvas, menu_names::SquadPanel, Place::Fill(), palette::Dim);
    // The top inset of 150 leaves room for the ribbon, which rises 70 above the sheet.
    engine::Image& sheet = ui::CreatePanel(backdrop.transform(), "Sheet", Inset(30, 30, 150, 60), {0.93f, 0.94f, 0.97f, 1}, 56);
    engine::Transform& s = sheet.transform();
    engine::Image& ribbon = Decoration(s, "Ribbon", Place::At({0.5f, 1}, {760, 150}, {0, 70}), palette::Blue, 40);
    ui::CreateLabel(ribbon.transform(), "Title", Place::Fill(), "YOUR SQUAD", 76);
    // The limit of 3 is fixed text here and isn't read from a setting, so a change of squad size
    // has to be repeated in this caption.
    ui::CreateLabel(s, "Hint", Place::At({0.5f, 1}, {900, 60}, {0, -105}), "Pick up to 3 fighters", 44, palette::Muted);

    // Stops 250 units above the sheet's bottom, where the DONE button fills 60 to 210.
    engine::GameObject& column = ui::CreateRect(s, "Sections", Inset(45, 45, 160, 250));
    auto& layout = column.AddComponent<engine::VerticalLayoutGroup>();
    layout.spacing = 10;
    layout.controlChildHeight = true;
    auto& panel = backdrop.gameObject().AddComponent<PlayerSelectionUIManager>();
    // The layout stacks sections in the order they are created: chosen, available, locked.
    panel.squadContainer = &BuildSection(column.transform(), "IN YOUR SQUAD", "SquadCards");
    panel.unlockedContainer = &BuildSection(column.transform(), "READY TO JOIN", "UnlockedCards");
    panel.lockedContainer = &BuildSection(column.transform(), "LOCKED", "LockedCards");
    panel.cardPrefab = engine::TemplateLibrary::Find(SquadCardTemplate);

    ui::ButtonStyle done;
    done.face = palette::Green;
    // Stored in the screen and not in the panel's controller, next to the button that opens the
    // panel.
    screen.closeSquadButton = &ui::CreateButton(s, menu_names::CloseSquadButton,
                                                Place::At({0.5f, 0}, {560, 150}, {0, 60}), "DONE", done);
    return panel;
}

} // namespace

// Hands over the builder functions under their keys. No row or card is laid out by this code
// itself; that is left to the builders.
void RegisterMainMenuTemplates()
{
    engine::TemplateLibrary::Register(LevelRowTemplate, &BuildLevelRow, "LevelRow");
    engine::TemplateLibrary::Register(SquadCardTemplate, &BuildSquadCard, "SquadCard");
}

void BuildMainMenuScene(engine::World& world, ContentDatabase& content)
{
    BuildPersistentManagers(world, content);
    // The menu is all canvas; its camera only clears the frame to the backdrop's colour.
    world.CreateObject("Main Camera", nullptr,
                       [](engine::GameObject& o) { o.AddComponent<engine::CameraComponent>().clearColor = Backdrop; });
    // Has its own canvas with a higher sorting order, so it covers the menu although it is created
    // first.
    LoadingController& loading = BuildLoadingScreen(world, LoadingSeconds);

    MainMenuUIManager* screen = nullptr;
    ui::CreateCanvasRoot(world, "MainMenuScreens", 0, [&](engine::GameObject& root) {
        engine::Transform& canvas = root.transform();
        // The first child of the canvas, so everything created after it is drawn on top.
        Decoration(canvas, "Backdrop", Place::Fill(), Backdrop, 0);
        // Only the lower 480 of its 900 units are on screen, and at 1400 wide it runs past both
        // sides of the canvas. What remains visible is a band of lighter blue behind the title.
        Decoration(canvas, menu_names::Header, Place::At({0.5f, 1}, {1400, 900}, {0, 420}), {0.3f, 0.45f, 0.8f, 0.35f}, 450);

        // The local variable ui doesn't get in the way of ui::CreateRect below, since a name in
        // front of :: is never looked up as a variable.
        auto& ui = root.AddComponent<MainMenuUIManager>();
        engine::GameObject& main = ui::CreateRect(canvas, menu_names::MainPanel, Place::Fill());
        engine::Transform& m = main.transform();
        ui::CreateLabel(m, "Title", Place::At({0.5f, 1}, {1000, 160}, {0, -170}), "SQUAD LANES", 124, palette::Gold);
        BuildCoins(m, ui);
        BuildStageHeader(m, ui, content.Stages().Count());
        BuildLevelList(m, ui);
        BuildMenuButtons(m, ui);
        ui.mainPanel = &main;
        // Created after the main panel, and the settings panel after that, so either one covers
        // the main panel when open.
        ui.squadPanel = &BuildSquadPanel(canvas, ui);
        ui.settingsPanel = &BuildSettingsPanel(canvas);
        ui.loadingController = &loading;
        screen = &ui;
    });

    world.CreateObject("MainMenu", nullptr, [&](engine::GameObject& o) {
        auto& menu = o.AddComponent<MainMenuManager>();
        // Set by the callback above, so this object has to be created after the canvas.
        menu.uiManager = screen;
        for (int i = 0; i < content.Stages().Count(); ++i) menu.stageConfigs.push_back(content.Stages().At(i));
        // The test data component is left out altogether unless developer aids are enabled.
        if (DeveloperAidsEnabled()) o.AddComponent<MainMenuTestData>();
    });
}

} // namespace game
