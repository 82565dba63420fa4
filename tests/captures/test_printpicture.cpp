#include "../cupssupport.h"
#include "../shell/capturefakes.h"

#include "captures/printpicture.h"
#include "captures/viewer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <cstdlib>
#include <memory>

using namespace marlo;
using namespace marlo::captures;

namespace {

// ---- The page geometry, no printer needed ----

TEST(PageGeometry, PaperSizes)
{
    // kind is the paper code, paper the size the layout uses in millimetres, and known whether
    // paperMillimetres recognises the code.
    struct Case {
        std::int32_t kind;
        QSize paper; // laid out
        bool known;
    };
    // Codes 7 and -1 are unknown: the layout falls back to A4 210 x 297, paperMillimetres gives no
    // value and GetPaperWH reports 0 x 0; PaperCustom alone takes the 100 x 150 passed in.
    const Case cases[] = {
        {PaperCustom, {100, 150}, true}, {PaperA5, {148, 210}, true}, {PaperA4, {210, 297}, true},
        {PaperA3, {297, 420}, true},     {PaperB4, {250, 354}, true}, {PaperB5, {182, 257}, true},
        {PaperQuarto, {215, 275}, true}, {7, {210, 297}, false},      {-1, {210, 297}, false},
    };
    shell::AppState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(pagePaperMillimetres(c.kind, 100, 150), c.paper);
        EXPECT_EQ(paperMillimetres(c.kind, 100, 150).has_value(), c.known);

        // A fresh control per case, so no setting from an earlier case carries over.
        AAPrintPicture control(state);
        control.setPaperSize(c.kind);
        control.setPaperWidth(100);
        control.setPaperHeight(150);
        std::int16_t width = 0;
        std::int16_t height = 0;
        control.GetPaperWH(width, height);
        EXPECT_EQ(QSize(width, height), c.known ? c.paper : QSize(0, 0));
    }
}

// Sizes are truncated, not rounded: 210 mm / 25.4 * 96 = 793.7 gives 793 and 297 mm gives 1122.5,
// so 1122.
TEST(PageGeometry, CanvasIsThePrintablePartInScreenPixels)
{
    // A4 without margins: 210 x 297 mm at 96 pixels an inch.
    EXPECT_EQ(canvasSize({210, 297}, {}, false), QSize(793, 1122));
    // The preview is 420 narrower and 780 lower.
    EXPECT_EQ(canvasSize({210, 297}, {}, true), QSize(373, 342));
    // 4.23 mm margins all round (the PDF queue's) take 16 pixels each side.
    EXPECT_EQ(canvasSize({210, 297}, {4.23, 4.23, 4.23, 4.23}, false), QSize(761, 1090));
    // Custom 100 x 150 mm; a page too small for the preview keeps one pixel.
    EXPECT_EQ(canvasSize({100, 150}, {}, false), QSize(377, 566));
    // 377 - 420 and 566 - 780 are both negative and are clamped to 1.
    EXPECT_EQ(canvasSize({100, 150}, {}, true), QSize(1, 1));
}

TEST(PageGeometry, NineAlignments)
{
    // Odd canvas sizes make the centring halves fractional: (101 - 20) / 2 = 40.5 becomes 40 and
    // (51 - 10) / 2 = 20.5 becomes 20.
    const QSize canvas(101, 51);
    const QSize picture(20, 10);
    // dx = 81, dy = 41: the odd pixel of the half goes to the right and down.
    const QPoint expected[] = {{0, 0},  {40, 0},  {81, 0},  {0, 20}, {40, 20},
                               {81, 20}, {0, 41}, {40, 41}, {81, 41}};
    // Alignments run row by row: 0 to 2 along the top, 3 to 5 through the middle, 6 to 8 along the
    // bottom.
    for (std::int32_t align = 0; align < 9; ++align) {
        SCOPED_TRACE(align);
        EXPECT_EQ(picturePlace(align, canvas, picture), expected[align]);
        EXPECT_EQ(pictureRect(align, canvas, picture, false), QRect(expected[align], picture));
        // Stretch ignores the alignment and fills the whole canvas.
        EXPECT_EQ(pictureRect(align, canvas, picture, true), QRect(QPoint(0, 0), canvas));
    }
    // Out-of-range alignments fall back to the top-left corner.
    EXPECT_EQ(picturePlace(9, canvas, picture), QPoint(0, 0));
    EXPECT_EQ(picturePlace(-1, canvas, picture), QPoint(0, 0));
    // Wider than the canvas: centred shows its middle, right-aligned cuts its left.
    EXPECT_EQ(picturePlace(TopCenter, {100, 100}, {151, 10}), QPoint(-26, 0));
    EXPECT_EQ(picturePlace(TopRight, {100, 100}, {151, 10}), QPoint(-51, 0));
}

