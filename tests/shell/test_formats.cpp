/*
 * Tests the shell's capture-format helpers and its time text. It checks the table that turns a
 * format index into a code, a quality factor and a bit depth, and the extension lookup that picks
 * that index from an extension's last three characters. It also checks auto-naming, which takes
 * the first free numbered file, and saving under such a name while other writers compete for the
 * same names. The save tests act as a second program in two ways: through a commit hook that fires
 * at the rename step, and through two threads saving at once. FormatPosition and SecondsToTime are
 * then checked against fixed seconds-to-text pairs.
 */
#include "platform/imaging/filecommit.h"
#include "platform/imaging/picturefile.h"
#include "shell/captureformats.h"
#include "shell/timeformat.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace marlo::shell;

namespace {

// WhatTypeFiles works in place on its three references. Each index from 0 to 6 replaces type with
// its format code and sets factor and bits. Any other index leaves all three untouched, including
// 75, which is itself a code, so the call cannot be applied twice.
TEST(Formats, WhatTypeFilesTable)
{
    struct Case {
        std::int16_t index, format, quality, bits;
    };
    const Case cases[] = {{0, 6, 0, 24}, {1, 10, 2, 24}, {2, 4, 0, 32}, {3, 2, 0, 8},
                          {4, 3, 0, 32}, {5, 75, 0, 24}, {6, 76, 0, 24}};
    for (const Case& c : cases) {
        // The outputs start at -1 so that a field the call forgot to write could never match an
        // expected value by chance.
        std::int16_t type = c.index, factor = -1, bits = -1;
        WhatTypeFiles(type, factor, bits);
        EXPECT_EQ(type, c.format) << c.index;
        EXPECT_EQ(factor, c.quality) << c.index;
        EXPECT_EQ(bits, c.bits) << c.index;
    }
    // The sentinel 9 in factor and bits proves the call writes nothing when the index falls
    // outside the table.
    for (std::int16_t other : {std::int16_t{-1}, std::int16_t{7}, std::int16_t{75}}) {
        std::int16_t type = other, factor = 9, bits = 9;
        WhatTypeFiles(type, factor, bits);
        EXPECT_EQ(type, other);
        EXPECT_EQ(factor, 9);
        EXPECT_EQ(bits, 9);
    }
}

// Only the last three characters count and case matters. "png" without a dot still gives 5,
// ".jpeg" ends in "peg" and so is unknown, ".PNG" fails on case, and "" is too short.
TEST(Formats, IndexComesFromTheLastThreeCharacters)
{
    EXPECT_EQ(formatIndexOfExt(".bmp"), 0);
    EXPECT_EQ(formatIndexOfExt(".jpg"), 1);
    EXPECT_EQ(formatIndexOfExt(".psd"), 6);
    EXPECT_EQ(formatIndexOfExt("png"), 5);
    EXPECT_FALSE(formatIndexOfExt(".jpeg").has_value());
    EXPECT_FALSE(formatIndexOfExt(".PNG").has_value());
    EXPECT_FALSE(formatIndexOfExt("").has_value());
}

// auto1 and auto3 hold data and auto2 is empty, so the first call returns auto2. Once auto2 is
// written, names 1 to 3 are all taken, so the next call gives auto4 and reports 4 through the
// pointer. A new stem starts at 1.
TEST(Formats, AutoNameTakesTheFirstFreeNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("auto1.jpg"), "x"));
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("auto2.jpg"), "")); // zero length counts as free
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("auto3.jpg"), "x"));

    const QString first = AutoName(dir.path(), "auto", ".jpg");
    EXPECT_EQ(first, dir.filePath("auto2.jpg"));
    ASSERT_TRUE(marlo::test::writeFile(first, "saved"));
    std::int64_t n = 0;
    EXPECT_EQ(AutoName(dir.path(), "auto", ".jpg", 1, &n), dir.filePath("auto4.jpg"));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(AutoName(dir.path(), "wpaper", ".jpg"), dir.filePath("wpaper1.jpg"));
    // With 3 as the fourth argument the answer is still auto4, because auto3 holds data.
    EXPECT_EQ(AutoName(dir.path(), "auto", ".jpg", 3), dir.filePath("auto4.jpg"));
}

// captureFormatOfExt joins the lookup and the table. Any extension the lookup rejects (".jpeg",
// ".PNG" or "") gets {6, 0, 24}, the same entry as ".bmp".
TEST(Formats, CaptureFormatOfExtIsTheTableOfItsLastThreeCharacters)
{
    const std::pair<const char*, CaptureFormat> cases[] = {
        {".bmp", {6, 0, 24}},  {".jpg", {10, 2, 24}}, {".tga", {4, 0, 32}}, {".gif", {2, 0, 8}},
        {".tif", {3, 0, 32}},  {".png", {75, 0, 24}}, {".psd", {76, 0, 24}}, {"jpg", {10, 2, 24}},
        {".jpeg", {6, 0, 24}}, {".PNG", {6, 0, 24}},  {"", {6, 0, 24}}, // none named: a bitmap
    };
    for (const auto& [ext, expected] : cases) {
        const CaptureFormat format = captureFormatOfExt(QString::fromLatin1(ext));
        EXPECT_EQ(format.code, expected.code) << ext;
        EXPECT_EQ(format.factor, expected.factor) << ext;
        EXPECT_EQ(format.bits, expected.bits) << ext;
    }
}

