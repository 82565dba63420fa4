// The page-layout preview as the options dialog shows it (a white box of
// 2505 x 2255 twips with the laid-out page filling it), for each of the nine
// page positions and with "Stretch", for looking at by hand.
//
//   printpreview_demo [PICTURE]   places PICTURE (or a drawn 102 x 68 sample)

#include "captures/printpicture.h"
#include "platform/twips.h"
#include "shell/appstate.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <vector>

using namespace marlo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QImage sample(102, 68, QImage::Format_RGB32);
    sample.fill(QColor(40, 90, 160));
    {
        QPainter painter(&sample);
        painter.fillRect(0, 0, 25, 68, QColor(200, 40, 40));
        painter.fillRect(51, 0, 25, 34, QColor(250, 220, 60));
    }
    if (argc > 1)
        sample.load(QString::fromLocal8Bit(argv[1]));

    shell::AppState state;
    captures::AAPrintPicture control(state);
    control.setPicture(sample);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Print preview"));
    auto* grid = new QGridLayout(&window);
    const QSize box = platform::twipsToPixels(QSize(2505, 2255));
    const char* names[] = {"Top Left",    "Top Center",    "Top Right",    "Middle Left", "Middle Center",
                           "Middle Right", "Bottom Left", "Bottom Center", "Bottom Right", "Stretch"};
    std::vector<QLabel*> previews;
    for (int i = 0; i < 10; ++i) {
        auto* preview = new QLabel;
        preview->setFixedSize(box);
        preview->setStyleSheet(QStringLiteral("background: white; border: 1px solid #888"));
        auto* caption = new QLabel(QString::fromLatin1(names[i]));
        grid->addWidget(preview, (i / 5) * 2, i % 5);
        grid->addWidget(caption, (i / 5) * 2 + 1, i % 5);
        previews.push_back(preview);
    }
    // Laid out at once, and again on the default printer's margins once they come.
    const auto layOut = [&control, &previews, box] {
        for (int i = 0; i < 10; ++i) {
            control.setAlign(i < 9 ? i : captures::MiddleCenter);
            control.setStretch(i == 9);
            previews[static_cast<std::size_t>(i)]->setPixmap(QPixmap::fromImage(control.GetPreview().scaled(box)));
        }
    };
    layOut();
    QObject::connect(&control, &captures::AAPrintPicture::MarginReaded, &window, layOut);
    control.GetPrinterMargin();
    window.show();
    return QApplication::exec();
}
