/*
 * Turns the list of ads to show into flat drawing data and press targets for one canvas size.
 * LayOutAdScreen derives a scale from the canvas width and hands each item to the function for its
 * kind, which draws through a PanelBuilder and then records its panel. Shapes and panels are
 * appended, so later items are drawn on top, while each panel's buttons are put in front of the
 * earlier ones. HitTest and Find rely on that opposite order: the first match they meet is the
 * topmost.
 */
#include "sdk/ads/AdScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace sdk::ads {
namespace {

// The canvas counts as this many dp wide whatever its size, so a 1080 unit canvas gives 3 units
// per dp and a 720 unit one gives 2.
constexpr float PhoneWidthDp = 360;

// The look of the network's test ads: light cards with an amber "Test Ad" badge on a dim page.
const engine::Color Page{0.10f, 0.12f, 0.18f, 1.0f};
// Partly transparent, unlike Page, so what lies under the consent form still shows through.
const engine::Color Dim{0.0f, 0.0f, 0.0f, 0.62f};
const engine::Color Card{0.97f, 0.97f, 0.95f, 1.0f};
const engine::Color Frame{0.55f, 0.58f, 0.62f, 1.0f};
const engine::Color Ink{0.12f, 0.13f, 0.16f, 1.0f};
const engine::Color SoftInk{0.36f, 0.38f, 0.43f, 1.0f};
const engine::Color Badge{0.98f, 0.76f, 0.18f, 1.0f};
const engine::Color Action{0.16f, 0.45f, 0.90f, 1.0f};
const engine::Color Quiet{0.84f, 0.86f, 0.89f, 1.0f};
const engine::Color CloseFill{0.0f, 0.0f, 0.0f, 0.55f};
const engine::Color Paper{1.0f, 1.0f, 1.0f, 1.0f};
const engine::Color Earned{0.20f, 0.70f, 0.35f, 1.0f};

// Builds one panel's shapes and buttons in units of the phone's density-independent pixels.
class PanelBuilder {
public:
    PanelBuilder(AdScreen& screen, float dp, std::uint64_t target) : _screen(screen), _dp(dp), _target(target) {}

    float Dp(float v) const { return v * _dp; }

    // Rects come in canvas units already scaled by the caller, while the radius, like the font
    // size in Text, comes in dp and is scaled here. Passing a scaled radius would apply the scale
    // twice.
    void Box(AdRect r, engine::Color color, float radiusDp = 0)
    {
        AdShape shape;
        shape.rect = r;
        shape.color = color;
        shape.cornerRadius = Dp(radiusDp);
        _screen.shapes.push_back(std::move(shape));
    }
    void Text(AdRect r, std::string text, float sizeDp, engine::Color color, bool bold = false,
              AdTextAlign align = AdTextAlign::Center)
    {
        AdShape shape;
        shape.rect = r;
        shape.color = color;
        shape.text = std::move(text);
        shape.fontSize = Dp(sizeDp);
        shape.bold = bold;
        shape.align = align;
        _screen.shapes.push_back(std::move(shape));
    }
    // The amber label every test ad carries, with its top-left corner at `x`, `y`.
    void TestAdBadge(float x, float y, float scale = 1)
    {
        const AdRect r{x, y, Dp(62 * scale), Dp(22 * scale)};
        Box(r, Badge, 4 * scale);
        Text(r, "Test Ad", 13 * scale, Ink, true);
    }
    void Button(AdButtonAction action, AdRect r, std::string label, engine::Color fill, engine::Color ink,
                float sizeDp = 16)
    {
        // Half the shorter side gives fully rounded ends. Box scales its radius by dp, so the
        // division takes that out first: at dp 3 a button 120 units high passes 120 / 6 = 20 and
        // gets a corner of 60 units.
        Box(r, fill, std::min(r.height, r.width) / (2 * _dp));
        Text(r, label, sizeDp, ink, true);
        // The label is moved only here, after Text has taken its own copy; the other way round the
        // button would be drawn without its caption.
        _buttons.push_back({action, r, _target, std::move(label)});
    }
    // A round close button with its "X", its top-right corner at `right`, `y`.
    void CloseButton(float right, float y)
    {
        const float size = Dp(40);
        const AdRect r{right - size, y, size, size};
        // A radius of 20 dp is half the 40 dp side, which makes the square a circle. The press
        // target stays the whole square.
        Box(r, CloseFill, 20);
        Text(r, "X", 20, Paper, true);
        _buttons.push_back({AdButtonAction::Close, r, _target, "X"});
    }
    // The panel's own area: a press there clicks the ad.
    void ClickArea(AdRect r) { _clickArea = r; }

