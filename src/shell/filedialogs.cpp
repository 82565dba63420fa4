/*
 * Turns the program's dialog needs into FileDialogRequest records and reads the answers back into
 * the program's own forms. Every dialog goes through the FileDialogs service in AppState, and each
 * entry point returns early when it is absent. Relative folders are resolved against
 * AppState::CurrentFolder. cFileDialog holds the classic dialog's properties: ShowOpen packs a
 * multiple selection into one NUL-separated string, and ParseMultiFileName, which
 * ShowOpenVideosDialog calls after it, splits that string into a folder and names.
 */
#include "shell/filedialogs.h"

#include "platform/olecolor.h"
#include "shell/marlobas.h"

#include <QDir>
#include <QFileInfo>

namespace marlo::shell {

const char* const kVideoFilesFilter =
    "Video Files (*.avi;*.mpeg;*.mpg;*.mpa;*.wmv)|*.avi;*.mpeg;*.mpg;*.mpa;*.wmv|AVI, DivX Files (*.avi)|*.avi|"
    "MPEG Files (*.mpeg)|*.mpeg|MPG Files (*.mpg)|*.mpg|MPA Files (*.mpa)|*.mpa|WMV Files (*.wmv)|*.wmv|"
    "All Files (*.*)|*.*";

namespace {

// The separator of the packed multi-selection string and one of the filter separators.
constexpr QChar kNul(u'\0');

// "*.avi" as "*.[aA][vV][iI]": letters match in either case; everything else
// stays as it is. "*.*" and "*" match every name already.
QString anyCasePattern(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        // Letters without two cases, and digits, dots and stars, are copied as they are.
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

// The folder of a full path, with or without its final "/".
QString folderOf(const QString& path, bool withSeparator)
{
    // Example: "/v/a.avi" gives "/v" or "/v/"; a name without "/" gives ""; "/a.avi" gives "/"
    // either way.
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return {};
    if (cut == 0)
        return QStringLiteral("/");
    return path.left(withSeparator ? cut + 1 : cut);
}

QString absoluteFolder(const AppState& state, const QString& folder)
{
    if (folder.isEmpty())
        return state.CurrentFolder;
    // A full path comes back unchanged; a relative one is made full from the current folder.
    return QDir(state.CurrentFolder).absoluteFilePath(folder);
}

FileDialogs* dialogs(AppState& state) { return state.services.fileDialogs; }

// Shows a single-file dialog: the chosen full path, or "" on Cancel.
QString chooseOne(AppState& state, const FileDialogRequest& request)
{
    // Callers check that the service exists before calling this, since it is used without a check
    // here.
    const QStringList paths = state.services.fileDialogs->choose(request);
    if (paths.isEmpty() || paths.front().isEmpty())
        return {};
    return QDir(state.CurrentFolder).absoluteFilePath(paths.front());
}

} // namespace

std::vector<FilterChoice> parseFilter(const QString& filter, bool colonSplits)
{
    QString text = filter;
    // After the replacements the parts alternate description, patterns:
    // "Video|*.avi;*.mpg|All|*.*" gives two choices.
    text.replace(kNul, QLatin1Char('|'));
    if (colonSplits)
        text.replace(QLatin1Char(':'), QLatin1Char('|'));
    const QStringList parts = text.split(QLatin1Char('|'));

    std::vector<FilterChoice> choices;
    // A trailing description without a patterns part is not read, because i + 1 must be a valid
    // index.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        FilterChoice choice;
        choice.description = parts[i].trimmed();
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty())
                choice.patterns << trimmed;
        }
        if (choice.description.isEmpty() && choice.patterns.isEmpty())
            continue;
        if (choice.patterns.isEmpty())
            continue;
        choices.push_back(std::move(choice));
    }
    return choices;
}

