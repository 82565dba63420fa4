#include "captures/defaultprinter.h"

#include "platform/printing.h"
#include "platform/settingsstore.h"

namespace marlo::captures {

namespace {

// Where an outstanding change of the default printer is written down.
const QString kSection = QStringLiteral("Printer");
const QString kPending = QStringLiteral("RestorePending");
const QString kRestore = QStringLiteral("RestoreDefault");
const QString kSetTo = QStringLiteral("DefaultSetTo");

// Puts `previous` back as the user's default while `setTo` still is it.
void restoreIfStillSet(const QString& previous, const QString& setTo)
{
    if (platform::userDefaultPrinter() == setTo)
        platform::setUserDefaultPrinter(previous);
}

} // namespace

cSetDfltPrinter::cSetDfltPrinter(platform::CRegSettings* store)
    : store_(store)
    , saved_(platform::userDefaultPrinter())
    , current_(saved_)
{
}

cSetDfltPrinter::~cSetDfltPrinter()
{
    if (!changed_)
        return;
    if (current_ != saved_)
        restoreIfStillSet(saved_, current_);
    note(saved_);
}

bool cSetDfltPrinter::SetPrinterAsDefault(const QString& DeviceName)
{
    if (DeviceName == current_ && !DeviceName.isEmpty())
        return true;
    if (DeviceName.isEmpty())
        return false;
    // Written down first, so that a run ending at any moment leaves a note.
    note(DeviceName);
    if (!platform::setUserDefaultPrinter(DeviceName)) {
        note(current_);
        return false;
    }
    current_ = DeviceName;
    changed_ = true;
    return platform::defaultPrinter() == DeviceName;
}

void cSetDfltPrinter::note(const QString& setTo)
{
    if (store_ == nullptr)
        return;
    const bool pending = setTo != saved_;
    if (pending) {
        store_->SaveSetting(kSection, kRestore, saved_);
        store_->SaveSetting(kSection, kSetTo, setTo);
    }
    store_->SaveSetting(kSection, kPending, pending ? QStringLiteral("True") : QStringLiteral("False"));
}

void finishPendingPrinterRestore(platform::CRegSettings& store)
{
    if (store.GetSetting(kSection, kPending, QStringLiteral("False")) != QLatin1String("True"))
        return;
    restoreIfStillSet(store.GetSetting(kSection, kRestore), store.GetSetting(kSection, kSetTo));
    store.SaveSetting(kSection, kPending, QStringLiteral("False"));
}

} // namespace marlo::captures