    // Buttons of a later panel lie above this one's: they go first, and the click area last.
    void Finish()
    {
        // The click area covers the whole panel, so it has to come after the panel's real buttons;
        // placed before them it would win each hit test and the close button could not be reached.
        if (_clickArea) _buttons.push_back({AdButtonAction::Click, *_clickArea, _target, "ad"});
        // The buttons reach the screen only here, as one block at the front. A panel that skips
        // Finish would be drawn but have no buttons.
        _screen.buttons.insert(_screen.buttons.begin(), _buttons.begin(), _buttons.end());
    }

private:
    AdScreen& _screen;
    const float _dp;
    const std::uint64_t _target;
    std::vector<AdButton> _buttons;
    std::optional<AdRect> _clickArea;
};

// Gives the rect of a `w` x `h` box at one of the named positions in an area that starts at 0, 0.
// A caller that wants a margin passes a smaller area and shifts the result.
AdRect Place(AdPosition position, float w, float h, float width, float height)
{
    const float left = 0, centre = (width - w) / 2, right = width - w;
    const float top = 0, middle = (height - h) / 2, bottom = height - h;
    switch (position) {
    case AdPosition::Top: return {centre, top, w, h};
    case AdPosition::Bottom: return {centre, bottom, w, h};
    case AdPosition::TopLeft: return {left, top, w, h};
    case AdPosition::TopRight: return {right, top, w, h};
    case AdPosition::BottomLeft: return {left, bottom, w, h};
    case AdPosition::BottomRight: return {right, bottom, w, h};
    case AdPosition::Center: return {centre, middle, w, h};
    }
    // Reached only by a value outside the enum, which is treated as Bottom.
    return {centre, bottom, w, h};
}

void Banner(AdScreen& screen, const AdScreenItem& item, float dp, float width, float height)
{
    // A fixed width is cut to the canvas, and the height is kept at 1 dp or more. A 320x50 banner
    // at the bottom of a 1080x1920 canvas becomes 960 x 150 units at x 60, y 1770.
    const float w = item.widthDp == AdSize::FullWidth ? width : std::min(width, item.widthDp * dp);
    const float h = std::max(1, item.heightDp) * dp;
    const AdRect r = Place(item.position, w, h, width, height);
    PanelBuilder b(screen, dp, item.target);
    b.Box(r, Frame);
    // The card is inset by 1 dp on each side over the frame box, and what remains visible of that
    // box is the border.
    const AdRect inner{r.x + b.Dp(1), r.y + b.Dp(1), r.width - b.Dp(2), r.height - b.Dp(2)};
    b.Box(inner, Card);
    b.TestAdBadge(inner.x + b.Dp(8), inner.y + (inner.height - b.Dp(22)) / 2);
    char size[48];
    std::snprintf(size, sizeof size, "%dx%d test banner", item.widthDp == AdSize::FullWidth ? 360 : item.widthDp,
                  item.heightDp);
    // 78 dp is the badge's 8 dp inset, its 62 dp width and a gap of 8 dp. Changing the badge size
    // means changing this too.
    const float textX = inner.x + b.Dp(78);
    b.Text({textX, inner.y, inner.Right() - textX - b.Dp(8), inner.height * 0.55f}, size, 15, Ink, true,
           AdTextAlign::Left);
    b.Text({textX, inner.y + inner.height * 0.5f, inner.Right() - textX - b.Dp(8), inner.height * 0.42f},
           item.adUnitId, 11, SoftInk, false, AdTextAlign::Left);
    b.ClickArea(r);
    b.Finish();
    screen.panels.push_back({AdPanelKind::Banner, r, item.adUnitId});
}

void NativeOverlay(AdScreen& screen, const AdScreenItem& item, float dp, float width, float height)
{
    const float margin = 12 * dp;
    const float w = std::min(width - 2 * margin, 336 * dp), h = 184 * dp;
    // The panel is placed in an area one margin smaller on each side and then moved by that
    // margin, so each position keeps 12 dp from the edges. On 1080x1920 the margin is 36, and a
    // bottom panel 552 high starts at 1296 + 36 = 1332 and ends at 1884.
    AdRect r = Place(item.position, w, h, width - 2 * margin, height - 2 * margin);
    r.x += margin;
    r.y += margin;
    PanelBuilder b(screen, dp, item.target);
    // The border is a box 1 dp larger on each side, drawn before the card, with its radius 1 dp
    // larger too so that the corners run parallel.
    b.Box({r.x - b.Dp(1), r.y - b.Dp(1), r.width + b.Dp(2), r.height + b.Dp(2)}, Frame, 13);
    b.Box(r, Card, 12);
    b.TestAdBadge(r.x + b.Dp(12), r.y + b.Dp(12));
    const AdRect icon{r.x + b.Dp(12), r.y + b.Dp(44), b.Dp(56), b.Dp(56)};
    b.Box(icon, Action, 10);
    b.Text(icon, "AD", 20, Paper, true);
    const float textX = icon.Right() + b.Dp(12);
    const float textW = r.Right() - textX - b.Dp(12);
    b.Text({textX, r.y + b.Dp(42), textW, b.Dp(28)}, "Test native ad", 18, Ink, true, AdTextAlign::Left);
    b.Text({textX, r.y + b.Dp(70), textW, b.Dp(36)}, "Drawn from the medium template over the game.", 13, SoftInk,
           false, AdTextAlign::Left);
    b.Text({r.x + b.Dp(12), r.Bottom() - b.Dp(50), r.width * 0.5f, b.Dp(36)}, item.adUnitId, 11, SoftInk, false,
           AdTextAlign::Left);
    // This button and the click area below share the same action and target, so pressing either
    // has the same effect.
    b.Button(AdButtonAction::Click, {r.Right() - b.Dp(124), r.Bottom() - b.Dp(52), b.Dp(112), b.Dp(40)}, "Install",
             Action, Paper);
    b.ClickArea(r);
    b.Finish();
    screen.panels.push_back({AdPanelKind::NativeOverlay, r, item.adUnitId});
}

// Lays out the three kinds of ad that cover the canvas. They share the page, badge, close button
// and card, and differ in the title and in what stands below the card.
void FullScreen(AdScreen& screen, const AdScreenItem& item, float dp, float width, float height)
{
    const AdRect page{0, 0, width, height};
    PanelBuilder b(screen, dp, item.target);
    b.Box(page, Page);
    const float top = b.Dp(20);
    b.TestAdBadge(b.Dp(16), top + b.Dp(4), 1.4f);
    b.CloseButton(width - b.Dp(16), top);

    const float cardW = std::min(width - b.Dp(48), b.Dp(312));
    // The card starts 170 dp above the middle and is 300 dp high, so it ends 130 dp below it. On
    // 1080x1920 it runs from 450 to 1350, and the status line starts 28 dp lower, at 1434.
    const AdRect card{(width - cardW) / 2, height * 0.5f - b.Dp(170), cardW, b.Dp(300)};
    b.Box(card, Card, 16);
    const char* title = item.kind == AdPanelKind::Rewarded  ? "Rewarded test ad"
                        : item.kind == AdPanelKind::AppOpen ? "App open test ad"
                                                            : "Interstitial test ad";
    b.Text({card.x, card.y + b.Dp(28), card.width, b.Dp(34)}, title, 24, Ink, true);
    b.Text({card.x + b.Dp(16), card.y + b.Dp(66), card.width - b.Dp(32), b.Dp(24)}, item.adUnitId, 13, SoftInk);
    b.Text({card.x + b.Dp(20), card.y + b.Dp(96), card.width - b.Dp(40), b.Dp(72)},
           "A simulated ad from the local test network. Nothing is bought or tracked.", 14, SoftInk);
    b.Button(AdButtonAction::Click, {card.x + b.Dp(40), card.Bottom() - b.Dp(72), card.width - b.Dp(80), b.Dp(48)},
             "Learn more", Action, Paper, 18);

    const AdRect status{b.Dp(24), card.Bottom() + b.Dp(28), width - b.Dp(48), b.Dp(40)};
    if (item.kind == AdPanelKind::Rewarded) {
        if (item.rewardEarned) {
            b.Text(status, "Reward earned", 24, Earned, true);
            b.Text({status.x, status.Bottom(), status.width, b.Dp(30)}, "Close the ad to collect it", 15, Quiet);
        } else {
            char line[48];
            // Rounding up keeps the countdown from reaching 0 while time is left: 4.2 seconds show
            // as 5 and 0.3 as 1.
            std::snprintf(line, sizeof line, "Reward in %d s", static_cast<int>(std::ceil(item.secondsLeft)));
            b.Text(status, line, 24, Paper, true);
            b.Text({status.x, status.Bottom(), status.width, b.Dp(30)}, "Closing now earns nothing", 15, Quiet);
        }
    } else if (item.kind == AdPanelKind::AppOpen) {
        // A second way to close, with the same action and target as the round button. Find(Close)
        // still returns the round one, as it was added first.
        b.Button(AdButtonAction::Close, {(width - b.Dp(220)) / 2, height - b.Dp(96), b.Dp(220), b.Dp(48)},
                 "Continue to app", Quiet, Ink, 17);
    }
    b.ClickArea(page);
    b.Finish();
    screen.panels.push_back({item.kind, page, item.adUnitId});
    // Set and not cleared by later items, so a banner laid out after this ad leaves the screen
    // taking every press.
    screen.fullScreen = true;
}

void ConsentForm(AdScreen& screen, const AdScreenItem& item, float dp, float width, float height)
{
    const AdRect page{0, 0, width, height};
    // The form belongs to no ad, hence target 0. It sets no click area either: a press beside its
    // two buttons finds no button of the form, yet TakesPress still claims it because fullScreen
    // is set.
    PanelBuilder b(screen, dp, 0);
    b.Box(page, Dim);
    const float cardW = std::min(width - b.Dp(40), b.Dp(320));
    const AdRect card{(width - cardW) / 2, height * 0.5f - b.Dp(190), cardW, b.Dp(360)};
    b.Box(card, Card, 14);
    b.Text({card.x, card.y + b.Dp(20), card.width, b.Dp(20)}, "Test consent form", 12, SoftInk, true);
    b.Text({card.x, card.y + b.Dp(44), card.width, b.Dp(34)}, item.privacyOptions ? "Privacy options" : "Your privacy",
           24, Ink, true);
    b.Text({card.x + b.Dp(22), card.y + b.Dp(86), card.width - b.Dp(44), b.Dp(120)},
           "This game shows ads. With your consent they can be personalised to you; without it you see ads that are "
           "not personalised. You can change this later.",
           14, SoftInk);
    const float buttonW = card.width - b.Dp(48);
    // Both buttons are measured from the card's bottom edge. This one spans 128 to 82 dp above it
    // and the next 70 to 24 dp, which leaves 12 dp between them.
    b.Button(AdButtonAction::ConsentAccept, {card.x + b.Dp(24), card.Bottom() - b.Dp(128), buttonW, b.Dp(46)},
             "Consent", Action, Paper, 17);
    b.Button(AdButtonAction::ConsentDecline, {card.x + b.Dp(24), card.Bottom() - b.Dp(70), buttonW, b.Dp(46)},
             "Do not consent", Quiet, Ink, 17);
    b.Finish();
    screen.panels.push_back({AdPanelKind::ConsentForm, page, {}});
    screen.fullScreen = true;
}

} // namespace

