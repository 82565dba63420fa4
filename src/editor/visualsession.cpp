/*
 * Keeps the editor's pictures and runs one edit at a time through runner_, turning its progress
 * and idle signals into its own. Every command ends the clipboard preview first, then the command
 * runs on the picture as it was at the start. The preview lasts only while the single-shot
 * ClipTimer runs, and its timeout ends it.
 */
#include "editor/visualsession.h"

namespace marlo::editor {

VisualSession::VisualSession(QObject* parent)
    : QObject(parent)
{
    ClipTimer.setSingleShot(true);
    ClipTimer.setInterval(kClipPreviewMs);
    connect(&ClipTimer, &QTimer::timeout, this, &VisualSession::endPreview);
    // The runner reports percent and the signal promises thousandths, so 37 percent goes out as
    // 370.
    connect(&runner_, &EditRunner::progress, this, [this](int percent) { emit progress(percent * 10); });
    connect(&runner_, &EditRunner::idle, this, [this] { emit busyChanged(false); });
}

void VisualSession::load(const QImage& picture)
{
    endPreview();
    pictures.load(picture);
    rows.showAnswer();
    emit changed();
}

bool VisualSession::run(Command command, bool keepStepBack)
{
    if (busy() || pictures.Effect.isNull())
        return false;
    endPreview();
    // The worker gets the picture held at the start, so later changes to Effect don't reach the
    // running command.
    const QImage picture = pictures.Effect;
    emit busyChanged(true);
    runner_.start([picture, command = std::move(command)](const Progress& p) { return command(picture, p); },
                  [this, keepStepBack](const EditResult& result) {
                      if (!result.ok()) {
                          emit failed(errorText(result.error));
                          return;
                      }
                      pictures.commit(result.picture, keepStepBack);
                      emit changed();
                  });
    return true;
}

bool VisualSession::applyRow(int row)
{
    const int value = rows.value(row);
    const int compass = FilterCompass;
    if (!run([row, value, compass](const QImage& picture, const Progress& p) {
            return editor::applyRow(row, picture, value, compass, p);
        }, true))
        return false;
    // This runs only once the command is accepted, and the value was captured above, so the row
    // can return to its remembered value while the edit still runs. A refused run leaves the row's
    // value as it was.
    rows.reAnswer(row);
    return true;
}

int VisualSession::filterCode(int button, int direction, int compass)
{
    switch (button) {
    case 0: return direction == 0 ? filter::kSobelHorizontal : filter::kSobelVertical;
    case 1: return direction == 0 ? filter::kPrewittHorizontal : filter::kPrewittVertical;
    case 2: return direction == 0 ? filter::kShiftHorizontal : filter::kShiftVertical;
    default: {
        constexpr int byCompass[] = {filter::kEast, filter::kWest, filter::kNorth, filter::kSouth};
        // This covers any other button. For example, compass 6 gives 6 & 3 = 2, which picks
        // kNorth. A nonzero direction picks the vertical filters above.
        return byCompass[compass & 3];
    }
    }
}

bool VisualSession::applyFilter(int button)
{
    const int code = filterCode(button, FilterDirection, FilterCompass);
    return run([code](const QImage& picture, const Progress& p) { return spatialFilter(picture, code, p); }, true);
}

bool VisualSession::checkpoint(void (VisualPictures::*step)())
{
    if (busy())
        return false;
    endPreview();
    (pictures.*step)();
    emit changed();
    return true;
}

bool VisualSession::startPreview(const QImage& clipboardPicture)
{
    if (busy() || clipboardPicture.isNull() || !sizeAllowed(clipboardPicture.width(), clipboardPicture.height()))
        return false;
    preview_ = clipboardPicture;
    // Restarting resets the full kClipPreviewMs, so a second preview during one replaces the
    // picture and starts the count again.
    ClipTimer.start();
    emit changed();
    return true;
}

void VisualSession::endPreview()
{
    // This emits changed() only when a preview was actually shown, so ending none, as every
    // command does first, stays quiet.
    const bool was = previewing() || !preview_.isNull();
    ClipTimer.stop();
    preview_ = QImage();
    if (was)
        emit changed();
}

} // namespace marlo::editor
