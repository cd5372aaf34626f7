#pragma once
// The window's own command line, read before anything needs a display:
//   mivora [--config DIR] [FILE.Mvrlog]    mivora --help    mivora --version
// The print switches (/p, /pt, -p, -pt) are found before this and never get here.
#include <QString>
#include <QStringList>

namespace mivora::ui {

struct WindowCommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString dataFile;   // opened at start-up; empty: none
    QString configDir;  // the settings folder; empty: the usual one
    QString error;      // with Action::Error
};

// `arguments` start with the program name.
WindowCommandLine ParseWindowCommandLine(const QStringList& arguments);

// The --help text; names the settings file and the manual it would use.
QString WindowUsage(const QString& settingsFile, const QString& manual);

// What main() does with the command line when it does not start the window: the
// text for stdout or stderr and the exit status. False: start the window.
struct CommandLineOutcome {
    bool exit = false;
    int status = 0;
    QString out, err;
};
CommandLineOutcome CommandLineExit(const WindowCommandLine& line, const QString& settingsFile,
                                   const QString& manual);

// True on X11/Wayland systems when no display is named and no Qt platform is
// chosen: the window could not open (Qt would abort).
bool DisplayMissing();

}  // namespace mivora::ui
