// The main window: creation, the status line and title rules, full screen
// with its mode choice, the display following the main map, and the main
// window's own messages.
#include <algorithm>

#include "graphics/colour_tables.h"
#include "graphics/display.h"
#include "graphics/maps.h"
#include "graphics/redraw.h"
#include "graphics/window_images.h"
#include "platform/replay/run_tap.h"
#include "values/number_convert.h"

namespace kesto::gfx {

namespace {

// Ties the state in gDisplay to the attached platform window, which is sized by the main map.
// Creation reads the screen metrics, makes the window and sets its palette, images and place;
// showing it is left to other code. Title and status setters only record text and raise a flag,
// and the apply functions later carry the result to the window. Full screen saves the window's
// state on entry, switches to a listed mode and restores from the saved state on the way out.
// Changes of map size pass through mainMapChanged, which picks a new mode or a new rectangle.
constexpr int32_t kLeastModeSide = 128, kLargestModeSide = 8192;

platform::Point centreOf(const platform::Rect& r) { return {r.left + r.width() / 2, r.top + r.height() / 2}; }

void readScreenMetrics() {
    platform::MainWindow* w = attachedWindow();
    const platform::Rect work = w->workArea();
    gDisplay.screen = w->screenSize();
    gDisplay.workArea = {work.width(), work.height()};
}

// The 224 colours of the logical palette and 32 black.
void choosePalette() {
    platform::PaletteEntry entries[256] = {};
    const LogicalPalette& logical = gColourTables.logicalPalette;
    for (int i = 0; i < kColoursInUse; ++i)
        entries[i] = {logical.entries[size_t(i)].red, logical.entries[size_t(i)].green, logical.entries[size_t(i)].blue};
    platform::runTap().palette(entries);
    attachedWindow()->setPalette(entries);
}

// Only a shown window in its normal state takes the new rectangle: one that
// is still hidden (before the first redraw, or in console mode) keeps its
// size, and the zoom fits the new map into it when it is shown.
void placeAroundNormalCentre() {
    // The centre is refreshed even when the window is not moved, so gDisplay.windowCentre follows
    // the normal rectangle in that case too.
    platform::MainWindow* w = attachedWindow();
    gDisplay.windowCentre = centreOf(w->normalRect());
    if (gDisplay.windowShown && w->state() == platform::WindowState::Normal) w->place(windowRectForDisplay());
}

void enterFullScreen() {
    DisplayState& d = gDisplay;
    platform::MainWindow* w = attachedWindow();
    // The list is asked for once and kept until leaveFullScreen clears the flag, so a later entry
    // sees the modes offered then.
    if (!d.modesListed) {
        d.modes = filterDisplayModes(w->displayModes());
        d.modesListed = true;
    }
    if (d.modes.empty()) return;  // no driver
    // Must come before the status bar is hidden and the zoom recomputed, since rectAfterFullScreen
    // needs the values from before the switch.
    d.beforeFullScreen = {w->normalRect(), w->statusVisible(), d.savedZoom, d.width, d.height};
    w->showCursor(false);
    d.windowShown = true;
    d.statusChanged = true;
    d.wasMaximized = w->state() == platform::WindowState::Maximized;
    // Set before the mode switch is tried: if that fails, setFullScreen(false) returns early
    // unless this flag is already on, and nothing would be undone.
    d.fullScreen = true;
    w->setStatusVisible(false);
    recomputeZoom();
    const platform::DisplayMode mode = chooseDisplayMode(d.modes, d.width, d.height);
    if (!w->enterFullScreen(mode)) {
        setFullScreen(false);
        // Matches the hide at the start of this function; leaveFullScreen has its own hide and
        // show pair.
        w->showCursor(true);
        return;
    }
    // The zoom was first computed against the old screen size, so it is computed again once the
    // mode's size is in force.
    d.screen = d.workArea = {mode.width, mode.height};
    recomputeZoom();
    w->showCursor(true);
}

// The rectangle the window had, while the display has not changed size: a
// rectangle recomputed from the zoom would move the window by half the
// status bar (hidden until the next redraw shows it again below) each time.
platform::Rect rectAfterFullScreen() {
    DisplayState& d = gDisplay;
    const DisplayState::BeforeFullScreen& b = d.beforeFullScreen;
    // The saved rectangle fits only the size it was saved for; if the map was resized in full
    // screen, or no rectangle was saved, a new one is computed.
    if (b.width != d.width || b.height != d.height || b.rect.width() <= 0) return windowRectForDisplay();
    d.savedZoom = b.savedZoom;
    platform::Rect r = b.rect;
    // With a saved bottom of 600 and a bar 20 high, the window is placed with bottom 580, leaving
    // room for the bar to return below.
    if (b.statusShown && !attachedWindow()->statusVisible()) r.bottom -= attachedWindow()->statusBarHeight();
    return r;
}

void leaveFullScreen() {
    DisplayState& d = gDisplay;
    platform::MainWindow* w = attachedWindow();
    w->showCursor(false);
    w->leaveFullScreen();
    d.modesListed = false;
    // Read only after the window has left full screen, because until then gDisplay.screen and
    // workArea hold the mode's size.
    readScreenMetrics();
    d.fullScreen = false;
    w->setTopmost(false);
    w->place(rectAfterFullScreen());
    w->show(false);
    if (d.wasMaximized) w->setState(platform::WindowState::Maximized, false);
    recomputeZoom();
    d.statusChanged = true;
    w->showCursor(true);
}

// A changed main-map size in full screen: the mode that fits it now.
void switchModeForNewSize() {
    DisplayState& d = gDisplay;
    platform::MainWindow* w = attachedWindow();
    const platform::DisplayMode mode = chooseDisplayMode(d.modes, d.width, d.height);
    // An empty list yields a default mode, but the test short-circuits, so that mode is not passed
    // to the window. A refused switch ends full screen. The zoom is left to mainMapChanged, which
    // recomputes it afterwards.
    if (d.modes.empty() || !w->enterFullScreen(mode)) {
        leaveFullScreen();
        return;
    }
    d.screen = d.workArea = {mode.width, mode.height};
}

void closeRequested() {
    MainWindowEntry& e = gDisplay.entry;
    // While closing is not allowed the request is only remembered in the entry; otherwise a quit
    // event is posted if a queue is attached.
    if (!e.canClose) {
        e.closeRequested = true;
        return;
    }
    if (platform::EventQueue* q = attachedEvents()) q->postQuit();
}

}  // namespace

bool createMainWindow(const values::Text& title) {
    platform::MainWindow* w = attachedWindow();
    if (!w) return false;
    DisplayState& d = gDisplay;
    readScreenMetrics();
    const platform::Rect work = w->workArea();
    d.windowCentre = centreOf(work);
    // The client area is the zoomed display rounded up, capped by the screen: 640 at zoom 1.5 asks
    // for 960, but gets 800 on a screen 800 wide.
    const platform::Size client{std::min(values::ceilToInt(d.width * d.savedZoom), d.screen.width),
                                std::min(values::ceilToInt(d.height * d.savedZoom), d.screen.height)};
    if (!w->create(client, title.chars(), title.length())) return false;
    choosePalette();
    loadWindowImages(*w);  // after the palette: the icon is shown through it
    w->place(windowRectForDisplay());
    // Recorded as already shown, so applying the same title later makes no window call.
    d.shownTitle = title;
    d.titleText = title;
    d.entry = MainWindowEntry{};
    updateClientSize();
    return true;
}

void destroyMainWindow() {
    if (platform::MainWindow* w = attachedWindow()) w->destroy();
    gDisplay.windowShown = false;
}

void mainMapChanged() {
    Map& main = values::mapStore[0];
    main.makePrivate();
    DisplayState& d = gDisplay;
    // Updates the display size first, since both the mode choice and the new rectangle are worked
    // out from it.
    const bool resized = setDisplayCells(main.width(), main.height());
    if (resized && attachedWindow()) {
        if (d.fullScreen) switchModeForNewSize();
        else placeAroundNormalCentre();
    }
    // The whole display is redrawn even when the size is unchanged, because the map's content may
    // differ.
    d.dirty = {0, d.width, 0, d.height};
    markAllCellsDirty();
    recomputeZoom();
}

// "Ready\rmore" gives "Ready"; a leading carriage return gives an empty text, which for the status
// line hides the bar.
values::Text cutAtCarriageReturn(const values::Text& text) {
    const int32_t cr = text.findChar('\r');
    return cr < 0 ? text : text.leftPart(cr);
}

// Several calls before applyStatusChange cost one window update, with the last text winning.
void setStatusText(const values::Text& text) {
    gDisplay.statusText = text;
    gDisplay.statusChanged = true;
}

void setWindowTitle(const values::Text& text) {
    gDisplay.titleText = text;
    gDisplay.titleChanged = true;
}

void applyTitleChange() {
    DisplayState& d = gDisplay;
    d.titleChanged = false;
    const values::Text title = cutAtCarriageReturn(d.titleText);
    // The cut text is compared, so a change after the carriage return alone does not reach the
    // window.
    if (title.equals(d.shownTitle)) return;
    d.shownTitle = title;
    if (platform::MainWindow* w = attachedWindow()) w->setTitle(title.chars(), title.length());
}

void applyStatusChange() {
    DisplayState& d = gDisplay;
    d.statusChanged = false;
    platform::MainWindow* w = attachedWindow();
    if (!w) return;
    const values::Text status = cutAtCarriageReturn(d.statusText);
    const bool show = !status.isEmpty() && !d.fullScreen;
    // Hiding comes before the text change and showing after it, so the bar does not appear with
    // the old text. In full screen the text is still passed on while the bar stays hidden.
    if (!show) w->setStatusVisible(false);
    if (!status.equals(d.shownStatus)) {
        d.shownStatus = status;
        w->setStatusText(status.chars(), status.length());
    }
    if (show) w->setStatusVisible(true);
}

std::vector<platform::DisplayMode> filterDisplayModes(const std::vector<platform::DisplayMode>& offered) {
    std::vector<platform::DisplayMode> kept;
    auto inRange = [](int32_t side) { return side >= kLeastModeSide && side <= kLargestModeSide; };
    for (const platform::DisplayMode& m : offered) {
        // The cap counts modes in the order offered, before sorting, so modes that come after it
        // is reached are dropped whatever their size.
        if (int32_t(kept.size()) == kMaxDisplayModes) break;
        // Only 8-bit modes fit the palette indices used for drawing; both side limits are
        // inclusive, so 128 and 8192 pass.
        if (m.bitsPerPixel != 8 || !inRange(m.width) || !inRange(m.height)) continue;
        if (std::find(kept.begin(), kept.end(), m) == kept.end()) kept.push_back(m);
    }
    // chooseDisplayMode relies on this order to find the narrowest fitting mode first.
    std::sort(kept.begin(), kept.end(), [](const platform::DisplayMode& a, const platform::DisplayMode& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return kept;
}

platform::DisplayMode chooseDisplayMode(const std::vector<platform::DisplayMode>& modes, int32_t width,
                                        int32_t height) {
    if (modes.empty()) return {};
    // Among 640x480, 800x600 and 1024x768, a 700x500 display gets 800x600; a 2000x1000 display
    // fits none and gets the last, 1024x768.
    for (const platform::DisplayMode& m : modes)
        if (m.width >= width && m.height >= height) return m;
    return modes.back();
}

// Leaving is not held back by dialog mode or the hook, which matters because enterFullScreen also
// uses this call to undo a failed switch. A missing hook does not block entry.
void setFullScreen(bool on) {
    if (on == gDisplay.fullScreen || !attachedWindow()) return;
    if (!on) return leaveFullScreen();
    if (dialogModeOn()) return;
    if (displayHooks.mainWindowCurrent && !displayHooks.mainWindowCurrent()) return;
    enterFullScreen();
}

bool handleMainWindowEvent(const platform::Event& e) {
    using K = platform::EventKind;
    switch (e.kind) {
        case K::Move: updateClientSize(); return true;
        case K::Size: recomputeZoom(); return true;
        case K::Paint: paint(); return true;
        case K::Close: closeRequested(); return true;
        case K::FocusGained:
            if (displayHooks.focusGained) displayHooks.focusGained();
            return true;
        case K::Activate: return true;
        case K::DisplayChanged:
            // In full screen the metrics hold the chosen mode's size and must not be overwritten
            // here.
            if (!gDisplay.fullScreen && attachedWindow()) readScreenMetrics();
            return true;
        default: return false;
    }
}

}  // namespace kesto::gfx