QStringList qtNameFilters(const QString& filter, bool colonSplits)
{
    QStringList filters;
    for (const FilterChoice& choice : parseFilter(filter, colonSplits)) {
        QStringList patterns;
        for (const QString& pattern : choice.patterns)
            patterns << anyCasePattern(pattern);
        // Example: "AVI|*.avi" gives "AVI (*.[aA][vV][iI])"; a choice with an empty description is
        // labelled by its plain patterns.
        const QString description = choice.description.isEmpty() ? choice.patterns.join(QLatin1Char(' '))
                                                                  : choice.description;
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

QStringList typedFileNames(const QString& text)
{
    if (!text.contains(QLatin1Char('"')))
        return text.isEmpty() ? QStringList() : QStringList{text};
    // "a" "b": every second part between the quotes is a name.
    const QStringList parts = text.split(QLatin1Char('"'));
    QStringList names;
    for (qsizetype i = 1; i < parts.size(); i += 2)
        names << parts[i];
    return names;
}

QStringList typedExistingFiles(const QString& text, const QString& folder)
{
    QStringList files;
    const QDir base(folder);
    for (const QString& name : typedFileNames(text)) {
        const QFileInfo info(base.absoluteFilePath(name));
        // One bad name empties the whole result, so the caller gets all the files or none.
        if (name.isEmpty() || !info.exists() || info.isDir())
            return {};
        files << info.absoluteFilePath();
    }
    return files;
}

bool cFileDialog::ShowOpen()
{
    FileDialogs* service = dialogs(state_);
    if (!service)
        return false;

    FileDialogRequest request;
    request.title = dialogTitle_;
    request.filter = filter_;
    request.filterColonSplits = true;
    request.initialFolder = absoluteFolder(state_, initDir_);
    request.fileName = StripAtNull(fileName_).trimmed();
    request.defaultSuffix = defaultExt_;
    request.multiple = (flags_ & OFN_ALLOWMULTISELECT) != 0;
    request.mustExist = (flags_ & OFN_FILEMUSTEXIST) != 0;
    request.owner = owner_;

    QStringList paths = service->choose(request);
    // Empty answers are dropped so that Cancel and an empty choice both return false and leave
    // fileName_ as it was.
    paths.removeAll(QString());
    if (paths.isEmpty())
        return false;

    if (request.multiple && paths.size() > 1) {
        // The folder, then every name, as the classic dialog returns them.
        QString field = folderOf(paths.front(), false);
        for (const QString& path : paths)
            field += kNul + QFileInfo(path).fileName();
        field += kNul;
        field += kNul;
        fileName_ = field;
    } else {
        fileName_ = paths.front();
    }
    return true;
}

void cFileDialog::ParseMultiFileName(QString& sDir, QStringList& sFiles, std::int32_t& lFileCount)
{
    sFiles = QStringList{QString()};

    const QString pair(2, kNul);
    const qsizetype end = fileName_.indexOf(pair);
    // Without a double NUL, a string that holds any NUL counts as empty; a plain path is read
    // whole.
    const QString s = end < 0 ? (fileName_.contains(kNul) ? QString() : fileName_) : fileName_.left(end);

    if (s.trimmed().isEmpty()) {
        // sFiles is left holding one empty name and lFileCount untouched.
        state_.OpenCancelled = true;
        return;
    }

    if (s.contains(kNul)) {
        const QStringList parts = s.split(kNul);
        sDir = parts.front();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // lFileCount counts up from its incoming value, and sFiles grows to match; with the
            // example above and a count of 0, it ends at 2 with "a.avi" and "b.avi".
            ++lFileCount;
            while (sFiles.size() < lFileCount)
                sFiles << QString();
            sFiles[lFileCount - 1] = parts[i];
        }
        return;
    }

    // A single path sets the count to 1 rather than adding to it; "/v/a.avi" gives sDir "/v/" and
    // the name "a.avi".
    lFileCount = 1;
    sFiles = QStringList{QString()};
    const qsizetype slash = fileName_.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        sDir = fileName_.left(slash + 1);
        sFiles[0] = StripAtNull(QStringView(fileName_).mid(slash + 1));
    } else {
        sDir.clear();
        sFiles[0] = fileName_;
    }
}

