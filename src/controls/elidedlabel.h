#pragma once

#include <QLabel>

namespace marlo::controls {

// A one-line label that shows its text shortened to its width, with an
// ellipsis for its start (the end of a path, the file's name, stays) or
// where setElideMode says; text() stays whole.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setElideMode(Qt::TextElideMode mode);
    // The text as it is drawn.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_ = Qt::ElideLeft;
};

} // namespace marlo::controls
