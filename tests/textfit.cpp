/*
 * Finds the texts in a window that cannot be read whole. textsThatDoNotFit hands every visible
 * child widget to a Checker, which works out for each kind of control the text as drawn, the size
 * it needs in the control's font and the room the style gives it, and then calls place. place
 * reports a size that exceeds the room; otherwise it aligns the text in the room, trims blank
 * ends, and visible walks up the parent chain to the window. At each level visible checks that the
 * area stays inside the parent, clear of its frame, and is not painted over by a later sibling.
 * Painting checks render a widget into a transparent picture and look for any pixel with non-zero
 * alpha. allTextsFit turns the list into a googletest assertion.
 */
#include "textfit.h"

#include "controls/buttonxp.h"
#include "controls/elidedlabel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocumentFragment>

namespace marlo::test {

namespace {

QString nameOf(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    return name;
}

// The text as drawn: mnemonic ampersands dropped, rich text as plain text.
QString shownText(const QString& text, bool mnemonics, Qt::TextFormat format = Qt::PlainText)
{
    // AutoText counts as rich only when Qt's guess says so.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    if (!mnemonics)
        return text;
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The ampersand is dropped and the next character kept: && shows as one &, &File as File;
        // a trailing & stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Whether `widget` (with what lies in it) draws any pixel within `region`,
// given in its own coordinates: it is drawn alone into a clear picture.
bool drawsWithin(const QWidget* widget, const QRegion& region)
{
    // Clipped to the widget, so a region lying outside it draws nothing.
    const QRect bounds = region.boundingRect().intersected(widget->rect());
    if (bounds.isEmpty())
        return false;
    // The picture covers the bounds only, so pixels are read at offsets from the bounds' top-left
    // corner.
    QImage picture(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QWidget::RenderFlags flags = QWidget::DrawChildren;
    // Without autoFillBackground no background is drawn, so a widget that paints nothing stays
    // fully transparent.
    if (widget->autoFillBackground())
        flags |= QWidget::DrawWindowBackground;
    const_cast<QWidget*>(widget)->render(&picture, QPoint(), QRegion(bounds), flags);
    // Only pixels inside the region count, not its whole bounding box; a region made of several
    // rectangles is tested one part at a time.
    for (const QRect& part : region.intersected(bounds)) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                if (qAlpha(picture.pixel(x - bounds.left(), y - bounds.top())) != 0)
                    return true;
            }
        }
    }
    return false;
}

// The first control shown in front of `area` (in `parent`'s coordinates)
// that draws over it, among `parent`'s children after `after`.
const QWidget* coveringChild(const QWidget* parent, const QObject* after, const QRect& area, const QWidget* root)
{
    const QObjectList& children = parent->children();
    // Siblings later in the child list are painted above earlier ones, so only those after `after`
    // can cover it; when `after` is not found, indexOf gives -1 and the scan starts at the first
    // child.
    for (qsizetype i = children.indexOf(const_cast<QObject*>(after)) + 1; i < children.size(); ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(children[i]);
        // Separate windows and hidden children draw nothing in this window.
        if (sibling == nullptr || sibling->isWindow() || !sibling->isVisibleTo(root))
            continue;
        // The area is moved into the sibling's coordinates before rendering.
        if (sibling->geometry().intersects(area) && drawsWithin(sibling, area.translated(-sibling->pos())))
            return sibling;
    }
    return nullptr;
}

// The part of a control inside its drawn frame: a group box's or a framed
// panel's contents; the whole control when it has no frame.
QRect insideFrame(const QWidget* widget)
{
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.lineWidth = 1;
        option.textAlignment = group->alignment();
        // The style is asked with the options it paints with, so the contents rect matches this
        // style's frame and title.
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxContents;
        if (group->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
    }
    // A QFrame of zero frame width has no frame to run into.
    if (const auto* frame = qobject_cast<const QFrame*>(widget); frame != nullptr && frame->frameWidth() > 0)
        return frame->contentsRect();
    return widget->rect();
}

class Checker {
public:
    explicit Checker(QWidget* root)
        : root_(root)
    {
    }

