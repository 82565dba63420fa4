#include "captures/defaultprinter.h"

#include "platform/printing.h"
#include "platform/settingsstore.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace marlo::captures {

namespace {

// Where an outstanding change of the default printer is written down.
const QString kSection = QStringLiteral("Printer");
const QString kPending = QStringLiteral("RestorePending");
const QString kRestore = QStringLiteral("RestoreDefault");
const QString kSetTo = QStringLiteral("DefaultSetTo");

// How long the end of the program waits for the default to come back.
constexpr std::chrono::seconds kReleaseWithin{5};

// Puts `previous` back as the user's default while one of `setTo` still is
// it. True when that is settled: put back, or no longer one of them; false
// when the print system could not be asked. Runs off the user-interface
// thread.
bool restoreIfStillSet(const QString& previous, const QStringList& setTo)
{
    const QString now = platform::userDefaultPrinter();
    if (now == previous || !setTo.contains(now))
        return true;
    return platform::setUserDefaultPrinter(previous);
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
    auto settled = std::make_shared<std::atomic<bool>>(false);
    const std::shared_future<void> restored = platform::askPrintSystem<bool>(
        nullptr,
        [previous = last_, saved = saved_, setTo = asked_, settled] {
            if (previous.valid())
                previous.wait();
            settled->store(restoreIfStillSet(saved, setTo));
            return settled->load();
        },
        {});
    // Settled in time: nothing is left for the next start. (The event loop
    // has ended by now, so the outcome is read here, not from an answer.)
    if (restored.wait_for(kReleaseWithin) == std::future_status::ready && settled->load())
        note(saved_);
}

void cSetDfltPrinter::SetPrinterAsDefault(const QString& DeviceName, std::function<void(bool, const QString&)> done)
{
    if (DeviceName.isEmpty() || DeviceName == current_) {
        if (done)
            done(!DeviceName.isEmpty(), {});
        return;
    }
    // Written down first, so that a run ending at any moment leaves a note.
    note(DeviceName);
    changed_ = true;
    asked_ << DeviceName;
    struct Outcome {
        bool written = false;
        bool ok = false;
        QString error;
    };
    last_ = platform::askPrintSystem<Outcome>(
        &answers_,
        [previous = last_, name = DeviceName] {
            if (previous.valid())
                previous.wait();
            Outcome outcome;
            outcome.written = platform::setUserDefaultPrinter(name, &outcome.error);
            if (outcome.written)
                outcome.ok = platform::defaultPrinter(&outcome.error) == name;
            return outcome;
        },
        [this, name = DeviceName, done = std::move(done)](const Outcome& outcome) {
            if (outcome.written)
                current_ = name;
            else
                note(current_);
            if (done)
                done(outcome.ok, outcome.error);
        });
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

void finishPendingPrinterRestore(platform::CRegSettings& store, QObject* context)
{
    if (store.GetSetting(kSection, kPending, QStringLiteral("False")) != QLatin1String("True"))
        return;
    platform::askPrintSystem<bool>(
        context,
        [previous = store.GetSetting(kSection, kRestore), setTo = store.GetSetting(kSection, kSetTo)] {
            return restoreIfStillSet(previous, {setTo});
        },
        [&store](const bool& settled) {
            if (settled)
                store.SaveSetting(kSection, kPending, QStringLiteral("False"));
        });
}

} // namespace marlo::captures
