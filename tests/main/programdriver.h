#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/qwindowdefs.h>

#include "fakeservice.h"
#include "../processtree.h"

#include <functional>
#include <memory>
#include <optional>

// Drives the built program as a person would, on the test X server: a fresh
// profile whose settings point at the fake service on loopback, the program
// started and stopped, its output read, keys and clicks sent through xdotool
// and its window grabbed and compared with committed pictures.
namespace ProgramDriver {

// A private session bus for one profile's program, as a desktop gives each
// login its own: the program's accessibility (what a screen reader reads) is
// reached through it, and nothing of the machine's own session leaks in.
struct SessionBus
{
    QProcess daemon;
    QString address;
    ~SessionBus();
};

struct Profile
{
    // A short name: the sockets of the session and accessibility buses lie
    // below it, and a socket's path may not be longer than 107 bytes.
    QTemporaryDir home{QDir::tempPath() + QStringLiteral("/p-XXXXXX")};
    // Declared after the home folder, so that it ends first: the
    // accessibility bus keeps its socket below it.
    SessionBus bus;
    QString dataHome;
    // The program a session starts on the profile: the built program, or
    // the build of it for the tests that takes layers of the reader's
    // defences out (PAPERLOOM_LAYERS_OUT_APP_PATH).
    QString program = QStringLiteral(PAPERLOOM_APP_PATH);
    // Whether the program's accessibility is on from its start, as for a
    // screen reader: the driver finds fields through it. Off, the program
    // runs as a desktop without one starts it, and is driven by its places
    // (Points), its pictures and its output alone.
    bool accessible = true;
};

QProcessEnvironment environment(const Profile &profile);

// A fresh profile whose settings store names the fake service's addresses,
// as a user's own configuration would, with its private session bus started.
// Fails the running test on error.
void prepare(Profile &profile, const FakeService &fake);

// Starts the program on the profile; fails the running test if it cannot.
void start(QProcess &app, const Profile &profile, const QStringList &arguments = {});
// ...or another build of it: `program`, its path.
void start(QProcess &app, const Profile &profile, const QString &program, const QStringList &arguments);

// Waits until the program's output holds the text, or it ends; the event
// loop runs meanwhile so that the fake service answers. `seen` gathers the
// output.
bool waitForOutput(QProcess &app, QByteArray &seen, const QByteArray &text, int timeoutMs);

void stop(QProcess &app);

// Sends the signal to the program while it runs, else to no one: a process
// that has ended has no id (0), and kill() with 0 signals every process of
// the caller's group, which the test runner shares with every other test.
bool signalProgram(const QProcess &app, int signalNumber);

// One run of the program: its own fake service, a fresh profile pointed at
// it, the program's process and the output seen so far. The program is
// stopped when the session ends. Tests take the parts by name:
//     Session session;
//     session.begin();
//     auto &[fake, profile, app, seen] = session;
struct Session
{
    FakeService fake;
    Profile profile;
    QProcess app;
    QByteArray seen;

