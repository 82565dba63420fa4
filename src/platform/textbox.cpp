#include "platform/textbox.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace marlo::platform {

namespace {

bool allDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// A sign, then at least one digit.
bool wholeNumber(const QString& text)
{
    const bool hasSign = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'));
    const QString digits = hasSign ? text.mid(1) : text;
    return !digits.isEmpty() && allDigits(digits);
}

// The Paste entry of a text box's standard context menu, or null.
QAction* pasteAction(const QMenu& menu)
{
    // The standard menu names its Paste entry as QLineEdit translates it,
    // followed by the shortcut when the style shows one.
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu.actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == paste)
            return action;
    return nullptr;
}

// Watches one box and swallows every user entry that would bring in anything
// but digits; the box itself never sees it. Text set by the program does not
// pass through events, so it is never filtered.
class DigitsOnlyFilter : public QObject {
public:
    DigitsOnlyFilter(QLineEdit& box, PastedText pasted) : QObject(&box), box_(box), pasted_(pasted) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &box_)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste))
                return !clipboardPastable(QClipboard::Clipboard);
            const QString text = key->text();
            return !text.isEmpty() && text.front().isPrint() && !allDigits(text);
        }
        case QEvent::InputMethod:
            return !allDigits(static_cast<QInputMethodEvent*>(event)->commitString());
        case QEvent::Drop: {
            const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
            if (data == nullptr || pastable(data->text()))
                return false;
            event->ignore();
            return true;
        }
        case QEvent::MouseButtonRelease:
            // The middle button pastes the selection.
            return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection() && !clipboardPastable(QClipboard::Selection);
        case QEvent::ContextMenu: {
            // The box's own menu, with Paste only for what may be pasted.
            QMenu* menu = box_.createStandardContextMenu();
            if (menu == nullptr)
                return false;
            if (QAction* paste = pasteAction(*menu); paste != nullptr && !clipboardPastable(QClipboard::Clipboard))
                paste->setEnabled(false);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool pastable(const QString& text) const
    {
        return allDigits(text) || (pasted_ == PastedText::WholeNumbers && wholeNumber(text));
    }
    bool clipboardPastable(QClipboard::Mode mode) const
    {
        return pastable(QGuiApplication::clipboard()->text(mode));
    }

    QLineEdit& box_;
    PastedText pasted_;
};

} // namespace

void SetNumbersOnly(QLineEdit& box, PastedText pasted)
{
    static const char* const kMarker = "marloDigitsOnly";
    if (box.property(kMarker).toBool())
        return;
    box.installEventFilter(new DigitsOnlyFilter(box, pasted));
    box.setProperty(kMarker, true);
}

} // namespace marlo::platform
