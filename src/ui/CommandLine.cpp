/*
 * Turns the window's command line into a WindowCommandLine and decides what main() does before any
 * display is needed. ParseWindowCommandLine comes first; CommandLineExit takes its result and, for
 * help, version or an error, returns the text and exit status, calling WindowUsage for the help
 * text. When CommandLineExit leaves `exit` false the window starts. DisplayMissing does not depend
 * on the parse and tells whether a window could open at all.
 */
#include "ui/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSysInfo>

#include "app/Version.h"

namespace mivora::ui {

// Checks run in a fixed order: parse errors, then an empty --config, then help, then version, then
// the files. So "--config= --help" is an error, and "-h -v" shows help.
WindowCommandLine ParseWindowCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help({"h", "help"}, "help");
    const QCommandLineOption version({"v", "version"}, "version");
    const QCommandLineOption config("config", "settings folder", "DIR");
    parser.addOptions({help, version, config});
    parser.addPositionalArgument("file", "data file");

    WindowCommandLine line;
    // Captures `line` by reference, so fields already filled, such as configDir, stay in the
    // returned error.
    auto fail = [&line](const QString& error) {
        line.action = WindowCommandLine::Action::Error;
        line.error = error;
        return line;
    };
    // Fails on an unknown option or on --config given without a value; errorText() carries the
    // message.
    if (!parser.parse(arguments)) return fail(parser.errorText());
    if (parser.isSet(config)) {
        line.configDir = parser.value(config);
        // "--config=" counts as set but gives an empty value.
        if (line.configDir.isEmpty()) return fail(QStringLiteral("--config needs a folder"));
    }
    if (parser.isSet(help)) {
        line.action = WindowCommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = WindowCommandLine::Action::Version;
        return line;
    }
    const QStringList files = parser.positionalArguments();
    // "mivora a.Mvrlog b.Mvrlog" ends here as an error.
    if (files.size() > 1) return fail(QStringLiteral("one data file at most"));
    if (!files.isEmpty()) {
        line.dataFile = files.front();
        // An empty quoted argument still counts as a positional file.
        if (line.dataFile.isEmpty()) return fail(QStringLiteral("the data file name is empty"));
    }
    return line;
}

// Both placeholders are filled in one arg() call, so a '%' inside settingsFile is not read as a
// placeholder.
QString WindowUsage(const QString& settingsFile, const QString& manual) {
    return QStringLiteral(
               "Usage: mivora [--config DIR] [FILE.Mvrlog]\n"
               "       mivora /p FILE.Mvrlog\n"
               "       mivora /pt FILE.Mvrlog PRINTER\n"
               "The logger window for a handheld digital thermometer on a serial port.\n"
               "FILE.Mvrlog is opened for viewing, as File > Open does.\n"
               "\n"
               "Options:\n"
               "  -h, --help        show this help and exit\n"
               "  -v, --version     show the version and exit\n"
               "  --config DIR      keep the settings (port and port map, interval, alarm\n"
               "                    limits, colours) and the recovery journal in DIR: one\n"
               "                    folder per meter; the same as MIVORA_CONFIG_DIR=DIR\n"
               "Printing without a window (the switches in any case, also -p and -pt):\n"
               "  /p FILE           print the file's test report on the default printer\n"
               "  /pt FILE PRINTER  print it on PRINTER, or into PRINTER when it ends in .pdf\n"
               "\n"
               "Settings file: %1\n"
               "Manual: %2\n"
               "Recording without a window, the serial ports: mivora-cli --help\n")
        .arg(settingsFile, manual);
}

CommandLineOutcome CommandLineExit(const WindowCommandLine& line, const QString& settingsFile,
                                   const QString& manual) {
    CommandLineOutcome outcome;
    // Run keeps the default outcome: exit false, status 0, no text.
    switch (line.action) {
        case WindowCommandLine::Action::Run:
            break;
        case WindowCommandLine::Action::Help:
            outcome.exit = true;
            outcome.out = WindowUsage(settingsFile, manual);
            break;
        case WindowCommandLine::Action::Version:
            outcome.exit = true;
            outcome.out = QStringLiteral("mivora %1\n").arg(QLatin1String(kVersion));
            break;
        case WindowCommandLine::Action::Error:
            outcome.exit = true;
            // Help and version exit with status 0; only a bad command line gives 2, with the usage
            // after the message.
            outcome.status = 2;
            outcome.err = QStringLiteral("mivora: %1\n\n").arg(line.error) +
                          WindowUsage(settingsFile, manual);
            break;
    }
    return outcome;
}

bool DisplayMissing() {
    const QString kernel = QSysInfo::kernelType();
    // Windows and macOS always have their own platform; only other kernels depend on the
    // environment.
    if (kernel == QLatin1String("winnt") || kernel == QLatin1String("darwin")) return false;
    // True only when all three variables are unset or empty; a chosen QT_QPA_PLATFORM such as
    // offscreen counts as a display.
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace mivora::ui
