#pragma once

#include "shell/services.h"

class QFileDialog;

namespace marlo::shell {

// The dialog a request asks for, set up and not yet shown (the caller owns it).
QFileDialog* makeFileDialog(const FileDialogRequest& request);

// The real file, folder and colour dialogs: Qt's own (non-native) dialogs,
// shown modally over their owner (the active window when none is given).
class QtFileDialogs : public FileDialogs {
public:
    QStringList choose(const FileDialogRequest& request) override;
    QString chooseFolder(const QString& title, const QString& start, QWidget* owner) override;
    std::optional<QColor> chooseColor(const QColor& start, QWidget* owner) override;
};

} // namespace marlo::shell