// qGray returns a pixel's level unchanged only when its three channels are equal, so these checks
// also need a grey result. The levels are 0.299, 0.587 and 0.114 of 255, rounded.
TEST(PageGeometry, GreyUsesTheWeightsOfTheColours)
{
    QImage picture(3, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 255));
    const QImage grey = greyPicture(picture);
    EXPECT_EQ(qGray(grey.pixel(0, 0)), 76);
    EXPECT_EQ(qGray(grey.pixel(1, 0)), 150);
    EXPECT_EQ(qGray(grey.pixel(2, 0)), 29);
}

// ---- The preview ----

struct PreviewTest : ::testing::Test {
    // state is declared before control, which takes a reference to it, so it is constructed first
    // and destroyed last.
    shell::AppState state;
    AAPrintPicture control{state};
    void SetUp() override
    {
        // No print server: the margins stay 0 and the preview still comes.
        setenv("CUPS_SERVER", "127.0.0.1:9", 1);
    }
    void TearDown() override { unsetenv("CUPS_SERVER"); }
};

TEST_F(PreviewTest, ShowsThePictureAtItsPlaceOnTheShrunkPage)
{
    // Counts MarginReaded emissions; the unreachable server must raise none.
    int raised = 0;
    QString notRead;
    QObject::connect(&control, &AAPrintPicture::MarginReaded, [&raised](QMarginsF) { ++raised; });
    QObject::connect(&control, &AAPrintPicture::MarginNotRead, [&notRead](const QString& why) { notRead = why; });
    control.setPicture(test::testFrame(102, 68, Qt::blue));
    control.setAlign(BottomRight);
    control.GetPrinterMargin();
    // GetPrinterMargin answers through a signal, so the test waits for MarginNotRead for up to 30
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notRead.isEmpty(); }, 30000));
    EXPECT_EQ(notRead, "The print system (CUPS at 127.0.0.1:9) cannot be reached.");
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(control.margins(), QMarginsF());
    const QImage preview = control.GetPreview();
    ASSERT_EQ(preview.size(), QSize(373, 342));
    // With zero margins, BottomRight puts the 102 x 68 picture at 373 - 102 = 271, 342 - 68 = 274.
    EXPECT_EQ(test::inkBox(preview), QRect(373 - 102, 342 - 68, 102, 68));

    control.setStretch(true);
    EXPECT_EQ(test::inkBox(control.GetPreview()), QRect(0, 0, 373, 342));

    // A print lays the page out unshrunk once; the flag is cleared for the next.
    state.PrintingNow = true;
    EXPECT_EQ(control.GetPreview().size(), QSize(793, 1122));
    EXPECT_FALSE(state.PrintingNow);
    EXPECT_EQ(control.GetPreview().size(), QSize(373, 342));
}

TEST_F(PreviewTest, TheMarginsComeFromTheDefaultPrinter)
{
    // Uses the local print server; LPDEST makes the PDF queue this process's default printer.
    unsetenv("CUPS_SERVER");
    MARLO_REQUIRE_PDF_QUEUE();
    setenv("LPDEST", test::kPdfQueue, 1);
    std::optional<QMarginsF> read;
    QObject::connect(&control, &AAPrintPicture::MarginReaded, [&read](QMarginsF margins) { read = margins; });
    control.GetPrinterMargin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 30000));
    unsetenv("LPDEST");
    // The expected margins are read straight from the queue's A4 page, independently of the
    // control.
    const std::optional<platform::PrinterPage> page = platform::printerPage(QString::fromLatin1(test::kPdfQueue), {210, 297});
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*read, page->marginsMm);
    EXPECT_EQ(control.margins(), page->marginsMm);
    EXPECT_EQ(control.GetPreview().size(), canvasSize({210, 297}, page->marginsMm, true));
}

TEST_F(PreviewTest, CutsAPictureLargerThanThePage)
{
    // TopRight puts the 500-wide picture at x = 373 - 500 = -127, so only its rightmost 373
    // columns and all 100 rows show.
    control.setPicture(test::testFrame(500, 100, Qt::blue));
    control.setAlign(TopRight);
    EXPECT_EQ(test::inkBox(control.GetPreview()), QRect(0, 0, 373, 100));
}