    ~Session();
    // Starts the fake service and prepares the profile; fails the running
    // test on error.
    void begin();
    // Starts the program on the profile.
    void start(const QStringList &arguments = {});
    // Stops the program and starts it again on the same profile, as a
    // person does, with the output seen so far forgotten; waits for the
    // main window and its first drawing. Fails the running test if the
    // main window does not come.
    void restart();
    // Stops the program, moves the profile's whole data folder (its
    // database, and the books, covers and pictures it keeps) to another
    // place, as a person who restores their home folder onto another
    // computer or under another name does, and starts the program there;
    // waits as restart does. The old place is gone.
    void restartMoved();
    // Starts the program with a sign-in link for the account, as the
    // desktop hands one over; answers the link's token.
    QString startWithSignInLink(int userId);
};

// What a screen reader reads of one shown item: its accessible name, its
// text (for a field; a password's is never read), whether it is a field
// and whether it has the keyboard.
struct ShownItem
{
    QString name;
    QString text;
    bool field = false;
    bool focused = false;
    // The role as the accessibility bus names it ("dialog", "alert message").
    QString role;
    // The AT-SPI states it reports, a bit each (both words of GetState):
    // ShownItem::checked and the others below name the ones tests ask of.
    quint64 states = 0;
    // A slider's description: its value in words, as this Qt's bridge
    // hands no value text out; a box's: what it asks.
    QString description;
    static constexpr quint64 checked = 1ull << 4;
    static constexpr quint64 expandable = 1ull << 9;
    static constexpr quint64 expanded = 1ull << 10;
    static constexpr quint64 pressed = 1ull << 20;
    bool has(quint64 state) const { return states & state; }
};

// An event a screen reader's listener heard, with what it told of read as
// it came: its interface and member ("Focus:Focus", "Object:StateChanged",
// "Object:PropertyChange", "Window:Activate"), its detail ("expanded",
// "accessible-name") and first value, the object's name and role and, for
// a focus event, the names of the dialog, of the list and of the menu the
// object is in.
struct HeardEvent
{
    QString kind;
    QString detail;
    int value = 0;
    QString name;
    QString role;
    QString dialog;
    QString list;
    QString menu;
};

// A screen reader's listener on the profile's accessibility bus, as every
// screen reader keeps one: registered with the AT-SPI registry for focus,
// state changes, window and announcement events while it lives. The
// program sends such events (from the items it holds, as they change, come
// and go) only while someone is registered for them; a client that only
// reads the tree, as shownItems does, makes it send none.
class ScreenReaderListener
{
public:
    explicit ScreenReaderListener(const Session &session);
    ~ScreenReaderListener();
    ScreenReaderListener(const ScreenReaderListener &) = delete;
    ScreenReaderListener &operator=(const ScreenReaderListener &) = delete;