const char* AdPanelKindName(AdPanelKind kind)
{
    switch (kind) {
    case AdPanelKind::Banner: return "banner";
    case AdPanelKind::NativeOverlay: return "native overlay";
    case AdPanelKind::Interstitial: return "interstitial";
    case AdPanelKind::Rewarded: return "rewarded";
    case AdPanelKind::AppOpen: return "app open";
    case AdPanelKind::ConsentForm: return "consent form";
    }
    return "?";
}

bool AdScreen::Shows(AdPanelKind kind) const
{
    return std::any_of(panels.begin(), panels.end(), [kind](const AdPanel& p) { return p.kind == kind; });
}

const AdButton* AdScreen::HitTest(float x, float y) const
{
    // The first hit is the topmost one because Finish puts later panels in front. The pointer
    // refers into `buttons`, so changing that vector invalidates it.
    for (const AdButton& button : buttons)
        if (button.rect.Contains(x, y)) return &button;
    return nullptr;
}

const AdButton* AdScreen::Find(AdButtonAction action) const
{
    for (const AdButton& button : buttons)
        if (button.action == action) return &button;
    return nullptr;
}

bool AdScreen::TakesPress(float x, float y) const
{
    if (fullScreen) return true;
    // Panels are tested rather than buttons, so a press on any part of a banner or native overlay
    // is kept from the game.
    return std::any_of(panels.begin(), panels.end(), [x, y](const AdPanel& p) { return p.rect.Contains(x, y); });
}

AdScreen LayOutAdScreen(const std::vector<AdScreenItem>& items, float width, float height)
{
    AdScreen screen;
    // The lower limit of 1 keeps the scale above zero for an empty canvas; Button divides by it.
    const float dp = std::max(width, 1.0f) / PhoneWidthDp;
    for (const AdScreenItem& item : items) {
        switch (item.kind) {
        case AdPanelKind::Banner: Banner(screen, item, dp, width, height); break;
        case AdPanelKind::NativeOverlay: NativeOverlay(screen, item, dp, width, height); break;
        case AdPanelKind::Interstitial:
        case AdPanelKind::Rewarded:
        case AdPanelKind::AppOpen: FullScreen(screen, item, dp, width, height); break;
        case AdPanelKind::ConsentForm: ConsentForm(screen, item, dp, width, height); break;
        }
    }
    return screen;
}

} // namespace sdk::ads
