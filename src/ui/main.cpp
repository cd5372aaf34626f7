#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "app/Settings.h"
#include "app/Version.h"
#include "platform/gui/HelpViewer.h"
#include "ui/AppIcon.h"
#include "ui/CMivoraApp.h"
#include "ui/CommandLine.h"
#include "ui/DirectPrint.h"

int main(int argc, char* argv[]) {
    using namespace mivora::ui;
    // Direct printing needs no window and no display.
    bool handled = false;
    const int status = RunDirectPrint(argc, argv, handled);
    if (handled) return status;

    // The rest of the command line too is read without a display: --help and
    // --version must work anywhere, and a wrong option must not end in an abort.
    WindowCommandLine line;
    CommandLineOutcome outcome;
    {
        QCoreApplication reader(argc, argv);
        line = ParseWindowCommandLine(QCoreApplication::arguments());
        if (!line.configDir.isEmpty()) {
            qputenv("MIVORA_CONFIG_DIR", QFile::encodeName(QDir(line.configDir).absolutePath()));
        }
        outcome = CommandLineExit(line, QString::fromLocal8Bit(mivora::SettingsFilePath().c_str()),
                                  mivora::HelpFilePath());
    }
    if (outcome.exit) {
        std::fputs(outcome.out.toLocal8Bit().constData(), stdout);
        std::fputs(outcome.err.toLocal8Bit().constData(), stderr);
        return outcome.status;
    }

    if (DisplayMissing()) {
        std::fputs(
            "mivora: there is no display to open the window on (DISPLAY is not set).\n"
            "Without one, 'mivora /pt FILE OUT.pdf' prints and mivora-cli records.\n",
            stderr);
        return 1;
    }
    // Qt's own switches are not offered: the window gets the program name only.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName("Mivora");
    QApplication::setApplicationVersion(QLatin1String(mivora::kVersion));
    // Desktops match the window to its desktop entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.mivora.Mivora"));
    QApplication::setWindowIcon(ApplicationIcon());
    CMivoraApp mivoraApp;
    if (!mivoraApp.InitInstance(line.dataFile)) return 1;
    return QApplication::exec();
}
