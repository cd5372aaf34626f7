// The program's shell: its command line, icon and the manual's place.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdlib>

#include "GuiFixture.h"
#include "platform/gui/HelpViewer.h"
#include "ui/AppIcon.h"
#include "ui/CommandLine.h"

namespace mivora::ui::test {
namespace {

using Action = WindowCommandLine::Action;

// Each case runs the arguments after a fixed program name through ParseWindowCommandLine and
// checks the action, then the data file and config folder unless the case is an error. For
// example, "-h x.Mvrlog" gives Help with no file kept, so help outranks a file given beside it;
// "--config" with no value, "--config=" with an empty one, two files, and the "-platform" switch
// each give Error.
TEST(WindowCommandLine, OptionsFileAndErrors) {
    struct Case {
        QStringList args;  // after the program name
        Action action;
        QString file;
        QString config;
    };
    const Case cases[] = {
        {{}, Action::Run, "", ""},
        {{"/data/a.Mvrlog"}, Action::Run, "/data/a.Mvrlog", ""},
        // A path that starts with '/' is a path, not a switch.
        {{"/tmp"}, Action::Run, "/tmp", ""},
        {{"--config", "/cfg/one", "b.Mvrlog"}, Action::Run, "b.Mvrlog", "/cfg/one"},
        {{"--config=/cfg/two"}, Action::Run, "", "/cfg/two"},
        {{"--", "-odd.Mvrlog"}, Action::Run, "-odd.Mvrlog", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h", "x.Mvrlog"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"-v"}, Action::Version, "", ""},
        {{"--bogus"}, Action::Error, "", ""},
        {{"-platform", "xcb"}, Action::Error, "", ""},
        {{"a.Mvrlog", "b.Mvrlog"}, Action::Error, "", ""},
        {{"--config"}, Action::Error, "", ""},
        {{"--config="}, Action::Error, "", ""},
    };
    for (const Case& c : cases) {
        const WindowCommandLine line = ParseWindowCommandLine(QStringList{"mivora"} + c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(line.action, c.action) << what;
        // Error cases check only that some message was set, and continue skips the file and config
        // compares, whose values are not fixed for errors.
        if (c.action == Action::Error) {
            EXPECT_FALSE(line.error.isEmpty()) << what;
            continue;
        }
        EXPECT_EQ(line.dataFile, c.file) << what;
        EXPECT_EQ(line.configDir, c.config) << what;
    }
}

// CommandLineExit turns a parse result, the settings file path and the manual path into what to
// print and the exit status. Help exits 0 with usage on out that names the options, both given
// paths and mivora-cli. Version prints one line. An unknown switch exits 2 with a message on err
// that starts "mivora: ", names the switch and repeats the usage. A plain file does not ask to
// exit.
TEST(WindowCommandLine, HelpVersionAndErrorsSayWhereAndHowToExit) {
    const QString ini = "/home/u/.config/mivora/loggerconfig.ini";
    const QString manual = "/usr/share/mivora/help.html";
    CommandLineOutcome help =
        CommandLineExit(ParseWindowCommandLine({"mivora", "--help"}), ini, manual);
    EXPECT_TRUE(help.exit);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.err.isEmpty());
    EXPECT_TRUE(help.out.startsWith("Usage: mivora")) << help.out.toStdString();
    for (const QString& needle : {QString("--config DIR"), QString("/pt FILE PRINTER"), ini, manual,
                                  QString("mivora-cli")}) {
        EXPECT_TRUE(help.out.contains(needle)) << needle.toStdString();
    }

    const CommandLineOutcome version =
        CommandLineExit(ParseWindowCommandLine({"mivora", "--version"}), ini, manual);
    EXPECT_TRUE(version.exit);
    EXPECT_EQ(version.status, 0);
    // Exact compare: the version line ends in a newline and nothing else goes to out.
    EXPECT_EQ(version.out, "mivora 1.0.0\n");

    const CommandLineOutcome wrong =
        CommandLineExit(ParseWindowCommandLine({"mivora", "--frobnicate"}), ini, manual);
    EXPECT_TRUE(wrong.exit);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.out.isEmpty());
    EXPECT_TRUE(wrong.err.startsWith("mivora: ")) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.contains("frobnicate"));
    EXPECT_TRUE(wrong.err.contains("Usage: mivora"));