    // Whether the registry took every registration.
    bool isListening() const;
    // The events heard so far.
    int eventsHeard() const;
    // What each focus event heard so far told of, in order: the item the
    // program said has the keyboard, its name and role read as the event
    // came, as a screen reader reads them to say where the keyboard went.
    QList<ShownItem> focusesHeard() const;
    // From now on keeps what every event a screen reader speaks of told:
    // focus and window events, states changed (an item coming into view,
    // not one going) and names changed. Off by default: reading each
    // object as its event comes slows a journey that draws many.
    void hearEverything();
    QList<HeardEvent> eventsTold() const;

private:
    struct Ears;
    std::unique_ptr<Ears> m_ears;
};

// The events from `from` on, for a failure's message.
QString describeEvents(const QList<HeardEvent> &events, qsizetype from = 0);

// How many alerts came into view, from the `from`th event the listener
// heard on, saying `words` (as their whole text, or among other words with
// `within`): what a screen reader says as it hears them.
qsizetype alertsSaid(const ScreenReaderListener &listener, qsizetype from, const QString &words, bool within = false);

// Every shown item of the program, read as shownTexts reads them.
QList<ShownItem> shownItems(const Session &session);

// The shown item that has the keyboard, with where it is in the program's
// window, as a screen reader finds it to say what the keyboard is on (and a
// magnifier, to follow it); none when nothing shown has the keyboard (it is
// on something hidden, or nowhere).
struct FocusedItem
{
    QString name;
    QRect place;
};
std::optional<FocusedItem> focusedItem(const Session &session);
// What a client reading a field's text interface gets of it: its whole text
// (GetText), the line at its start ("say line" asks GetTextAtOffset with the
// line's boundary), how many characters it says it holds, and its role as
// the accessibility bus names it ("text", "password text").
struct TextReading
{
    QString text;
    QString line;
    int characters = 0;
    QString role;
};
// That reading of the shown field of that accessible name (a password's
// too), the last one in the tree's order; none when no field shown is so
// named.
std::optional<TextReading> shownFieldText(const Session &session, const QString &name);

// The item as a failure's message names it: its name and place.
QString describe(const std::optional<FocusedItem> &item);

// Presses Tab (or `key`, Shift+Tab say) until the item of that name has
// the keyboard (one whose middle lies `within` that stretch of the window,
// when given), at most `presses` times; answers how many it took, or -1.
int tabTo(Session &session, const QString &name, int presses, const QRect &within = {},
          const QString &key = QStringLiteral("Tab"));
// The shown item of that accessible name (the last one in the tree's order)
// with where it is in the program's window, as a person finds a button by
// what it says; none when nothing shown is so named.
std::optional<FocusedItem> shownItemPlace(const Session &session, const QString &name);
// The same, passing over text shown as a label: a card that a person clicks,
// not the title written under it that reads the same.
std::optional<FocusedItem> shownControlPlace(const Session &session, const QString &name);
// The same once it stays put for half a second (the shelf's grid moves down
// as the Continue row above it comes, later on a busy machine), waited for
// up to `timeoutMs`; none when it does not.
std::optional<FocusedItem> restingControlPlace(const Session &session, const QString &name, int timeoutMs = 15000);

// The names and texts of what the program shows, read as a screen reader
// reads them: its accessibility tree (over the profile's session bus, the
// accessibility bus it names and the AT-SPI registry on that) walked
// through what is showing, each item's accessible name and, for fields,
// their text. Empty when the program is not there to ask.
QStringList shownTexts(const Session &session);

// Waits until what the program shows holds every one of `texts` (each the
// whole name or text of an item), reading its output meanwhile. On a
// timeout warns with what was shown instead.
bool showsTexts(Session &session, const QStringList &texts, int timeoutMs = 10000);

// Waits until what the program shows holds an item of that role (as the
// accessibility bus names roles: "dialog", "alert message") and that name.
bool showsItem(Session &session, const QString &role, const QString &name, int timeoutMs = 10000);

// In the file picker just opened: the file's full path typed into its path
// field (Ctrl+L) and Return, then a wait for the picker to close. Fails the
// running test when a step does not show.
void chooseInFilePicker(Session &session, WId window, const QString &path);

// Whether a dialog of that name (its title) shows, as a screen reader finds
// it; unlike showsItem, answered at once.
bool dialogShown(const Session &session, const QString &title);

// Waits until the field of that accessible name is shown and has the
// keyboard, as a person waits to see the caret in it before typing. An
// empty name stands for whichever field has the keyboard (one without a
// name of its own).
bool waitForFieldFocus(Session &session, const QString &name, int timeoutMs = 15000);

// Waits until an item of that accessible name (a button, a list entry) is
// shown and has the keyboard.
bool waitForItemFocus(Session &session, const QString &name, int timeoutMs = 15000);

// The text of the shown field of that accessible name; empty when there is
// none.
QString fieldText(Session &session, const QString &name);

// Types into the field of that accessible name as a person does: waits for
// it to have the keyboard, types, and waits to read in it what was typed
// (`shown`, where the field shows it otherwise, e.g. replacing a selection
// it held). Fails the running test, saying what the field holds, when the
// keys did not all arrive.
void typeIntoField(Session &session, const QString &name, const QString &text, const QString &shown = QString());

// The X server's keyboard layout set to `layout` ("ara") while it lives,
// as a person who types in that script has it: every letter then has a key
// of its own. (xdotool otherwise lends a spare key code to a letter for one
// press and takes it back at once; a program busy at that moment reads the
// key code after it was taken back and the letter is lost.) The previous
// layout comes back at the end.
class KeyboardLayout
{
public:
    explicit KeyboardLayout(const QString &layout);
    ~KeyboardLayout();
    bool isSet() const { return m_set; }

private:
    QString m_previous;
    bool m_set = false;
};

// The id of the visible top-level window named like the program, by asking
// the X server as any tool of the desktop would; 0 when there is none.
WId visibleWindow();

// Waits for the program's visible window (the X server maps it a moment
// after the program says it is shown); 0 when none comes.
WId waitForVisibleWindow(int timeoutMs = 30000);

// Gives the window the keyboard (and waits for the X server to say it has
// it).
void focusWindow(WId window);

// Waits until the window's picture has come to rest (the same over three
// grabs a little apart), and at least `atLeastMs`, as a person waits for
// what a click or a key set going to stop moving; on a busy machine that
// takes as long as it takes, up to `timeoutMs`. Answers whether it came to
// rest.
bool settle(WId window, int atLeastMs = 0, int timeoutMs = 20000);

// Finds the program's visible window, answers it and its size, and gives
// it the keyboard. Fails the running test if there is none.
void takeWindow(WId &window, QSize &size);

// Resizes the window as a person does, moving it so that it stays on the
// screen (centred, as it opened): what it shows follows.
void resizeWindow(WId window, QSize size);

// The window given each of `sizes` in turn, `pauseMs` apart, in one run of
// the tool, as a window manager sends them while an edge is dragged (its
// top left corner stays put; the sizes must fit on the screen from there).
void dragWindowThrough(WId window, const QList<QSize> &sizes, int pauseMs);

// Closes the window as a person does with its title bar's close button:
// the window manager's request (WM_DELETE_WINDOW of the window's
// WM_PROTOCOLS), sent to the program, which decides what to do with it.
// Answers false when the X server could not be reached.
bool closeWindow(WId window);

// The crash records the program's reporter has kept in the profile's cache
// folder: the dumps of fatal signals, and the events made of earlier ones
// (level "fatal"). Empty when there are none.
QStringList crashRecords(const Profile &profile);

// xdotool key names ("Tab", "space", "ctrl+f", "Page_Down"), one after the
// other with a short pause.
void pressKeys(const QStringList &keys, int pauseMs = 150);

// Types text into whatever has the keyboard, `delayMs` between two keys.
void typeText(const QString &text, int delayMs = 20);

// Moves the pointer to a point of the window, in its own coordinates
// (off a control, so that no hover colour is in the next picture).
void movePointer(WId window, QPoint at);

// A left click at a point of the window, in its own coordinates.
void click(WId window, QPoint at);

// A right click at a point of the window, in its own coordinates.
void rightClick(WId window, QPoint at);

// A click, then a wait for the window to show it (its picture differing
// from the one before by more than `share`) and for it to settle; fails the
// running test, saying `what`, when nothing changes.
void clickAndSee(WId window, QPoint at, const char *what, double share = 0.002);

// A drag with the left button held, as a hand moves a mouse: the pointer
// rests at `from` first (for what reacts to hovering), the button goes down,
// the pointer moves to `to` in `steps` steps and the button comes up.
void drag(WId window, QPoint from, QPoint to, int steps = 12);
// The mouse wheel turned `notches` notches with the pointer at a point of
// the window: towards the person (down the page) when positive, away when
// negative.
void turnWheel(WId window, QPoint at, int notches);

QImage grab(WId window);

// The share of pixels that differ by more than a small amount in any
// channel; 1 when the sizes differ.
double differingShare(const QImage &a, const QImage &b);

// The picture last grabbed by watchWindow and the milliseconds it took
// (-1 when the time ran out).
struct Seen
{
    QImage picture;
    qint64 ms = -1;
    // When the settled picture was first grabbed (the earlier of the two
    // alike): the nearest the driver sees to when the program drew it.
    qint64 firstMs = -1;
};

// Grabs the program's window until `done` holds for its picture or the
// time is up, reading the program's output meanwhile. Only a settled
// picture counts (the same as the grab before it), so that a page sliding
// in is not taken for its end.
Seen watchWindow(QProcess &app, QByteArray &seen, const std::function<bool(const QImage &)> &done, int timeoutMs);

// A page turned: `area` of the picture differs from the one before in more
// than a few lines' worth of pixels.
bool turnedFrom(const QImage &now, const QImage &before, const QRect &area);
// Back where it was: `area` as it was before, bar a stray pixel.
bool sameAs(const QImage &now, const QImage &before, const QRect &area);

// After a key or a click that turns: waits for the window to settle on
// another picture whose `area` carries more than `ink` of ink (a page shows
// blank for a moment as it slides in), then for the view to be ready for the
// next turn. Fails the running test, naming `what` and keeping the picture,
// when it does not turn.
QImage pageTurned(QProcess &app, QByteArray &seen, WId window, const QImage &before, const QRect &area, double ink,
                  const char *what);
// After a key or a click: waits for `area` to settle back on `page`; fails
// the running test as pageTurned does.
void pageCameBack(QProcess &app, QByteArray &seen, WId window, const QImage &page, const QRect &area,
                  const char *what);

// Waits until the window's picture differs from `before` by more than
// `share`, as a person waits to see a dialog come or go.
bool waitForChange(WId window, const QImage &before, double share, int timeoutMs);

// Grabs the program's window until it matches the committed picture `name`
// (or for 60 s), keeps this run's picture and the program's output as
// artefacts, and compares within `tolerance`. PAPERLOOM_RENEW_REFERENCES=1
// writes the reference instead. Fails the running test on a mismatch.
void compareWithReference(QProcess &app, QByteArray &seen, const QString &name, double tolerance = 0.02);

// Whether a region of the window's picture matches the same region of the
// committed picture `name` within `tolerance`: for a small mark (a ribbon, a
// note's line) that a whole-window comparison cannot tell. The window is
// read again until the region matches or `timeoutMs` has passed. Fails the
// running test when the reference is missing (unless references are being
// renewed, when it holds).
bool regionMatchesReference(WId window, const QString &name, const QRect &region, double tolerance = 0.005,
                            int timeoutMs = 15000);

} // namespace ProgramDriver

