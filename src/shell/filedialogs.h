#pragma once

// The program's file, folder and colour dialogs. Everything here is logic: the
// dialogs themselves are reached through AppState::services (FileDialogs), so a
// test answers them. Paths are full paths; the program keeps its own current
// folder (AppState::CurrentFolder) and never changes the process's working
// folder.

#include "shell/appstate.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

class QWidget;

namespace marlo::shell {

// Dialog flags the program passes (the values of the classic dialog record).
inline constexpr std::int32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::int32_t OFN_HIDEREADONLY = 0x4;
inline constexpr std::int32_t OFN_ALLOWMULTISELECT = 0x200;
inline constexpr std::int32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr std::int32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr std::int32_t OFN_EXPLORER = 0x80000;
inline constexpr std::int32_t OFN_LONGNAMES = 0x200000;

// The filter of the open-videos dialog.
extern const char* const kVideoFilesFilter;

// One choice of a filter: its description and its patterns ("*.avi").
struct FilterChoice {
    QString description;
    QStringList patterns;
};

// Splits a filter of the program's own form, "Description|*.a;*.b|Other|*.c",
// into its choices. "|" and NUL separate the parts; with `colonSplits` a ":"
// does too (the open dialog object splits at both). A description without
// patterns is dropped.
std::vector<FilterChoice> parseFilter(const QString& filter, bool colonSplits = false);

// The filter as Qt's dialog takes it: one "Description (patterns)" per choice.
// Each pattern is written so that it matches names in any letter case
// ("*.avi" becomes "*.[aA][vV][iI]"), since file names on Linux keep their
// case; the dialog hides the pattern part and shows the description.
QStringList qtNameFilters(const QString& filter, bool colonSplits = false);

// The names typed into an open dialog's name box, read as the dialog reads
// them: with a double quote in the text, each name stands between a pair of
// quotes ("a.avi" "b.swf"); without one, the whole text is one name.
QStringList typedFileNames(const QString& text);

// The files named in an open dialog's name box, each made full from `folder`
// (a full path stays as it is), in the order typed, when every one of them is
// an existing entry that is no folder (a video, a text, a FIFO: whatever the
// dialog's filter shows); empty otherwise, and when nothing is typed.
QStringList typedExistingFiles(const QString& text, const QString& folder);

// The open dialog object: an open dialog with multiple selection and the parser
// of its result. The result of a multiple selection is kept as the classic
// dialog returns it: the folder, a NUL, the names separated by NULs, two NULs;
// a single choice is the full path.
class cFileDialog {
public:
    explicit cFileDialog(AppState& state) : state_(state) {}

    bool CancelError() const { return cancelError_; }
    void setCancelError(bool value) { cancelError_ = value; }
    QString Filename() const { return fileName_; }
    void setFilename(const QString& value) { fileName_ = value; }
    QString FileTitle() const { return fileTitle_; }
    void setFileTitle(const QString& value) { fileTitle_ = value; }
    QString Filter() const { return filter_; }
    void setFilter(const QString& value) { filter_ = value; }
    std::int32_t FilterIndex() const { return filterIndex_; }
    void setFilterIndex(std::int32_t value) { filterIndex_ = value; }
    QString DefaultExt() const { return defaultExt_; }
    void setDefaultExt(const QString& value) { defaultExt_ = value; }
    QString DialogTitle() const { return dialogTitle_; }
    void setDialogTitle(const QString& value) { dialogTitle_ = value; }
    std::int32_t flags() const { return flags_; }
    void setflags(std::int32_t value) { flags_ = value; }
    QWidget* hWnd() const { return owner_; }
    void sethWnd(QWidget* owner) { owner_ = owner; }
    QString InitDir() const { return initDir_; }
    void setInitDir(const QString& value) { initDir_ = value; }

    // Shows the open dialog; on OK the file name takes the result, on Cancel
    // nothing changes. Returns true on OK.
    bool ShowOpen();

    // Splits the file name into the folder and the chosen names. The count is
    // added to, not reset; an empty result sets OpenCancelled.
    void ParseMultiFileName(QString& sDir, QStringList& sFiles, std::int32_t& lFileCount);

private:
    AppState& state_;
    bool cancelError_ = false;
    QString fileName_;
    QString fileTitle_;
    QString filter_;
    std::int32_t filterIndex_ = 1;
    QString defaultExt_;
    QString dialogTitle_;
    std::int32_t flags_ = 0;
    QWidget* owner_ = nullptr;
    QString initDir_;
};

// The open-videos dialog "Open Videos To Capture". Fills SelectedFolder (no
// final "/"), SelectedFiles (bare names) and SelectedFileCount, or sets
// OpenCancelled. Starts in the stored "OldDir" (the program's current folder
// when none is stored); after OK the current folder is the chosen files'
// folder, and it is stored as "OldDir" after OK and Cancel alike.
void ShowOpenVideosDialog(AppState& state);

// One open (mode 1) or save (any other mode) dialog for a single file. Returns
// the chosen full path, or "" on Cancel. On OK, outFolder = the chosen file's
// folder with its final "/"; on Cancel it is left as it was. Open refuses
// names that do not exist; save asks before replacing a file.
QString ShowFileDialog(AppState& state, QWidget* owner, int mode, const QString& title, const QString& fileName,
                       const QString& filter, const QString& initDir, const QString& defExt, QString& outFolder);

// The save dialog of a capture, owned by the active window and opened in the
// program's current folder. The chosen full path, or "".
QString ShowSaveDialog(AppState& state, const QString& title, const QString& filter);

// The folder picker titled "Current: " and the folder. True and folder = the
// chosen folder when one was chosen; false and folder unchanged on Cancel.
bool BrowseForFolder(AppState& state, QWidget* owner, QString& folder);

// The colour dialog, opened on `color` (an OLE colour). The chosen colour on
// OK, the given one on Cancel. ApiResult is 1 after OK, 0 otherwise.
std::int32_t PickColor(AppState& state, QWidget* owner, std::int32_t color);

} // namespace marlo::shell