    void widget(QWidget* w)
    {
        // Each widget is checked as the first matching kind; widgets of any other kind pass
        // unchecked.
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label);
        else if (auto* button = qobject_cast<QPushButton*>(w))
            checkButton(button, QStyle::SE_PushButtonContents, Qt::AlignCenter);
        else if (auto* box = qobject_cast<QCheckBox*>(w))
            checkButton(box, QStyle::SE_CheckBoxContents, Qt::AlignLeft | Qt::AlignVCenter);
        else if (auto* option = qobject_cast<QRadioButton*>(w))
            checkButton(option, QStyle::SE_RadioButtonContents, Qt::AlignLeft | Qt::AlignVCenter);
        else if (auto* xp = qobject_cast<controls::Button_XP*>(w))
            checkXPButton(xp);
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            checkTabs(tabs);
    }

    QStringList problems;

private:
    void report(const QWidget* w, const QString& text, const QString& why)
    {
        problems << QStringLiteral("%1 \"%2\": %3").arg(nameOf(w), text, why);
    }

    // Needs `size`, placed by `alignment` in `room` (w's coordinates); then
    // whole inside every control it lies in and covered by none.
    void place(const QWidget* w, const QString& text, QSize size, const QRect& room, Qt::Alignment alignment)
    {
        // A text too big in either direction is reported at once, before any alignment.
        if (size.width() > room.width() || size.height() > room.height()) {
            report(w, text, QStringLiteral("needs %1 x %2 pixels, has %3 x %4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(room.width())
                                .arg(room.height()));
            return;
        }
        // Blanks at either end of a line show nothing that could be covered.
        QRect area = QStyle::alignedRect(Qt::LeftToRight, alignment, size, room);
        // Trimmed only for one-line texts, as blanks at the ends of one line say nothing about the
        // others.
        if (!text.contains(QLatin1Char('\n'))) {
            const auto* xp = qobject_cast<const controls::Button_XP*>(w);
            const QFontMetrics metrics(xp != nullptr ? xp->Font() : w->font());
            qsizetype lead = 0;
            while (lead < text.size() && text[lead].isSpace())
                ++lead;
            qsizetype trail = 0;
            // trail stops short of the leading blanks, so an all-blank text is trimmed once, not
            // twice: for three spaces, lead is 3 and trail 0.
            while (trail < text.size() - lead && text[text.size() - 1 - trail].isSpace())
                ++trail;
            // Two leading spaces, for example, narrow the area from the left by the width of two
            // spaces.
            area.adjust(metrics.horizontalAdvance(text.left(lead)), 0, -metrics.horizontalAdvance(text.right(trail)),
                        0);
        }
        visible(w, text, area);
    }

    void visible(const QWidget* w, const QString& text, QRect area)
    {
        const QWidget* child = w;
        // Stops at the root window; the area moves into each parent's coordinates in turn.
        while (child != root_ && child->parentWidget() != nullptr) {
            const QWidget* parent = child->parentWidget();
            area.translate(child->pos());
            // A text wholly outside the control it lies in is not shown at all.
            if (!parent->rect().intersects(area))
                return;
            if (!parent->rect().contains(area)) {
                report(w, text, QStringLiteral("cut off by %1").arg(nameOf(parent)));
                return;
            }
            const QRect inside = insideFrame(parent);
            if (!inside.contains(area)) {
                report(w, text, QStringLiteral("runs into the frame of %1").arg(nameOf(parent)));
                return;
            }
            // Apart from the text, the child itself must not paint anything outside the parent's
            // inside area.
            if (drawsWithin(child, QRegion(child->rect()).subtracted(inside.translated(-child->pos())))) {
                report(w, text, QStringLiteral("%1 runs into the frame of %2").arg(nameOf(child), nameOf(parent)));
                return;
            }
            // Only siblings after child in paint order are searched.
            if (const QWidget* covering = coveringChild(parent, child, area, root_)) {
                report(w, text, QStringLiteral("covered by %1").arg(nameOf(covering)));
                return;
            }
            // Next level: the parent is checked against its own parent.
            child = parent;
        }
    }

    void checkLabel(QLabel* label)
    {
        // An empty label or a pixmap label shows no text to check.
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return;
        const auto* elided = qobject_cast<const controls::ElidedLabel*>(label);
        // An elided label gives the text it actually shows; otherwise ampersands are treated as
        // mnemonics only when the label has a buddy.
        const QString text = elided != nullptr ? elided->shownText()
                                               : shownText(label->text(), label->buddy() != nullptr, label->textFormat());
        const QFontMetrics metrics(label->font());
        QRect room = label->contentsRect();
        const int margin = label->margin();
        room.adjust(margin, margin, -margin, -margin);
        if (label->indent() > 0) {
            const Qt::Alignment a = label->alignment();
            // The indent narrows the room only on the side or sides the text is aligned to.
            room.adjust(a & Qt::AlignLeft ? label->indent() : 0, a & Qt::AlignTop ? label->indent() : 0,
                        a & Qt::AlignRight ? -label->indent() : 0, a & Qt::AlignBottom ? -label->indent() : 0);
        }
        // Width 0 lets the metrics break lines only at line breaks in the text.
        QSize size = metrics.size(0, text);
        if (label->wordWrap())
            size = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text).size();
        place(label, text, size, room, label->alignment());
    }

