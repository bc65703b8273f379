// The display of the main window: the size that follows the main map, the
// drawing area, frame and scratch buffers, the zoom with its lookup tables,
// the transfer of frame rectangles to the window, paint, the status line and
// title, full screen, and the main window's own messages. What is composed
// and when is redraw.h.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/drawing_area.h"
#include "host/memory.h"
#include "platform/events.h"
#include "platform/input.h"
#include "platform/window.h"
#include "values/text.h"

namespace kesto::gfx {

inline constexpr int32_t kCellPixels = 32;
inline constexpr int32_t kMaxDisplayModes = 128;
inline constexpr uint8_t kClearedDrawingAreaIndex = 223;  // black

// Frame pixels counted from the top, right and bottom exclusive. Empty is
// left = width, right = 0, top = height, bottom = 0, so that extending it
// by any square just takes minima and maxima.
struct DirtyRect {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

// The zoom's lookup tables (only meaningful while the zoom is active).
struct ZoomTables {
    std::vector<int32_t, mem::Allocator<int32_t>> forwardX, forwardY;  // source column/row -> zoomed
    std::vector<int32_t, mem::Allocator<int32_t>> inverseX;            // zoomed column -> source column
    std::vector<int32_t, mem::Allocator<int32_t>> inverseY;            // zoomed row (top-down) -> frame row offset
};

// What the main window's entry of the window table holds for the display.
struct MainWindowEntry {
    int32_t x = 0, y = 0, width = 0, height = 0;  // window rectangle on the screen
    int32_t clientWidth = 0, clientHeight = 0;
    bool canClose = true;
    bool closeRequested = false;
    platform::PaletteEntry background{240, 240, 240};  // button face
};

struct DisplayState {
    int32_t cellsAcross = 0, cellsUp = 0;
    int32_t width = 0, height = 0;  // pixels
    ImageBuffer frame;              // the drawing area is gDrawingArea
    ImageBuffer scratch;
    uint8_t* dirtyCells = nullptr;  // cellsAcross x cellsUp, row 0 at the bottom
    int64_t bufferPixels = 0;       // what the buffers were allocated for
    int64_t dirtyCapacity = 0;
    DirtyRect dirty;

    double zoom = 1.0, savedZoom = 1.0;
    int32_t zoomedWidth = 0, zoomedHeight = 0, zoomedPitch = 0;
    int32_t offsetX = 0, offsetY = 0;
    bool zoomActive = false;
    uint8_t* zoomBuffer = nullptr;
    int64_t zoomBufferSize = 0;
    ZoomTables tables;

    bool windowShown = false;
    bool fullScreen = false;
    bool wasMaximized = false;
    // The window as it was before full screen, restored exactly when it is
    // left while the display still has the same size.
    struct BeforeFullScreen {
        platform::Rect rect;
        bool statusShown = false;
        double savedZoom = 1.0;
        int32_t width = 0, height = 0;
    } beforeFullScreen;
    platform::Point windowCentre;
    platform::Size screen;
    platform::Size workArea;

    bool titleChanged = false, statusChanged = false;
    values::Text titleText, statusText;       // as the program set them
    values::Text shownTitle, shownStatus;     // as last given to the window

    std::vector<platform::DisplayMode> modes;  // filtered and sorted; built on demand
    bool modesListed = false;

    MainWindowEntry entry;
};

extern DisplayState gDisplay;

// Modes of the rest of the run-time that the display only reads. Null
// entries stand for "off" until their owners install them.
struct DisplayHooks {
    bool (*dialogMode)() = nullptr;         // dialog mode suppresses composition and transfer
    bool (*mainWindowCurrent)() = nullptr;  // the current window is the main window (null: yes)
    void (*focusGained)() = nullptr;        // clear the key state and re-read the lock keys
    void (*dispatchOther)(const platform::Event& event) = nullptr;  // events of other windows
};
extern DisplayHooks displayHooks;
bool dialogModeOn();

// --- the window the display is shown in ---------------------------------

// Attaches the display to a window and the event queue it posts to (the
// backend's, or a test's). Every operation below that reaches the window
// does nothing while none is attached.
void attachWindow(platform::MainWindow* window, platform::EventQueue* events);
platform::MainWindow* attachedWindow();
platform::EventQueue* attachedEvents();

// Creates the main window hidden for the current display size and title;
// false when the window system refuses (the run then ends with 252).
bool createMainWindow(const values::Text& title);
void destroyMainWindow();
// Start-up: attaches the backend's window and queue, sizes the display for
// the main map and creates the window titled with the program's name.
bool openMainWindow();

// --- size, buffers and zoom ----------------------------------------------

// Sets the display to cellsAcross x cellsUp cells (each at least 1) and
// rebuilds the buffers: grown when the pixel count grows, the drawing area
// cleared to black when the size changes, all cells dirty. True when the
// size changed.
bool setDisplayCells(int32_t cellsAcross, int32_t cellsUp);
// The main map was assigned: follow its size, resize the window or the
// full-screen mode, and recompose everything.
void mainMapChanged();

// The zoom quantised from a client size: window mode in 1/32 steps, full
// screen in 1/4 steps, never below 1/32.
double zoomForClient(platform::Size client, int32_t width, int32_t height, bool fullScreen);
// Recomputes the zoom from the window's client size, the zoomed size, the
// offsets and (when the zoomed size changed) the tables; then paints.
void recomputeZoom();
void rebuildZoomTables();
// Reads the window's rectangle and client size into the entry; in window
// mode the window centre follows the window.
void updateClientSize();
// The window rectangle for the display at the saved zoom around the window
// centre (screen coordinates).
platform::Rect windowRectForDisplay();
// The correction of a rectangle proposed while the user drags `edge`.
void correctSizing(platform::SizingEdge edge, platform::Rect& proposed);

// --- showing the frame ----------------------------------------------------

// Sends a rectangle of the frame to the window, through the zoom tables
// when the zoom is active.
void transferRectangle(const DirtyRect& r);
// Fills the bands around the display, then redraws the whole display.
void paint();
// First redraw: shows the window, computes the zoom.
void firstShow();

// --- status line and title ----------------------------------------------

void setStatusText(const values::Text& text);
void setWindowTitle(const values::Text& text);
// Carries pending title and status changes over to the window (redraw
// steps 4 and 5).
void applyTitleChange();
void applyStatusChange();
// A text up to its first carriage return.
values::Text cutAtCarriageReturn(const values::Text& text);

// --- full screen ---------------------------------------------------------

// Mode list as the display keeps it: 8 bits per pixel, both sides in
// 128..8192, no duplicates, at most 128, sorted by width then height.
std::vector<platform::DisplayMode> filterDisplayModes(const std::vector<platform::DisplayMode>& offered);
// The first mode at least width x height, else the last one; modes sorted.
platform::DisplayMode chooseDisplayMode(const std::vector<platform::DisplayMode>& modes, int32_t width,
                                        int32_t height);
void setFullScreen(bool on);

// --- the main window's messages -----------------------------------------

// Handles an event of the main window (move, size, paint, close, focus,
// activation, display change). False when it is not one of those.
bool handleMainWindowEvent(const platform::Event& event);

// Handlers of the display's commands and functions.
void registerDisplayHandlers();

// Frees the buffers and forgets the window (tests, end of the run).
void resetDisplay();

}  // namespace kesto::gfx