// Builds a solid-colour RGB32 picture for the save tests.
QImage filled(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Builds a target of auto<n>.jpg in the folder. Its format is taken from the extension, so the
// encoder settings always match the file name.
AutoNamed jpegsIn(const QString& folder)
{
    AutoNamed where;
    where.folder = folder;
    where.stem = QStringLiteral("auto");
    where.ext = QStringLiteral(".jpg");
    where.format = captureFormatOfExt(where.ext);
    return where;
}

// Another program (or another copy of this one) writes the name this save
// found free while the save is under way: its file stays, the save takes
// the next number. An empty file is free and replaced.
TEST(Formats, AnAutoNamedSaveNeverOverwritesAFileThatAppearsMeanwhile)
{
    QTemporaryDir dir;
    const QImage picture = filled(16, 8, Qt::red);
    {
        // The hook stays installed for the rest of this block. At the Rename step it creates
        // auto1.jpg, but only if the file is absent, so later steps or saves do not rewrite it.
        const marlo::platform::CommitFaultForTesting otherProgram([&](marlo::platform::CommitStep step) {
            if (step == marlo::platform::CommitStep::Rename && !QFile::exists(dir.filePath("auto1.jpg")))
                marlo::test::writeFile(dir.filePath("auto1.jpg"), "the other program's capture");
            return 0;
        });
        // The save picked auto1 as free, but by its rename step auto1 holds data, so it must move
        // on to auto2 and report number 2.
        const AutoSaved saved = saveUnderAutoName(picture, jpegsIn(dir.path()));
        ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
        EXPECT_EQ(saved.path, dir.filePath("auto2.jpg"));
        EXPECT_EQ(saved.number, 2);
    }
    EXPECT_EQ(marlo::test::readFile(dir.filePath("auto1.jpg")), "the other program's capture");
    // queryPictureFile judges by content, so this shows that auto2 really holds a JPEG and not the
    // other program's text.
    EXPECT_EQ(marlo::platform::queryPictureFile(dir.filePath("auto2.jpg")).format, "jpeg");

    // An empty auto3 counts as free: auto1 and auto2 hold data, so the next save lands in auto3
    // and replaces it.
    ASSERT_TRUE(marlo::test::writeFile(dir.filePath("auto3.jpg"), ""));
    const AutoSaved intoEmpty = saveUnderAutoName(picture, jpegsIn(dir.path()));
    ASSERT_TRUE(intoEmpty.ok());
    EXPECT_EQ(intoEmpty.path, dir.filePath("auto3.jpg"));
    EXPECT_EQ(marlo::platform::queryPictureFile(intoEmpty.path).format, "jpeg");
    // Nothing else is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"auto1.jpg", "auto2.jpg", "auto3.jpg"}));
}

// Two savers at once in one folder, as two running copies of the program:
// every capture lands under a name of its own.
TEST(Formats, TwoSaversAtOnceNeverShareAName)
{
    QTemporaryDir dir;
    // Each thread saves 40 pictures, which gives 80 files in total.
    constexpr int kEach = 40;
    // Each picture's red value is its start plus i, so one thread writes reds 0 to 39 and the
    // other 100 to 139. BMP keeps these values exact, which a JPEG might not. ASSERT_TRUE inside
    // the lambda returns only from the lambda.
    const auto saver = [&](int first) {
        AutoNamed where = jpegsIn(dir.path());
        where.ext = QStringLiteral(".bmp");
        where.format = captureFormatOfExt(where.ext);
        for (int i = 0; i < kEach; ++i)
            ASSERT_TRUE(saveUnderAutoName(filled(4, 4, QColor::fromRgb(first + i, 0, 0)), where).ok());
    };
    std::thread one(saver, 0);
    std::thread two(saver, 100);
    one.join();
    two.join();
    // Each file is decoded and the red of its first pixel is collected. If two saves had shared a
    // name, one picture would be lost, so both the file count and the number of distinct reds must
    // reach 80.
    std::set<int> reds;
    const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const marlo::platform::PictureLoad loaded = marlo::platform::loadPicture(dir.filePath(name));
        ASSERT_TRUE(loaded.ok()) << name.toStdString();
        reds.insert(qRed(loaded.picture.pixel(0, 0)));
    }
    EXPECT_EQ(names.size(), 2 * kEach);
    EXPECT_EQ(reds.size(), std::size_t{2 * kEach});
}

TEST(Formats, FormatPosition)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"}, {59.6, "00:01:00"}, {3599.6, "01:00:00"}, {3725, "01:02:05"},
        {0.5, "00:00:00"}, {1.5, "00:00:02"}, {2.5, "00:00:02"}, {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatPosition(seconds), text) << seconds;
}

// The clock wraps at a day: 86400 prints as 00:00:00, and 90061 (that is, 86400 + 3661) prints as
// 01:01:01.
TEST(Formats, SecondsToTime)
{
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"}, {3661, "01:01:01"}, {86399, "23:59:59"}, {86400, "00:00:00"}, {90061, "01:01:01"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SecondsToTime(seconds), text) << seconds;
}

} // namespace