    EXPECT_FALSE(CommandLineExit(ParseWindowCommandLine({"mivora", "a.Mvrlog"}), ini, manual).exit);
}

// FindHelpFile is given the program's folder and tries help.html beside it, then in share/mivora
// under that folder's parent. With neither present it still returns the path beside the program.
// Here bin is the temporary usr/bin and share is usr/share/mivora, laid out as an install would
// be.
TEST(HelpFile, BesideTheProgramElseInTheInstalledShareFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath("usr/bin");
    const QString share = dir.filePath("usr/share/mivora");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(share));
    // Neither: the place beside the program, for the viewer to say it is missing.
    EXPECT_EQ(FindHelpFile(bin), bin + "/help.html");
    // An empty file is enough for FindHelpFile to take that place.
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(share + "/help.html");
    EXPECT_EQ(FindHelpFile(bin), share + "/help.html");
    // A trailing slash on the folder does not change the result.
    EXPECT_EQ(FindHelpFile(bin + "/"), share + "/help.html");
    // The build tree: the copy beside the program wins.
    touch(bin + "/help.html");
    EXPECT_EQ(FindHelpFile(bin), bin + "/help.html");
}

// The thermometer: a red column on a blue tile, at every size.
TEST(AppIcon, IsTheThermometerInEverySize) {
    const QIcon icon = ApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 24, 32, 48, 64, 128}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    }
    // The 64 px pixmap is sampled at two points and judged by which channel dominates, not by
    // exact values, so small drawing changes still pass.
    const QImage image = icon.pixmap(64, 64).toImage();
    ASSERT_EQ(image.size(), QSize(64, 64));
    const QColor corner = image.pixelColor(10, 10);  // the tile
    const QColor column = image.pixelColor(32, 40);  // the red column
    EXPECT_GT(corner.blue(), corner.red() + 60);
    EXPECT_GT(column.red(), column.blue() + 100);
}

// Pixels equal up to the rounding of premultiplied alpha.
bool SameIcon(const QImage& a, const QImage& b) {
    // Differing sizes fail at once, and both images are then brought to ARGB32 so pixelColor reads
    // the same representation whatever format each arrived in.
    if (a.size() != b.size()) return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QColor p = x.pixelColor(col, row), q = y.pixelColor(col, row);
            // Alpha may differ by up to 2 and each colour channel by up to 8, so alpha 200 against
            // 202 passes and 200 against 203 fails.
            if (std::abs(p.alpha() - q.alpha()) > 2) return false;
            if (p.alpha() < 16) continue;  // colour of the nearly transparent is rounding
            if (std::abs(p.red() - q.red()) > 8 || std::abs(p.green() - q.green()) > 8 ||
                std::abs(p.blue() - q.blue()) > 8)
                return false;
        }
    }
    return true;
}

using ShellFrameTest = FrameFixture;

// The window icon at 32 px must match the 32 px resource, and the About box must hold exactly one
// label with a pixmap, which must match it too; text-only labels have a null pixmap and are
// skipped.
TEST_F(ShellFrameTest, WindowAndAboutBoxShowTheProgramIcon) {
    const QImage expected(":/icons/app/mivora-32.png");
    ASSERT_FALSE(expected.isNull());
    EXPECT_TRUE(SameIcon(m_frame->windowIcon().pixmap(32, 32).toImage(), expected));
    std::unique_ptr<QDialog> box = m_frame->CreateAboutBox();
    int icons = 0;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        const QPixmap pixmap = label->pixmap();
        if (pixmap.isNull()) continue;
        ++icons;
        EXPECT_TRUE(SameIcon(pixmap.toImage(), expected));
    }
    EXPECT_EQ(icons, 1);
}

}  // namespace
}  // namespace mivora::ui::test