// ---- What the journeys through the program share.

#include <QtCore/QSize>

namespace ProgramDriver {

// Where the controls a click has to reach are, in the window's own
// coordinates, worked out from its size and the layout's sizes. Kept here
// alone so that a change of layout is mended in one place.
namespace Points {

// The header's "Add Books" (the header is 64 tall; its controls sit against
// the right edge 24 apart; a guest's header also has "Sign In").
QPoint headerAddBooks(QSize window, bool guest = true);

// "Select Files" in the Add Books dialog.
QPoint selectFiles(QSize window);

} // namespace Points

// From the sign-in window that a fresh profile starts on, goes on without an
// account as a person does from the keyboard ("Continue without an account"
// is the third stop of Tab) and waits for the main window. Fails the
// running test if the main window does not come.
void continueAsGuest(Session &session);

// Adds book files as a person would: for each file "Add Books" in the
// bookshelf's header (unless the dialog still shows), "Select Files" and
// the file dialog, whose path field (Ctrl+L) takes the file's full path and
// Return opens it; the dialog goes once the book is added, and stays beside
// the notice of a file refused, which Esc closes at the end. Each step waits
// to see the window change. The window must show the bookshelf of a guest.
// Whether the books arrived is the caller's to check (by a picture).
void addBooks(Session &session, WId window, const QStringList &paths);

// Adds every file of `folder` at once, as a person picks them all in Add
// Books' file picker: the folder's path typed in its location field and
// Return, Down to its files, Ctrl+A and Return; the dialog is closed by
// Escape if it still shows. `guest`: the header is a guest's.
void addAllInFolder(Session &session, WId window, const QString &folder, bool guest = true);

// A guest's bookshelf with `books` on it: the program started on the
// session's fresh profile, going on without an account, its window taken and
// the books added through Add Books.
void guestWithBooks(Session &session, WId &window, QSize &size, const QStringList &books);

} // namespace ProgramDriver