void ShowOpenVideosDialog(AppState& state)
{
    const QString section = state.SettingsSection;
    // A missing settings store is read as no stored folder.
    state.OldDir = state.Settings ? state.Settings->GetSetting(section, QStringLiteral("OldDir"), QString()) : QString();
    if (state.OldDir.isEmpty())
        state.OldDir = state.CurrentFolder;

    cFileDialog dialog(state);
    dialog.setDialogTitle(QStringLiteral("Open Videos To Capture"));
    dialog.setFilter(QString::fromLatin1(kVideoFilesFilter));
    dialog.setInitDir(state.OldDir);
    dialog.setflags(OFN_LONGNAMES | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    // Multiple selection is added to the flags just set, so the earlier ones are kept.
    dialog.setflags(dialog.flags() | OFN_ALLOWMULTISELECT);
    dialog.sethWnd(state.services.main ? state.services.main->window() : nullptr);
    state.OpenCancelled = false;
    dialog.setCancelError(false);

    if (dialog.ShowOpen()) {
        // The dialog leaves the program in the chosen files' folder.
        const QString name = dialog.Filename();
        const qsizetype nul = name.indexOf(kNul);
        // A multiple selection starts with its folder before the first NUL; a single path gives
        // its own folder.
        const QString folder = nul >= 0 ? name.left(nul) : folderOf(name, false);
        if (!folder.isEmpty())
            state.CurrentFolder = folder;
    }

    if (state.Settings)
        state.Settings->SaveSetting(section, QStringLiteral("OldDir"), state.CurrentFolder);

    // On Cancel fileName_ was never set, so this sets OpenCancelled.
    dialog.ParseMultiFileName(state.SelectedFolder, state.SelectedFiles, state.SelectedFileCount);
    // A single choice leaves its folder with the final "/"; the folder is kept
    // without it.
    if (state.SelectedFolder.size() > 1 && state.SelectedFolder.endsWith(QLatin1Char('/')))
        state.SelectedFolder.chop(1);
}

QString ShowFileDialog(AppState& state, QWidget* owner, int mode, const QString& title, const QString& fileName,
                       const QString& filter, const QString& initDir, const QString& defExt, QString& outFolder)
{
    if (!dialogs(state))
        return {};

    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.initialFolder = absoluteFolder(state, initDir);
    request.fileName = StripAtNull(fileName).trimmed();
    request.defaultSuffix = defExt;
    request.owner = owner;
    // Only mode 1 opens; every other value saves, with the replace prompt on.
    if (mode == 1) {
        request.mustExist = true;
    } else {
        request.save = true;
        request.confirmOverwrite = true;
    }

    const QString result = chooseOne(state, request);
    // Example: "/v/a.png" gives "/v/", ready for a name to be appended.
    if (!result.isEmpty())
        outFolder = folderOf(result, true);
    return result;
}

QString ShowSaveDialog(AppState& state, const QString& title, const QString& filter)
{
    if (!dialogs(state))
        return {};

    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    // Unlike ShowFileDialog there is no start name or default suffix, and no folder to hand back.
    request.initialFolder = state.CurrentFolder;
    request.save = true;
    request.confirmOverwrite = true;
    request.owner = nullptr; // the real dialog takes the active window
    return chooseOne(state, request);
}

bool BrowseForFolder(AppState& state, QWidget* owner, QString& folder)
{
    FileDialogs* service = dialogs(state);
    if (!service)
        return false;
    const QString chosen = service->chooseFolder(QStringLiteral("Current: ") + folder, folder, owner);
    // An empty answer is Cancel, and folder keeps its value.
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

std::int32_t PickColor(AppState& state, QWidget* owner, std::int32_t color)
{
    // Reset first, so a missing service and Cancel both leave 0.
    state.ApiResult = 0;
    FileDialogs* service = dialogs(state);
    if (!service)
        return color;
    const auto start = static_cast<platform::OleColor>(color);
    // The OLE value is converted to a QColor for the dialog and the choice converted back, so the
    // caller only ever sees OLE colours.
    const std::optional<QColor> chosen = service->chooseColor(platform::oleToColor(start), owner);
    if (!chosen || !chosen->isValid())
        return color;
    state.ApiResult = 1;
    return static_cast<std::int32_t>(platform::colorToOle(*chosen));
}

} // namespace marlo::shell
