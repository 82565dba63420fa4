#pragma once

// The visual editor's working state while its window is open: the pictures,
// the rows, the filter choices, the runner that works off the user-interface
// thread and the clipboard preview.
//
// One command at a time: while an operation runs the session is busy and a
// further command is refused (the window disables its commands as well). A
// command changes the working picture, and the step back, only when its
// operation succeeds; a failure is reported and leaves both as they were.
// The preview only shows the clipboard picture: it never writes Effect or
// Back1, and any command ends it first.

#include "editor/runner.h"
#include "editor/visuallogic.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace marlo::editor {

inline constexpr int kClipPreviewMs = 4000;

class VisualSession : public QObject {
    Q_OBJECT

public:
    using Command = std::function<EditResult(const QImage& picture, const Progress& progress)>;

    explicit VisualSession(QObject* parent = nullptr);

    VisualPictures pictures;
    AdjustmentValues rows;
    int FilterDirection = 0; // 0 horizontal, 1 vertical
    int FilterCompass = 2;   // 0 east, 1 west, 2 north, 3 south

    bool busy() const { return runner_.busy(); }
    bool previewing() const { return ClipTimer.isActive(); }
    // What the view shows: the clipboard picture during the preview, else Effect.
    const QImage& shown() const { return previewing() ? preview_ : pictures.Effect; }

    // A new starting picture (at load or from a file); the rows' values become
    // the remembered ones.
    void load(const QImage& picture);

    // Runs `command` on the working picture; false when refused (busy, or no
    // picture). The result arrives later through changed() or failed().
    bool run(Command command, bool keepStepBack);
    // Applies row i with its current value, then the row returns to its
    // remembered value.
    bool applyRow(int row);
    // The edge filters: code by FilterDirection / FilterCompass.
    bool applyFilter(int button); // 0 Sobel, 1 Prewitt, 2 Shift, 3 Edge
    static int filterCode(int button, int direction, int compass);

    // Set / Original / Undo To / Back: refused while busy.
    bool checkpoint(void (VisualPictures::*step)());

    // The clipboard preview for kClipPreviewMs; refused while busy or with no picture.
    bool startPreview(const QImage& clipboardPicture);
    void endPreview(); // ClipTimer's tick

    QTimer ClipTimer;

signals:
    void changed();                 // shown() or the checkpoints changed
    void failed(const QString& text);
    void progress(int thousandths); // 0 at the start of each operation
    void busyChanged(bool busy);

private:
    EditRunner runner_;
    QImage preview_;
};

} // namespace marlo::editor
