/*
 * Prints a data file's test report without opening the window. RunDirectPrint looks for /p or /pt
 * in the raw arguments, falls back to the offscreen platform when no display is named, creates a
 * QGuiApplication, parses the arguments with ParseDirectPrint and then loads and prints through
 * PrintReportAsRequested. Every failure writes "mivora: message" to stderr and returns status 1.
 * PrintReportAsRequested picks the default printer, a PDF file or a named printer.
 */
#include "ui/DirectPrint.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSysInfo>
#include <cstdio>
#include <cstring>
#include <memory>

#include "graph/GraphState.h"
#include "record/DataFile.h"
#include "record/MeasurementRecord.h"
#include "ui/ReportPrinter.h"

namespace mivora::ui {

namespace {

enum class Switch { None, Print, PrintTo, Other };

// A switch needs at least two characters and a leading '/' or '-'; names compare
// case-insensitively. Examples: "/PT" gives PrintTo, "-x" gives Other, "/tmp/a.Mvrlog" gives None,
// and "-" alone gives None.
Switch SwitchOf(const QString& arg) {
    if (arg.size() < 2 || (arg[0] != u'/' && arg[0] != u'-')) return Switch::None;
    const QString name = arg.mid(1);
    if (name.compare(QStringLiteral("p"), Qt::CaseInsensitive) == 0) return Switch::Print;
    if (name.compare(QStringLiteral("pt"), Qt::CaseInsensitive) == 0) return Switch::PrintTo;
    // Elsewhere a leading slash starts an absolute path, not a switch.
    return arg[0] == u'-' ? Switch::Other : Switch::None;
}

// Scans argv before any application object exists, skipping the program name.
bool HasPrintSwitch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const Switch s = SwitchOf(QString::fromLocal8Bit(argv[i]));
        if (s == Switch::Print || s == Switch::PrintTo) return true;
    }
    return false;
}

// Qt's X11 and Wayland platforms abort without a display; printing needs none.
void UseOffscreenWithoutDisplay() {
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt") || kernel == QLatin1String("darwin")) return;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // Only takes effect because RunDirectPrint calls this before constructing QGuiApplication.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
}

int Fail(const QString& message) {
    std::fprintf(stderr, "mivora: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// An exact match wins over a case-insensitive one; with neither, the empty result makes the caller
// fail with "unknown printer".
QString FindPrinter(const QString& name) {
    const QStringList names = QPrinterInfo::availablePrinterNames();
    for (const QString& n : names) {
        if (n == name) return n;
    }
    for (const QString& n : names) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
    }
    return QString();
}

int Print(const DirectPrintRequest& req) {
    DataFileContents contents;
    const FileResult loaded =
        LoadDataFile(RealFileSystem(), QFile::encodeName(req.file).toStdString(), contents);
    // A file that cannot be loaded stops here with the loader's message.
    if (!loaded.ok) return Fail(QString::fromStdString(loaded.error));

    // The file goes into the loaded series exactly as Open puts it there; the
    // graph state is that of a window that has not drawn yet.
    auto record = std::make_unique<MeasurementRecord>();
    MeterState meter;
    // Fills `record` from the file; `meter` is not used again here.
    ApplyDataFile(contents, *record, meter);
    auto state = std::make_unique<GraphState>();

    QString error;
    // The document name is the file name without its folders.
    if (!PrintReportAsRequested(req.printTo, req.printer, QFileInfo(req.file).fileName(), *state,
                                *record, &error))
        return Fail(error);
    return 0;
}

}  // namespace

bool PrintReportAsRequested(bool printTo, const QString& printerName, const QString& docName,
                            const GraphState& state, const MeasurementRecord& record,
                            QString* error) {
    // `error` may be null; then only false is returned.
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    std::unique_ptr<QPrinter> printer;
    if (!printTo) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // Fails before any QPrinter exists when the system has no default printer.
        if (info.isNull()) return fail(QStringLiteral("there is no default printer"));
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    } else if (IsPdfFileName(printerName)) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        SetUpPdfOutput(*printer, printerName);
    } else {
        const QString name = FindPrinter(printerName);
        if (name.isEmpty()) return fail(QStringLiteral("unknown printer \"%1\"").arg(printerName));
        printer =
            std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    }
    // Name and creator are set the same way for all three kinds of output.
    printer->setDocName(docName);
    printer->setCreator(QStringLiteral("Mivora"));
    return PrintReport(*printer, state, record, error);
}

DirectPrintRequest ParseDirectPrint(const QStringList& args) {
    DirectPrintRequest req;
    QStringList plain;
    // Switches and plain arguments may come in any order; a /pt anywhere makes the request print
    // to a named target.
    for (const QString& arg : args) {
        switch (SwitchOf(arg)) {
            case Switch::Print:
                req.wanted = true;
                break;
            case Switch::PrintTo:
                req.wanted = true;
                req.printTo = true;
                break;
            case Switch::Other:
                // Only the first unknown switch is reported.
                if (req.error.isEmpty()) req.error = QStringLiteral("unknown switch %1").arg(arg);
                break;
            case Switch::None:
                plain.push_back(arg);
                break;
        }
    }
    // Without /p or /pt the request is not wanted, even when an unknown switch left an error.
    if (!req.wanted) return req;
    const QString usage = QStringLiteral("usage: mivora /p FILE or mivora /pt FILE PRINTER");
    if (!req.error.isEmpty()) {
        req.error += QStringLiteral("; ") + usage;
        return req;
    }
    if (plain.isEmpty()) {
        req.error = QStringLiteral("no file to print; ") + usage;
        return req;
    }
    // For "/pt report.Mvrlog Office" the file is report.Mvrlog and the printer is Office; at most
    // two more plain arguments are accepted and ignored.
    req.file = plain[0];
    if (req.printTo) {
        if (plain.size() < 2) {
            req.error = QStringLiteral("no printer named; ") + usage;
            return req;
        }
        req.printer = plain[1];
        // A driver and a port may follow the printer; they are not needed to
        // find it.
        if (plain.size() > 4) req.error = QStringLiteral("too many arguments; ") + usage;
    } else if (plain.size() > 1) {
        req.error = QStringLiteral("too many arguments; ") + usage;
    }
    return req;
}

int RunDirectPrint(int argc, char** argv, bool& handled) {
    handled = false;
    // With `handled` false the caller goes on to the window's own command line.
    if (!HasPrintSwitch(argc, argv)) return 0;
    handled = true;
    UseOffscreenWithoutDisplay();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Mivora"));
    // Qt's decoded arguments, without the program name, are parsed rather than raw argv.
    const DirectPrintRequest req = ParseDirectPrint(QCoreApplication::arguments().mid(1));
    if (!req.error.isEmpty()) return Fail(req.error);
    // Returns 0 once the report is printed, otherwise 1 from Fail.
    return Print(req);
}

}  // namespace mivora::ui
