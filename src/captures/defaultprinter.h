#pragma once

#include <QString>

namespace marlo::platform {
class CRegSettings;
}

namespace marlo::captures {

// `cSetDfltPrinter`: makes a named printer this user's default printer (what
// `lpoptions -d` sets; the server's default for everyone stays as it is) and,
// when released, gives back the default it found at creation.
//
// While a change is outstanding it is written down in the settings store, so
// that a run that ended without its release is put right at the next start
// (finishPendingPrinterRestore).
class cSetDfltPrinter {
public:
    // Remembers this user's default printer of now ("" for none). `store` may
    // be null; then nothing is written down.
    explicit cSetDfltPrinter(platform::CRegSettings* store = nullptr);
    // Release: when this object changed the default and the default is still
    // the one it set, the remembered one comes back (with none remembered,
    // the default it set is taken away again).
    ~cSetDfltPrinter();
    cSetDfltPrinter(const cSetDfltPrinter&) = delete;
    cSetDfltPrinter& operator=(const cSetDfltPrinter&) = delete;

    // Makes `DeviceName` the default. True when the default printer that
    // printing now uses reads back as `DeviceName`: a printer chosen by
    // LPDEST or PRINTER comes first, so then the answer is False even though
    // the per-user default was written. Asking for the printer this object
    // last made the default (at first: the one it found) answers True at once.
    bool SetPrinterAsDefault(const QString& DeviceName);

    const QString& savedDefault() const { return saved_; }
    const QString& currentDefault() const { return current_; }

private:
    // Writes down that the default is being set to `setTo`; outstanding
    // while that differs from the remembered default.
    void note(const QString& setTo);

    platform::CRegSettings* store_;
    QString saved_;
    QString current_;
    bool changed_ = false;
};

// Finishes a restore that an earlier run wrote down but never did: when this
// user's default is still the printer that run set, the one before it comes
// back. The note is cleared either way.
void finishPendingPrinterRestore(platform::CRegSettings& store);

} // namespace marlo::captures