// ---- Printing for real, through the PDF queue ----

struct PrintTest : ::testing::Test {
    test::CaptureFixture f;
    // Holds the pages rendered from each job's PDF.
    QTemporaryDir scratch;

    void SetUp() override
    {
        // The PDF queue is this process's default printer; the machine's own
        // default is left alone.
        setenv("LPDEST", test::kPdfQueue, 1);
        unsetenv("CUPS_SERVER");
    }
    void TearDown() override
    {
        unsetenv("LPDEST");
        unsetenv("CUPS_SERVER");
    }

    // Prints through a capture window and waits for the outcome.
    ViewerLogic& printed(const QImage& picture, std::int16_t position, bool stretch = false, bool bw = false,
                         bool highQ = true)
    {
        // The print path reads HighQ and BW from the stored settings, so they are stored here
        // rather than set on the state.
        f.store("HighQ", highQ ? QStringLiteral("True") : QStringLiteral("False"));
        f.store("BW", bw ? QStringLiteral("True") : QStringLiteral("False"));
        f.state.PPosition = position;
        // Each window gets a distinct handle from 100 up and stays alive in windows, so the
        // returned reference holds and a print still in flight can report.
        windows.push_back(std::make_unique<ViewerLogic>(f.state, f.services, 100 + windows.size()));
        ViewerLogic& viewer = *windows.back();
        viewer.Load(shell::CaptureOrigin::Player, picture);
        viewer.printPicture().setStretch(stretch);
        // Snapshot of the message count and a cleared status line, so the wait below sees only
        // this print's outcome.
        const std::size_t messages = f.messages.shown.size();
        f.main.statusText[0].clear();
        viewer.PrintMe(nullptr);
        EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 0) << "Print Frame stays off while the page is built";
        // Returns once a status text or a new message appears, or after 30 seconds.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !f.main.statusText[0].isEmpty() || f.messages.shown.size() > messages; }, 30000));
        return viewer;
    }

    int jobIdFromStatus() const
    {
        const QRegularExpression job(QStringLiteral("^Printed on PDF, job (\\d+)$"));
        const QRegularExpressionMatch match = job.match(f.main.statusText[0]);
        // Gives 0 when the status is not a PDF success line; callers assert the job is greater
        // than 0.
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }

    // Declared after f, so the windows, which use f.state and f.services, are destroyed before the
    // fixture.
    std::vector<std::unique_ptr<ViewerLogic>> windows;
};

// The PDF queue's A4 page leaves this much unprintable all round, in pixels at 96 dpi.
int pdfQueueMarginPixels()
{
    const std::optional<platform::PrinterPage> page = platform::printerPage(QString::fromLatin1(test::kPdfQueue), {210, 297});
    // Only the left margin is read and used for all four sides; -1 when the queue reports no page.
    return page ? static_cast<int>(std::lround(page->marginsMm.left() / page::kMmPerPixel)) : -1;
}