    void checkButton(QAbstractButton* button, QStyle::SubElement contents, Qt::Alignment alignment)
    {
        if (button->text().isEmpty())
            return;
        const QString text = shownText(button->text(), true);
        QStyleOptionButton option;
        option.initFrom(button);
        // The raw text, ampersands included, goes to the style, as it does for painting.
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (auto* push = qobject_cast<QPushButton*>(button); push != nullptr && push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect room = button->style()->subElementRect(contents, &option, button);
        const QFontMetrics metrics(button->font());
        // Measured as a single line of the shown text.
        QSize size(metrics.horizontalAdvance(text), metrics.height());
        if (!button->icon().isNull())
            size.rwidth() += button->iconSize().width() + 4;
        place(button, text, size, room, alignment);
    }

    void checkXPButton(controls::Button_XP* button)
    {
        // The caption wraps within the face less its border and a margin of
        // one average character on each side.
        if (button->Caption().isEmpty())
            return;
        const QString text = shownText(button->Caption(), true);
        const QFontMetrics metrics(button->Font());
        // At least 1, so a very narrow button still gives a wrap width; a button 100 wide with an
        // average character of 6 wraps at 100 - 8 - 12 = 80.
        const int wrap = std::max(1, button->width() - 8 - 2 * metrics.averageCharWidth());
        const QRect block = metrics.boundingRect(QRect(0, 0, wrap, 1 << 20),
                                                 Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                                                 button->Caption());
        // The room starts 2 pixels down and is 4 pixels shorter than the button.
        place(button, text, QSize(block.width(), block.height()),
              QRect(4 + metrics.averageCharWidth(), 2, wrap, button->height() - 4), Qt::AlignCenter);
    }

    void checkTabs(QTabBar* tabs)
    {
        const QFontMetrics metrics(tabs->font());
        for (int i = 0; i < tabs->count(); ++i) {
            const QString text = shownText(tabs->tabText(i), true);
            const QRect tab = tabs->tabRect(i);
            // Each tab's rect is shrunk by one pixel on every side.
            place(tabs, text, QSize(metrics.horizontalAdvance(text), metrics.height()), tab.adjusted(1, 1, -1, -1),
                  Qt::AlignCenter);
            // A tab that runs past the bar is reported on top of any text problem.
            if (tab.right() >= tabs->width())
                report(tabs, text, QStringLiteral("tab runs past the end of its bar"));
        }
    }

    QWidget* root_;
};

} // namespace

QStringList textsThatDoNotFit(QWidget* window)
{
    Checker checker(window);
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // findChildren reaches every depth, so nested controls are checked once each; hidden
        // widgets and separate windows are skipped.
        if (w->isWindow() || !w->isVisibleTo(window))
            continue;
        checker.widget(w);
    }
    return checker.problems;
}

::testing::AssertionResult allTextsFit(QWidget* window)
{
    const QStringList problems = textsThatDoNotFit(window);
    if (problems.isEmpty())
        return ::testing::AssertionSuccess();
    // Each problem goes on a line of its own, indented under the window's name.
    return ::testing::AssertionFailure() << "texts of " << nameOf(window).toStdString() << " that cannot be read whole:\n  "
                                         << problems.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace marlo::test