namespace ProgramDriver {
namespace Points {

// The centre of the cover of the shelf's tile `index` (0 the newest, in
// reading order) in the grid of "All": the grid starts right of the side
// column, tiles 154 wide, 24 apart, covers 220 tall, rows 322 apart. Once a
// book has been opened the "Continue" row above the shelf moves it down.
QPoint shelfTile(int index, QSize window, bool continueRow = false);
// The middle of the cover of a shelf card found at `card` (its place as the
// accessibility bus gives it): the cover stands at the card's right, the
// grid's column gap being the card's own left inset.
QPoint shelfCover(QRect card);

// Where the pointer rests between actions, on nothing that reacts to it.
QPoint restingPlace(QSize window);

// The reader's Back, the first button of its header.
QPoint readerBack();
// The reader header's settings button: second from the right.
QPoint readerSettings(QSize window);
// The reader header's search and contents buttons, right of Back (search is
// there only for a book with text; without it contents takes its place).
QPoint readerSearch();
QPoint readerContents(bool hasSearch = true);
// The page-turn arrows at the book's left and right edges, halfway down
// between the header and the footer. Which one goes on depends on the
// book's direction: the right one in a book read left to right.
QPoint readerLeftArrow(QSize window);
QPoint readerRightArrow(QSize window);

// The contents panel (open over the whole book): its entry `row` counted
// from the top, titles on one line each.
QPoint contentsEntry(int row);
// The search panel: its result `index` counted from the top. A result is
// titled by its chapter where the book has contents; in a PDF without an
// outline it is its line of text alone.
QPoint searchResult(int index, bool titled = true);
// The EPUB settings sheet against the reader's right edge: the row that
// makes the text larger or smaller, and the colour scheme swatch `index`
// (0 Auto, then white, sepia, night, dark grey, light grey). A
// fixed-layout book's sheet has no font choice above them, so its rows sit
// higher.
QPoint settingsTextSmaller(QSize window, bool fixedLayout = false);
QPoint settingsTextLarger(QSize window, bool fixedLayout = false);
QPoint settingsColorScheme(QSize window, int index, bool fixedLayout = false);
// A fixed-layout book's sheet: the "Scale" section's title, which opens it,
// and then its "Page Fit" choice.
QPoint settingsScaleSection(QSize window);
QPoint settingsPageFit(QSize window);
// The PDF settings sheet (PdfSettingsPopup) against the reader's right edge:
// its colour scheme swatch `index` (0 Auto, then white, sepia, night, dark
// grey, light grey) and the small and big "A" that zoom out and in.
QPoint pdfSettingsColorScheme(QSize window, int index);
QPoint pdfSettingsZoomOut(QSize window);
QPoint pdfSettingsZoomIn(QSize window);
// The PDF sheet's "Two Columns View" (two pages side by side), and its
// "Scale" section's title, which opens it, then its "Width Fill" and "Auto"
// choices.
QPoint pdfSettingsTwoPages(QSize window);
QPoint pdfSettingsScaleSection(QSize window);
QPoint pdfSettingsWidthFill(QSize window);
QPoint pdfSettingsAuto(QSize window);
// The reader footer's progress slider, where its handle stands for `page`
// (from 1) of `pages`: a click there turns to that page.
QPoint readerProgressSlider(QSize window, int page, int pages);
// The reader footer's read-aloud button, which plays and stops.
QPoint readerReadAloud(QSize window);
// The footer's "Back" below the slider's left end, shown after a jump.
QPoint readerHistoryBack(QSize window);
// Where the pointer rests in the reader: over the margin right of the page,
// clear of the arrows, the panels and the footer's buttons.
QPoint readerRestingPlace(QSize window);
// The PDF settings sheet's "Vertical Scrolling" switch (PdfSettingsPopup's
// row of that name), once the sheet is open: off, the paper turns a page at
// a time.
QPoint readerVerticalScrolling(QSize window);
// The reader header's highlights button: third from the right.
QPoint readerHighlights(QSize window);
// The bookmark ribbon at the right end of the reader's footer.
QPoint readerBookmark(QSize window);
// The contents panel's "Bookmarks" tab and its first entry.
QPoint panelBookmarksTab();
QPoint panelFirstBookmark();
// The highlights panel's first entry: its "Edit your note" button.
QPoint highlightsPanelFirstNote(QSize window);
// "Update" in the note dialog, whose quote takes `quoteLines` lines.
QPoint noteDialogUpdate(QSize window, int quoteLines = 1);

} // namespace Points

// Opens the book of the shelf's tile `index` as a person would: a click on
// its cover shows its details, whose "Read" holds the keyboard (waited for
// over the accessibility tree of the session started last); space reads.
// `readPressed`, when given, starts as "Read" is pressed: a figure from it
// leaves out the driver's own waits for the details.
// `details`, when given, receives the picture of the details just before
// "Read" is pressed.
void openFromShelf(WId window, int index, bool continueRow = false, QElapsedTimer *readPressed = nullptr,
                   QImage *details = nullptr);
// Where the book `title`'s card is on the shelf (named by its title, and
// its author where it has one) once the shelf shows it and it stays in one
// place; none, with a warning, when it does not come or keeps moving.
std::optional<QRect> shelfCardPlace(const Session &session, const QString &title);
// Clicks the cover of that card.
bool clickShelfCard(const Session &session, WId window, const QString &title);
// The same for the card named `title`, clicked where the shelf shows it once
// it stays there, as a person who waits for the shelf to stop moving.
void openShownFromShelf(Session &session, WId window, const QString &title);

// Starts a peer viewer on the same X server and times it from its start to
// its first window that shows a page (ink, and a fair part of the window
// away from the backdrop's colour); -1 when the program is not installed or
// does not draw in time.
qint64 peerFirstPage(const QString &program, const QStringList &arguments, const QString &windowName);

// The region's pixels within `tolerance` of `colour` in every channel:
// how many there are and their centre, to find a swatch of a known colour
// or to tell that a mark of it is drawn.
struct ColourSpot
{
    int count = 0;
    QPoint centre;
};
ColourSpot findColour(const QImage &picture, const QColor &colour, const QRect &region, int tolerance = 10);

// The share of the region's pixels that are not the page's white: what tells
// a drawn page from a blank one or a busy mark.
double inkShare(const QImage &picture, const QRect &region);

// How many reading positions the program has stored, as its output tells.
int storedPositions(const QByteArray &seen);
// The local id of the book whose reading position the program stored last,
// as its output tells; -1 when it has stored none.
int lastStoredBook(const QByteArray &seen);

// A file of the tests' own data (tests/data), by its path below it.
QString dataFile(const QString &name);

// The reading area below the reader's header and above its footer.
QRect readingArea(const QImage &window);

// A page counts as drawn when a fair part of the reading area carries ink:
// a blank page or the busy mark carry almost none.
bool pageDrawn(const QImage &window);

// A book's title page may carry a few lines only: any ink in the reading
// area (once the picture has settled).
bool titlePageDrawn(const QImage &window);

// Whether the picture shows the bookshelf's frame (its header and side
// column) as `shelf` does, whatever its shelf shows: how a person knows the
// reader has gone and the shelf is back.
bool showsShelfFrame(const QImage &now, const QImage &shelf);

// After "Read": waits for the reader (or whatever answers it) to take the
// place of the book's details, which fill much less of the window.
void readerComes(QProcess &app, QByteArray &seen, WId window);
// Right after "Read" is pressed on the `details` (as openFromShelf gives
// them): grabbing with short pauses, waits for the reader in their place
// (the picture mostly changed, and the same for 300 ms) with `drawn`
// holding for it. Its `firstMs` is the first grab that showed that picture:
// a figure of the program's own time, not of the driver's waits.
Seen bookOpens(QProcess &app, QByteArray &seen, const QImage &details,
               const std::function<bool(const QImage &)> &drawn, int timeoutMs);

// Opens the book of the shelf's tile `index` (of the Continue row when
// `continueRow`), waits for the reader and for `area` to carry more than
// `ink` of ink, then gives the view the moment in which it takes the
// keyboard and gives the window the keyboard. Fails the running test when the
// page is not drawn.
void openAndWaitForPage(QProcess &app, QByteArray &seen, WId window, int index, bool continueRow, const QRect &area,
                        double ink, int settleMs = 1500);

// Whether the contents panel's Bookmarks tab is the current one, as the
// picture shows it: the tab bar's accent cursor lies under "Bookmarks" and
// not under "Contents". The tabs' names are told apart by their colours only
// slightly (the tab not chosen is still drawn to be read); the cursor is what
// says which one is chosen.
bool bookmarksTabCurrent(const QImage &window);
// With the contents panel open: clicks its Bookmarks tab and waits for the
// cursor to settle under it. Fails the running test when it does not.
void showBookmarksTab(QProcess &app, QByteArray &seen, WId window);

// In a book's reader (one with search unless `hasSearch` is false): opens
// the contents panel on its Bookmarks tab, rests the pointer and compares the
// window with the committed picture `name`, the line of the first bookmark
// held to it closely. The panel stays open. Fails the running test on a
// mismatch.
void bookmarksListed(QProcess &app, QByteArray &seen, WId window, const QString &name, bool hasSearch = true);

// The window's notice (a tool tip low in the middle of the window) against
// a committed picture of it; PAPERLOOM_RENEW_REFERENCES=1 renews it.
void compareNoticeWithReference(const QImage &window, const QString &name);

// A process started from a program and those started from it in turn, as
// /proc tells them (tests/processtree.h).
using ProcessTree::ProcessEntry;
using ProcessTree::processTree;

// The web engine's helper processes among them.
QList<ProcessEntry> webEngineProcesses(qint64 pid);

// The web engine's libraries (libQt6WebEngine*, libQt6WebChannel*) that the
// process has mapped, as /proc/<id>/maps tells it now, each file once.
QStringList webEngineLibraries(qint64 pid);

// The resident memory of the process and of every process below it.
using ProcessTree::residentMemory;

// The program's own copy of a book added from this computer (it keeps one
// under its data folder), found by the file's name; empty when there is
// none.
QString addedBookCopy(const Profile &profile, const QString &fileName);

} // namespace ProgramDriver