TEST_F(PrintTest, PrintFramePutsTheCaptureWhereTheLayoutSays)
{
    MARLO_REQUIRE_PDF_QUEUE();
    const int margin = pdfQueueMarginPixels();
    ASSERT_GE(margin, 0);
    // The canvas is built from the rounded pixel margins converted back to millimetres, so the
    // expected rectangles sit on the same whole-pixel offset as the print.
    const QSize canvas = canvasSize({210, 297}, QMarginsF(margin, margin, margin, margin) * page::kMmPerPixel, false);
    const QImage picture = test::testFrame(200, 100, QColor(20, 60, 200));

    struct Case {
        std::int16_t position;
        bool stretch;
    };
    // All nine positions unstretched, then the centre position stretched.
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, false},
                          {5, false}, {6, false}, {7, false}, {8, false}, {4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " stretch " << c.stretch);
        printed(picture, c.position, c.stretch);
        ASSERT_TRUE(f.messages.shown.empty()) << f.messages.shown.back().text.toStdString();
        const int job = jobIdFromStatus();
        ASSERT_GT(job, 0) << f.main.statusText[0].toStdString();
        // Print Frame is enabled again once the outcome is in.
        EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 1);
        const QString pdf = test::waitForJobPdf(job);
        ASSERT_FALSE(pdf.isEmpty()) << "no PDF for job " << job << " in " << test::pdfOutputFolder().toStdString();

        // A4, with the picture embedded at its own pixels.
        EXPECT_TRUE(test::runTool("pdfinfo", {pdf}).contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")));
        // One image listed at 200 x 100 means the picture is embedded at its own pixels, not
        // resampled.
        EXPECT_TRUE(test::runTool("pdfimages", {"-list", pdf}).contains(QRegularExpression("\\n\\s+1\\s+0 image\\s+200\\s+100 ")));

        const QImage page = test::renderPdf(pdf, scratch.path());
        ASSERT_EQ(page.size(), QSize(794, 1123));
        // The canvas begins inside the margins, so the expected rectangle shifts by margin both
        // ways.
        const QRect expected = pictureRect(c.position, canvas, picture.size(), c.stretch).translated(margin, margin);
        const QRect box = test::inkBox(page);
        // Each edge may differ by one pixel, allowing for rounding in layout and rendering.
        EXPECT_LE(std::abs(box.left() - expected.left()), 1) << box.left() << " " << expected.left();
        EXPECT_LE(std::abs(box.top() - expected.top()), 1) << box.top() << " " << expected.top();
        EXPECT_LE(std::abs(box.right() - expected.right()), 1) << box.right() << " " << expected.right();
        EXPECT_LE(std::abs(box.bottom() - expected.bottom()), 1) << box.bottom() << " " << expected.bottom();
    }
}

// The job's own attributes, as the print server keeps them.
std::map<QString, QString> jobAttributes(int job)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(job).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    // The server's reply may be null, in which case no attribute is found and the map stays empty.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::map<QString, QString> values;
    // Only these three attributes are collected; an absent one is skipped, so the caller's at()
    // throws for it.
    for (const char* name : {"print-quality", "print-color-mode", "media"}) {
        ipp_attribute_t* attribute = response != nullptr ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr;
        if (attribute == nullptr)
            continue;
        char text[256];
        // Formats the attribute's value as text, cut to the 256-byte buffer.
        ippAttributeString(attribute, text, sizeof text);
        values[QString::fromLatin1(name)] = QString::fromUtf8(text);
    }
    ippDelete(response);
    return values;
}

TEST_F(PrintTest, BlackAndWhiteAndQualityReachTheJob)
{
    MARLO_REQUIRE_PDF_QUEUE();
    struct Case {
        bool bw;
        bool highQ;
        const char* colourMode;
        const char* quality;
    };
    // One monochrome normal-quality case and one colour high-quality case.
    for (const Case c : {Case{true, false, "monochrome", "normal"}, Case{false, true, "color", "high"}}) {
        SCOPED_TRACE(c.colourMode);
        printed(test::testFrame(120, 80, QColor(220, 40, 40)), 0, false, c.bw, c.highQ);
        const int job = jobIdFromStatus();
        ASSERT_GT(job, 0) << f.main.statusText[0].toStdString();
        const std::map<QString, QString> attributes = jobAttributes(job);
        EXPECT_EQ(attributes.at("print-color-mode"), c.colourMode);
        EXPECT_EQ(attributes.at("print-quality"), c.quality);
        // The media value may carry more after the size name, so only its start is checked.
        EXPECT_TRUE(attributes.at("media").startsWith("iso_a4_210x297mm")) << attributes.at("media").toStdString();

        const QString pdf = test::waitForJobPdf(job);
        ASSERT_FALSE(pdf.isEmpty());
        const QImage page = test::renderPdf(pdf, scratch.path()).convertToFormat(QImage::Format_RGB32);
        const QRect box = test::inkBox(page);
        ASSERT_FALSE(box.isEmpty());
        // The centre of the ink box lies inside the red picture; equal channels there show it
        // printed grey.
        const QRgb inside = page.pixel(box.center());
        EXPECT_EQ(qRed(inside) == qGreen(inside) && qGreen(inside) == qBlue(inside), c.bw)
            << qRed(inside) << "," << qGreen(inside) << "," << qBlue(inside);
    }
}

