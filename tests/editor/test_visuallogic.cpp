/*
 * Tests the editor's logic on its own, apart from any window: where a picture is placed in the
 * view, the step-back history of the pictures, the ranges and number reading of the twelve
 * adjustment rows, reading and writing the settings file, the choices of the colour depth dialog,
 * and graphic file loading. The VisualSession tests run commands on a worker and use qWaitFor to
 * wait until the session is no longer busy. They check that only one command runs at a time, that
 * a preview is ended by a command, and that only a successful result changes the pictures.
 */
#include "editor/visuallogic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <limits>
#include <optional>

using namespace marlo::editor;

namespace {

QImage filled(int w, int h, QRgb colour)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A failed ASSERT inside a void helper returns only from the helper, so the test goes on with the
// file as it was.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(VisualDisplay, LargerIsStretchedOtherwiseActualSize)
{
    const QSize view(265, 184);
    // The view is 265 x 184. A picture wider only (400 x 100) or taller only (100 x 300) is
    // stretched over the whole view, and so is one of exactly the view's size. A smaller one keeps
    // its own size at the corner.
    struct Case { QSize picture; QRect expected; } cases[] = {
        {{400, 100}, QRect(0, 0, 265, 184)},
        {{265, 184}, QRect(0, 0, 265, 184)},
        {{100, 300}, QRect(0, 0, 265, 184)},
        {{100, 50}, QRect(0, 0, 100, 50)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(effectPlacement(c.picture, view), c.expected) << c.picture.width() << "x" << c.picture.height();
}

TEST(VisualPictures, BackTwiceAndUndoToThenBack)
{
    const QImage start = filled(4, 4, qRgb(1, 1, 1)), a = filled(4, 4, qRgb(2, 2, 2)),
                 b = filled(4, 4, qRgb(3, 3, 3));
    // Effect is the working picture and Back1 is the single step back, so a second back() in a row
    // leaves Effect where the first one put it.
    VisualPictures p;
    p.load(start);
    p.commit(a, true);
    p.commit(b, true);
    p.back();
    EXPECT_EQ(p.Effect, a);
    p.back();
    EXPECT_EQ(p.Effect, a);

    // The commit saves Effect a as the step back; undoTo then returns to the loaded picture, and
    // the later back() still leads to a.
    p.commit(b, true);
    p.undoTo(); // the checkpoint is still the loaded picture
    EXPECT_EQ(p.Effect, start);
    p.back();
    EXPECT_EQ(p.Effect, a);

    // set() takes the current picture, a, as the undo checkpoint, and original() puts the loaded
    // picture back as the checkpoint.
    p.set();
    EXPECT_EQ(p.Undos, a);
    p.original();
    EXPECT_EQ(p.Undos, start);
    p.commit(b, false); // a rotation keeps no step back
    EXPECT_EQ(p.Back1, a);
}

TEST(AdjustmentRows, ClampRememberAndBlankSigned)
{
    // Row 0 is limited to 1000 and row 4 to at least 1, so 2000 is stored as 1000 and 0 as 1.
    AdjustmentValues rows;
    EXPECT_EQ(rows.value(4), 100);
    rows.setValue(0, 2000);
    EXPECT_EQ(rows.value(0), 1000);
    rows.setValue(4, 0);
    EXPECT_EQ(rows.value(4), 1);
    rows.reAnswer(0);
    EXPECT_EQ(rows.value(0), 0);
    // After showAnswer, reAnswer(4) returns to the 1 that row 4 held at that moment, not to its
    // starting value of 100.
    rows.showAnswer();
    rows.setValue(4, 150);
    rows.reAnswer(4);
    EXPECT_EQ(rows.value(4), 1);
    EXPECT_EQ(blankSigned(0), QStringLiteral(" 0"));
    EXPECT_EQ(blankSigned(-45), QStringLiteral("-45"));
}

// The leading number, decimals and exponent included, rounded as the slider
// takes it; blanks anywhere are passed over.
TEST(AdjustmentRows, ReadsTheLeadingNumber)
{
    // The cases fix these rules: halves round to the even neighbour (2.5 gives 2, -3.5 gives -4);
    // an &H prefix reads hexadecimal (&H10 gives 16); a sign followed by another sign gives 0; a
    // value too large for an int saturates at the int limits.
    struct Case { const char* text; int number; } cases[] = {
        {"", 0}, {"x", 0}, {"12abc", 12}, {" 0", 0}, {"-45", -45}, {"+7", 7}, {"  300  ", 300},
        {"1 2", 12}, {"- 5", -5}, {"5-3", 5}, {"2.9", 3}, {"3.7", 4}, {"2.5", 2}, {"-3.5", -4},
        {"1e2", 100}, {"1e", 1}, {"1.5x", 2}, {"&H10", 16}, {"-", 0}, {"+-5", 0},
        {"99999999999999999999", std::numeric_limits<int>::max()},
        {"-99999999999999999999", std::numeric_limits<int>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readLeadingNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

// A number outside the row's range is replaced by the nearer limit,
// blank-signed; one inside is left alone.
TEST(AdjustmentRows, BoxOutsideTheRangeTakesTheLimit)
{
    // The range is checked before rounding: 1000.4 and 0.6 are replaced although they round into
    // range, while 1.4 is left alone. Text that reads as 0 is replaced only where 0 is out of
    // range, as in row 4.
    struct Case { int row; const char* text; std::optional<QString> replaced; } cases[] = {
        {0, "2000", QStringLiteral(" 1000")}, {0, "-5000", QStringLiteral("-1000")}, {0, "", std::nullopt},
        {0, "1000", std::nullopt},           {4, "", QStringLiteral(" 1")},        {4, "0", QStringLiteral(" 1")},
        {4, " 1", std::nullopt},             {6, "1", QStringLiteral(" 2")},       {11, "x", std::nullopt},
        {2, "-181", QStringLiteral("-180")}, {0, "1e4", QStringLiteral(" 1000")}, {0, "1000.4", QStringLiteral(" 1000")},
        {4, "0.6", QStringLiteral(" 1")}, {4, "1.4", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boxLimitText(c.row, QString::fromLatin1(c.text)), c.replaced) << c.row << " " << c.text;
}

// The texts of the rows as the file gives them; what they mean is read as
// from a row's box.
TEST(AdjustmentSettings, ReadsTheFirstTwelveNonBlankLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kSettingsFileName));
    QByteArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve += QByteArray::number(i + 1) + "\n";
    // lastIndexOf from size - 2 skips the final newline and finds the one before "12", so the
    // result keeps the lines from 1 through 11 together with their newlines.
    const QByteArray eleven = twelve.left(twelve.lastIndexOf('\n', twelve.size() - 2) + 1);
    // A single line of 10 MB with no newline; the read still returns a value, but row 0 is empty.
    QByteArray big(10 * 1024 * 1024, '7');
    struct Case {
        const char* name;
        QByteArray bytes;
        int row;
        std::optional<QString> text; // nullopt: nothing read, every row stays
    } cases[] = {
        {"blank lines and blanks", "\n  \n 300 \n\n" + twelve, 0, QStringLiteral("300")},
        {"blank lines between", "1\n\n   \n  2\t\n" + twelve, 1, QStringLiteral("2")},
        {"eleven lines", eleven, 11, QString()},
        {"thirteen lines", twelve + "99\n", 11, QStringLiteral("12")},
        {"not a plain number", "12abc\nx\n1e5\n", 0, QStringLiteral("12abc")},
        {"non-numeric", "12abc\nx\n", 1, QStringLiteral("x")},
        {"crlf", "-45\r\n-46\r\n-47\r\n", 2, QStringLiteral("-47")},
        {"only blank lines", "\n \r\n\n", 0, QString()},
        {"10 MB", big, 0, QString()},
        {"binary", QByteArray("\x01\xff\x00\x80zz", 6), 3, QString()},
        {"empty file", QByteArray(), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        const auto read = readAdjustmentSettings(path);
        ASSERT_EQ(read.has_value(), c.text.has_value()) << c.name;
        if (read) {
            EXPECT_EQ((*read)[c.row], *c.text) << c.name;
        }
    }
    EXPECT_FALSE(readAdjustmentSettings(dir.filePath(QStringLiteral("missing.ini"))).has_value());
}

TEST(AdjustmentSettings, SaveRoundTripsAndFailureKeepsOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kSettingsFileName));
    AdjustmentValues rows;
    rows.setValue(2, -45);
    QString error;
    ASSERT_TRUE(writeAdjustmentSettings(path, rows.values(), &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the twelve rows in order, each ending in CRLF; every row has its default
    // value except row 2, which holds -45.
    EXPECT_EQ(file.readAll(), QByteArray("0\r\n0\r\n-45\r\n0\r\n100\r\n100\r\n2\r\n2\r\n3\r\n2\r\n3\r\n3\r\n"));
    file.close();

    // A folder that cannot be made: the save fails and says why.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    writeFile(notAFolder, "x");
    // A regular file stands where the folder should be, so the path below it can be neither made
    // nor written.
    EXPECT_FALSE(writeAdjustmentSettings(notAFolder + QStringLiteral("/Settings.Ini"), rows.values(), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    const QString inLocked = locked + QStringLiteral("/Settings.Ini");
    writeFile(inLocked, "old");
    // With only read and search rights for the owner, no file can be created in the folder, so the
    // write must fail and leave "old" untouched.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A process that can still create a file here ignores the folder rights, so the rest of the
    // test would prove nothing and is skipped.
    if (QFile(locked + QStringLiteral("/probe")).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    error.clear();
    EXPECT_FALSE(writeAdjustmentSettings(inLocked, rows.values(), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile old(inLocked);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Gives back the write right so that QTemporaryDir can delete the folder's contents.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ColorResChoice, OpensOnTheDepthAndPassesTheChoice)
{
    // Each case lists the bits, palette, dither and colour count chosen at opening. Depths of 8
    // bits or fewer are raised to 1, 4 or 8 bits, with palette 1, dither 1 and 2^bits colours.
    // Deeper pictures go to 16 or 24 bits (12 gives 16, 48 gives 24), with palette 4, dither 0 and
    // a colour count of 0.
    struct Case { int depth; int bits, palette, dither, colours; } cases[] = {
        {24, 24, 4, 0, 0}, {8, 8, 1, 1, 256}, {2, 4, 1, 1, 16}, {12, 16, 4, 0, 0}, {48, 24, 4, 0, 0}, {1, 1, 1, 1, 2},
    };
    for (const Case& c : cases) {
        ColorResChoice choice(c.depth);
        EXPECT_EQ(choice.bits(), c.bits) << c.depth;
        EXPECT_EQ(choice.palette(), c.palette) << c.depth;
        EXPECT_EQ(choice.dither(), c.dither) << c.depth;
        EXPECT_EQ(choice.colours(), c.colours) << c.depth;
    }
    ColorResChoice choice(8);
    // Above 8 bits the high palette list is the one that applies.
    choice.selectBits(16);
    choice.selectHighPalette(0);
    EXPECT_EQ(choice.palette(), 0);
    EXPECT_EQ(choice.dither(), 0); // above 8 bits no dithering is passed
    // Back at 4 bits the low palette and the dither are passed on as chosen, and the colour count
    // follows the bits: 2^4 = 16.
    choice.selectBits(4);
    choice.selectLowPalette(2);
    choice.selectDither(4);
    EXPECT_EQ(choice.palette(), 2);
    EXPECT_EQ(choice.dither(), 4);
    EXPECT_EQ(choice.colours(), 16);
}

TEST(OpenGraphic, FailureGivesEmptyPictureAndReason)
{
    QTemporaryDir dir;
    // The upper-case suffixes show that the file's content decides the result: the bad.JPG holds
    // text and fails, while a real JPEG named .JPEG opens.
    const QString bad = dir.filePath(QStringLiteral("bad.JPG"));
    writeFile(bad, "not a picture");
    QString error;
    EXPECT_TRUE(loadGraphicFile(bad, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    const QString good = dir.filePath(QStringLiteral("good.JPEG"));
    ASSERT_TRUE(filled(8, 6, qRgb(10, 200, 30)).save(good, "JPG"));
    EXPECT_EQ(loadGraphicFile(good, &error).size(), QSize(8, 6));
}

#include "editor/visualsession.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

TEST(VisualSession, OneCommandAtATimeAndOnlySuccessChangesThePictures)
{
    VisualSession session;
    const QImage start = filled(8, 8, qRgb(10, 20, 30));
    session.load(start);

    std::atomic<bool> release{false};
    // The command waits on the flag in the worker, which keeps the session busy while the refusals
    // below are checked.
    ASSERT_TRUE(session.run([&release](const QImage& picture, const Progress&) {
        while (!release)
            QThread::msleep(1);
        return invert(picture);
    }, true));
    EXPECT_TRUE(session.busy());
    // Both a row and a step back are refused outright while the first command runs, not queued.
    EXPECT_FALSE(session.applyRow(0)); // refused while the first runs
    EXPECT_FALSE(session.checkpoint(&VisualPictures::back));
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.busy(); }, 5000));
    // invert maps each channel x to 255 - x, so (10, 20, 30) becomes (245, 235, 225).
    EXPECT_EQ(session.pictures.Effect.pixel(0, 0), qRgb(245, 235, 225));
    EXPECT_EQ(session.pictures.Back1, start);

    QSignalSpy failed(&session, &VisualSession::failed);
    const QImage before = session.pictures.Effect;
    // A result with a null picture and an error is reported once through `failed`, with the fixed
    // text for that error, and both Effect and Back1 stay as they were.
    ASSERT_TRUE(session.run([](const QImage&, const Progress&) {
        return EditResult{QImage(), EditError::NotEnoughMemory};
    }, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.busy(); }, 5000));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QString::fromLatin1(kNotEnoughMemoryText));
    EXPECT_EQ(session.pictures.Effect, before);
    EXPECT_EQ(session.pictures.Back1, start);
}

TEST(VisualSession, ACommandDuringThePreviewEndsItAndWorksOnTheWork)
{
    VisualSession session;
    const QImage work = filled(8, 8, qRgb(0, 0, 0));
    session.load(work);
    // The preview changes only what is shown (4 x 4); the working picture is still the 8 x 8 black
    // one.
    ASSERT_TRUE(session.startPreview(filled(4, 4, qRgb(255, 0, 0))));
    EXPECT_EQ(session.shown().size(), QSize(4, 4));
    EXPECT_EQ(session.pictures.Effect, work);
    // Running a command ends the preview at once, and the command works on the black working
    // picture, so what is shown afterwards is white.
    ASSERT_TRUE(session.run([](const QImage& picture, const Progress& p) { return invert(picture, p); }, true));
    EXPECT_FALSE(session.previewing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.busy(); }, 5000));
    EXPECT_EQ(session.shown().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(session.pictures.Back1, work);
    // A null picture is refused as a preview.
    EXPECT_FALSE(session.startPreview(QImage()));
}

TEST(VisualSession, RowAppliesItsValueThenReturnsAndFiltersPickTheirCode)
{
    VisualSession session;
    session.load(filled(8, 8, qRgb(100, 100, 100)));
    session.rows.setValue(4, 150);
    // The row goes back to its remembered 100 as soon as the command is started, before it
    // finishes, while the command itself runs with 150.
    ASSERT_TRUE(session.applyRow(4));
    EXPECT_EQ(session.rows.value(4), 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.busy(); }, 5000));
    EXPECT_EQ(session.pictures.Effect, gamma(session.pictures.Back1, 150).picture);

    // Each case maps a button, direction and compass choice to the filter code that
    // VisualSession::filterCode must return.
    struct Case { int button, direction, compass, code; } cases[] = {
        {0, 0, 3, 22}, {0, 1, 0, 23}, {1, 0, 1, 24}, {1, 1, 2, 25}, {2, 0, 2, 27}, {2, 1, 2, 28},
        {3, 1, 0, 10}, {3, 0, 1, 14}, {3, 1, 2, 8}, {3, 0, 3, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisualSession::filterCode(c.button, c.direction, c.compass), c.code) << c.button << c.direction << c.compass;
}
