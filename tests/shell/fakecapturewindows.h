/*
 * Stands in for the capture window service with plain lists. Opening a capture appends a view,
 * makes it the active one and gives it the next handle. Lookups skip views marked closed. The
 * watermark and replace questions answer at once from preset fields and record that they were
 * asked. open() is a shortcut that opens a picture as if it came from the player.
 */
#pragma once

#include "shell/capturehost.h"

#include <QImage>

#include <memory>
#include <vector>

namespace marlo::test {

struct FakeCaptureView : shell::CaptureView {
    shell::KidHandle id = 0;
    QImage lead1;
    bool closed = false;
    int printed = 0;
    shell::KidHandle handle() const override { return id; }
    QImage picture() const override { return lead1; }
    QImage clipPicture() const override { return lead1; }
    void setPicture(const QImage& picture) override { lead1 = picture; }
    // The destination size equals the picture's pixel size.
    QSizeF destinationSize() const override { return QSizeF(lead1.size()); }
    void PrintMe() override { ++printed; }
    void closeWindow() override { closed = true; }
};

// Capture windows without windows: opened captures are views in a list, the
// gallery is a list of pictures, the dialogs answer as scripted.
struct FakeCaptureWindows : shell::CaptureWindows {
    std::vector<std::unique_ptr<FakeCaptureView>> views;
    std::vector<QImage> gallery;
    FakeCaptureView* active = nullptr;
    int watermarkAsked = 0;
    QString watermarkAnswer;           // put into *watermarkText when not empty
    QString* watermarkText = nullptr;
    bool replaceAnswer = false;
    std::vector<QString> replaceAsked;

    // A closed active view counts as no active capture.
    shell::CaptureView* activeCapture() override { return active != nullptr && !active->closed ? active : nullptr; }
    shell::CaptureView* capture(shell::KidHandle handle) override
    {
        for (auto& view : views) {
            if (view->id == handle && !view->closed)
                return view.get();
        }
        return nullptr;
    }
    std::vector<shell::CaptureOrigin> origins;  // of each window opened
    void openCaptureWindow(shell::CaptureOrigin origin, const QImage& picture) override
    {
        origins.push_back(origin);
        auto view = std::make_unique<FakeCaptureView>();
        // Handles start at 1 and follow the opening order, so the default handle 0 never matches
        // an opened view.
        view->id = views.size() + 1;
        view->lead1 = picture;
        active = view.get();
        views.push_back(std::move(view));
    }
    void addToGallery(const QImage& picture) override { gallery.push_back(picture); }
    void askWatermarkText(std::function<void()> done) override
    {
        ++watermarkAsked;
        // An empty answer leaves the text unchanged, as a cancelled dialog would. The done
        // callback runs at once either way.
        if (watermarkText != nullptr && !watermarkAnswer.isEmpty())
            *watermarkText = watermarkAnswer;
        done();
    }
    void askReplace(const QString& path, std::function<void(bool)> answer) override
    {
        replaceAsked.push_back(path);
        // Every replace question gets the same scripted answer, given synchronously.
        answer(replaceAnswer);
    }
    FakeCaptureView* open(const QImage& picture)
    {
        openCaptureWindow(shell::CaptureOrigin::Player, picture);
        return active;
    }
};

} // namespace marlo::test