TEST_F(PrintTest, FailuresSayWhyAndWriteNothing)
{
    struct Case {
        // A null server keeps the default print server.
        const char* server; // CUPS_SERVER, or none
        const char* printer;
        const char* reason;
    };
    const Case cases[] = {
        // Nothing listens there: that is the reason, not the printer LPDEST names.
        {"127.0.0.1:9", test::kPdfQueue, "The print system (CUPS at 127.0.0.1:9) cannot be reached."},
        {nullptr, "NoSuchPrinter", "NoSuchPrinter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        // The missing-printer case needs a server that answers, so it is skipped when none runs.
        if (c.server == nullptr && !test::cupsRunning())
            continue; // that case needs a server that answers
        if (c.server != nullptr)
            setenv("CUPS_SERVER", c.server, 1);
        setenv("LPDEST", c.printer, 1);
        // Snapshot of the PDF output folder, compared afterwards to show the failed print wrote no
        // file.
        const QStringList before = QDir(test::pdfOutputFolder()).entryList(QDir::Files);
        f.messages.shown.clear();
        printed(test::testFrame(), 4);
        ASSERT_EQ(f.messages.shown.size(), 1u);
        const shell::Message& message = f.messages.shown[0];
        EXPECT_EQ(message.title, "Print Error!");
        EXPECT_TRUE(message.text.startsWith("Error with printing. Check printer, cables, and printer settings.\n\n"));
        // The fixed heading is 67 characters, so a longer text carries a reason after it.
        EXPECT_GT(message.text.size(), 70) << "the reason follows";
        EXPECT_TRUE(message.text.contains(QString::fromLatin1(c.reason))) << message.text.toStdString();
        EXPECT_TRUE(f.main.statusText[0].isEmpty());
        // Print Frame is enabled again after a failure.
        EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 1);
        EXPECT_EQ(QDir(test::pdfOutputFolder()).entryList(QDir::Files), before);
        // Cleared so the next case uses the default server.
        unsetenv("CUPS_SERVER");
    }
}

TEST_F(PrintTest, AStoppedPrinterQueuesTheJobAndSaysSo)
{
    MARLO_REQUIRE_PDF_QUEUE();
    // The queue that scripts/print-queues.sh keeps stopped, as `cupsdisable`
    // stops one: stopping a queue takes the rights of CUPS's administrators,
    // which the tests, run as a user, do not have.
    const QString queue = QString::fromLatin1(test::kStoppedQueue);
    ASSERT_TRUE(test::queueExists(queue)) << "CUPS runs but has no " << test::kStoppedQueue
                                          << " queue; scripts/test.sh creates it";
    ASSERT_TRUE(test::runTool(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue}).contains(QLatin1String("disabled")))
        << test::kStoppedQueue << " takes jobs; scripts/print-queues.sh stops it again";
    setenv("LPDEST", test::kStoppedQueue, 1);
    // A stopped queue still accepts the job; the status line then reports it as queued.
    printed(test::testFrame(), 4);
    ASSERT_TRUE(f.messages.shown.empty()) << f.messages.shown.back().text.toStdString();
    const QRegularExpression queued(QStringLiteral("^Queued on %1, job (\\d+): the printer is stopped\\.$").arg(queue));
    const QRegularExpressionMatch match = queued.match(f.main.statusText[0]);
    ASSERT_TRUE(match.hasMatch()) << f.main.statusText[0].toStdString();
    // The job is there, waiting; it is taken away again (its owner may).
    const QString job = QStringLiteral("%1-%2").arg(queue, match.captured(1));
    EXPECT_TRUE(test::runTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}).contains(job + QLatin1Char(' ')));
    int code = -1;
    // Cancelling the job leaves the stopped queue empty for later runs; exit code 0 means it was
    // removed.
    test::runTool(QStringLiteral("cancel"), {job}, &code);
    EXPECT_EQ(code, 0);
}

// The print starts, the window closes and is destroyed before the outcome arrives; the error
// message must still be shown.
TEST_F(PrintTest, TheOutcomeIsToldAfterTheWindowClosed)
{
    setenv("CUPS_SERVER", "127.0.0.1:9", 1);
    f.state.PPosition = 4;
    auto viewer = std::make_unique<ViewerLogic>(f.state, f.services, 7);
    viewer->Load(shell::CaptureOrigin::Player, test::testFrame());
    viewer->PrintMe(nullptr);
    viewer->QueryUnload();
    viewer.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.messages.shown.empty(); }, 30000));
    EXPECT_EQ(f.messages.shown.at(0).title, "Print Error!");
    // With no capture window left, Print Frame stays off.
    EXPECT_EQ(f.main.cmd(shell::kCmdPrintFrame), 0);
}

} // namespace
