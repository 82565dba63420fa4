#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>

namespace marlo::platform {
class CRegSettings;
}

namespace marlo::captures {

// `cSetDfltPrinter`: makes a named printer this user's default printer (what
// `lpoptions -d` sets; the server's default for everyone stays as it is) and,
// when released, gives back the default it found at creation.
//
// The print system is asked off the user-interface thread; the object itself
// lives on that thread. While a change is outstanding it is written down in
// the settings store, so that a run that ended without its release (or whose
// release the print system did not let finish) is put right at the next start
// (finishPendingPrinterRestore).
class cSetDfltPrinter {
public:
    // Remembers this user's default printer of now ("" for none). `store` may
    // be null; then nothing is written down.
    explicit cSetDfltPrinter(platform::CRegSettings* store = nullptr);
    // Release: when this object changed the default and the default is still
    // one it set, the remembered one comes back (with none remembered, the
    // default it set is taken away again). It runs after every change still
    // out and is waited for at most kReleaseWithin, so the end of the program
    // never hangs on the print system; one that did not finish stays written
    // down for the next start.
    ~cSetDfltPrinter();
    cSetDfltPrinter(const cSetDfltPrinter&) = delete;
    cSetDfltPrinter& operator=(const cSetDfltPrinter&) = delete;

    // Makes `DeviceName` the default. `done` runs later on the user-interface
    // thread, never after this object has gone: True when the default printer
    // that printing now uses reads back as `DeviceName` (a printer chosen by
    // LPDEST or PRINTER comes first, so then the answer is False even though
    // the per-user default was written), else False with the print system's
    // reason when it gave one. Asking for the printer this object last made
    // the default (at first: the one it found) answers True at once, without
    // asking anything. Changes asked for while one is out follow it in order.
    void SetPrinterAsDefault(const QString& DeviceName, std::function<void(bool ok, const QString& why)> done);

    const QString& savedDefault() const { return saved_; }
    const QString& currentDefault() const { return current_; }

private:
    // Writes down that the default is being set to `setTo`; outstanding
    // while that differs from the remembered default.
    void note(const QString& setTo);

    platform::CRegSettings* store_;
    QString saved_;
    QString current_;
    // Every printer this object asked to make the default.
    QStringList asked_;
    bool changed_ = false;
    // The last change sent to the print system; the next one waits for it.
    std::shared_future<void> last_;
    // The answers of the print system are delivered while this lives.
    QObject answers_;
};

// Finishes a restore that an earlier run wrote down but never did: when this
// user's default is still the printer that run set, the one before it comes
// back. The print system is asked off the user-interface thread; the note is
// cleared once that is settled, on `context`'s thread and only while
// `context` (which the store must outlive) is there.
void finishPendingPrinterRestore(platform::CRegSettings& store, QObject* context);

} // namespace marlo::captures
