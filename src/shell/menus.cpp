/*
 * Table-driven logic for the popup panel. Each of the three menu modes maps its five rows to a
 * command and a caption, and helpers place the panel in twips and keep it on the screen.
 * MenusLogic fills the panel through InitTheForm, lights one row at a time on hover, and on press
 * runs at most one command per panel through MenuActions before closing the panel through
 * MenusView. CloseAllWindows closes the capture windows from a snapshot of AppState::Kids, then
 * turns off the main window's print command and hint and the editor's tools.
 */
#include "shell/menus.h"

#include "platform/cursors.h"
#include "shell/capturehost.h"
#include "shell/services.h"

#include <algorithm>
#include <vector>

namespace marlo::shell {

namespace {

// Rows are indexed [mode][row], with the MenuModes values as the first index; the capture menu's
// row 2 is Nothing and pairs with the empty caption in kCaptions.
constexpr std::array<std::array<MenuCommand, kMenuRows>, 3> kCommands = {{
    {MenuCommand::VideoList, MenuCommand::FullScreen, MenuCommand::CloseAllWindows, MenuCommand::ControlPanel,
     MenuCommand::About},
    {MenuCommand::SizeNormal, MenuCommand::SizeThreeQuarter, MenuCommand::SizeHalf, MenuCommand::SizeDouble,
     MenuCommand::ClosedCaptions},
    {MenuCommand::Save, MenuCommand::EditTools, MenuCommand::Nothing, MenuCommand::Help, MenuCommand::ExitViewer},
}};

constexpr std::array<std::array<const char*, kMenuRows>, 3> kCaptions = {{
    {"  Video List", "  View Full Screen", "  Close All Windows", "  Control Panel", "  About"},
    {"  Normal Video Size", "  Three Quarter", "  Half Size", "  Double Size", "  Close Captioning"},
    {"  Save", "  Edit Tools", "", "  Help", "  Exit Viewer"},
}};

// The player's size modes of the video menu's rows 0..3.
constexpr int kFirstSizeMode = 2;

bool validMode(int mode) { return mode >= 0 && mode < static_cast<int>(kCommands.size()); }
bool validRow(int row) { return row >= 0 && row < kMenuRows; }

} // namespace

MenuCommand menuCommand(int mode, int row)
{
    // A mode or row out of range gives Nothing, and press then just closes the panel.
    if (!validMode(mode) || !validRow(row))
        return MenuCommand::Nothing;
    return kCommands[static_cast<std::size_t>(mode)][static_cast<std::size_t>(row)];
}

std::array<QString, kMenuRows> menuCaptions(int mode)
{
    std::array<QString, kMenuRows> captions;
    // An unknown mode gives five empty captions.
    if (!validMode(mode))
        return captions;
    for (std::size_t i = 0; i < captions.size(); ++i)
        captions[i] = QString::fromLatin1(kCaptions[static_cast<std::size_t>(mode)][i]);
    return captions;
}

QPoint menuPlaceTwips(int mode, QPoint mainTwips, QPoint childTwips)
{
    // Offsets are in twips and are added to the main window's place; the video and capture menus
    // also add the child's place, e.g. main (1000,2000) and child (300,400) in video mode give
    // (3360,3240).
    switch (mode) {
    case MenuModes::Main:
        return mainTwips + QPoint(2840, 500);
    case MenuModes::Video:
        return childTwips + mainTwips + QPoint(2060, 840);
    case MenuModes::Capture:
        return childTwips + mainTwips + QPoint(2040, 800);
    default:
        return mainTwips;
    }
}

QPoint keepOnScreen(QPoint wanted, QSize size, const QRect& screen)
{
    // An empty screen rectangle leaves the position as asked.
    if (screen.isEmpty())
        return wanted;
    // QRect::right() is left+width-1, hence the +1. Example: a screen with x from 0 to 1919 and a
    // width of 200 turn a wanted 1800 into min(1800,1720)=1720. A panel wider than the screen
    // drives the min below left, and the max puts the left edge back on the screen.
    const int x = std::max(screen.left(), std::min(wanted.x(), screen.right() + 1 - size.width()));
    const int y = std::max(screen.top(), std::min(wanted.y(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

QString aboutText()
{
    return QStringLiteral("Marlo v2.1 - Fenwright Software\r\n\r\nEvery frame worth keeping, one click away.\r\n\r\n\r\n"
                          "www.fenwright-software.example");
}

MenusLogic::MenusLogic(AppState& state, MenuActions& actions, MenusView& view)
    : state_(state)
    , actions_(actions)
    , view_(view)
{
}

std::int16_t MenusLogic::InitTheForm(float Lefts, float Tops, const QString& Msg1, const QString& Msg2,
                                     const QString& Msg3, const QString& Msg4, const QString& Msg5)
{
    // Twips arrive as floats and are rounded to whole twips before the move.
    view_.moveToTwips(QPoint(qRound(Lefts), qRound(Tops)));
    captions_ = {Msg1, Msg2, Msg3, Msg4, Msg5};
    // Every mark is hidden first, so a reused panel shows none left over.
    for (int row = 0; row < kMenuRows; ++row) {
        view_.setRowCaption(row, captions_[static_cast<std::size_t>(row)]);
        view_.setCheckVisible(row, false);
    }
    // Row 4 is the closed-captions row only in the video menu, and it is marked only while a video
    // is open.
    if (state_.VideoOpen && state_.MenuMode == MenuModes::Video)
        view_.setCheckVisible(4, actions_.closedCaptionsOn());
    return 0;
}

QString MenusLogic::caption(int row) const
{
    return validRow(row) ? captions_[static_cast<std::size_t>(row)] : QString();
}

void MenusLogic::hover(int row)
{
    // All rows are cleared before one is lit, so at most one row is highlighted, and -1 means
    // none.
    for (int i = 0; i < kMenuRows; ++i)
        view_.setRowHighlighted(i, false);
    highlighted_ = -1;
    // An empty row takes its place but is never lit.
    if (validRow(row) && !caption(row).isEmpty()) {
        view_.setRowHighlighted(row, true);
        highlighted_ = row;
    }
}

void MenusLogic::press(int row)
{
    // pressed_ is never reset, so only the first press on a panel acts; a second click while the
    // About message is up does nothing.
    if (pressed_)
        return;
    pressed_ = true;
    const MenuCommand command = menuCommand(state_.MenuMode, row);
    QWidget* target = target_.data();
    switch (command) {
    case MenuCommand::Nothing:
        break;
    case MenuCommand::VideoList:
        if (!state_.CurrentVideo.isEmpty())
            actions_.showVideoList();
        break;
    case MenuCommand::FullScreen:
        actions_.viewFullScreen();
        break;
    case MenuCommand::CloseAllWindows:
        actions_.closeAllWindows();
        break;
    case MenuCommand::ControlPanel:
        actions_.openControlPanel();
        break;
    case MenuCommand::About: {
        // The panel hides while the message is up and closes with it.
        view_.hidePanel();
        if (Messages* messages = state_.services.messages) {
            // MessageText takes the title and then the text, as the other message callers fill it,
            // so it ends up holding the about text.
            state_.MessageText = QStringLiteral("About");
            Message message;
            message.title = state_.MessageText;
            state_.MessageText = aboutText();
            message.text = state_.MessageText;
            message.owner = view_.widget();
            MenusView* view = &view_;
            // The panel is unloaded only when the message closes, and the early return skips the
            // unload at the end; without a message service the row falls through to the plain
            // unload.
            messages->show(message, [view] { view->unload(); });
            return;
        }
        break;
    }
    case MenuCommand::SizeNormal:
    case MenuCommand::SizeThreeQuarter:
    case MenuCommand::SizeHalf:
    case MenuCommand::SizeDouble:
        // Rows 0..3 map to player size modes 2..5, e.g. Half Size (row 2) asks for mode 4.
        actions_.setPlayerSizeMode(kFirstSizeMode + row);
        break;
    case MenuCommand::ClosedCaptions:
        actions_.toggleClosedCaptions();
        break;
    case MenuCommand::Save:
        // target_ is a QPointer, so a capture window closed since the menu opened reads as null
        // and its command is skipped.
        if (target)
            actions_.saveCapture(target);
        break;
    case MenuCommand::EditTools:
        if (target)
            actions_.editTools(target);
        break;
    case MenuCommand::Help:
        actions_.help();
        break;
    case MenuCommand::ExitViewer:
        if (target)
            actions_.exitViewer(target);
        break;
    }
    view_.unload();
}

void CloseAllWindows(AppState& state, CaptureWindows* windows, const std::function<void()>& galleryToBack)
{
    // The hourglass shows for the whole pass, and the default cursor comes back at the end.
    platform::HourglassCursor();
    if (state.ThumbsOpen && galleryToBack)
        galleryToBack();
    // The windows registered now, each once: a window's close changes the
    // registry, and a fading window is still on screen a moment longer.
    std::vector<KidHandle> snapshot;
    for (const KidHandle kid : state.Kids) {
        // Handle 0 marks an empty slot and is left out; a handle registered twice is closed once.
        if (kid != 0 && std::find(snapshot.begin(), snapshot.end(), kid) == snapshot.end())
            snapshot.push_back(kid);
    }
    for (const KidHandle kid : snapshot) {
        // Without a capture-window service, or for a handle it does not return a view for, nothing
        // is closed.
        if (CaptureView* view = windows != nullptr ? windows->capture(kid) : nullptr)
            view->closeWindow();
    }
    if (MainHost* main = state.services.main) {
        main->setCmdsEnabled(kCmdPrintFrame, false);
        main->setLabel2Visible(false);
    }
    if (EditorWindows* editor = state.services.editor)
        editor->UnloadLTools();
    platform::DefaultCursor();
}

} // namespace marlo::shell
