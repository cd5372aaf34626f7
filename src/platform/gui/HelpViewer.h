#pragma once
// The in-program help viewer: the HTML manual shipped with the program.
#include <QDialog>
#include <QString>

class QTextBrowser;

namespace mivora {

// The manual of this program: FindHelpFile(the program's folder).
QString HelpFilePath();
// help.html in `programDir` (the build tree), else in the installed manual folder
// relative to it (PREFIX/bin -> PREFIX/share/mivora); the first when neither exists.
QString FindHelpFile(const QString& programDir);
// Joins a folder and a file name with exactly one separator.
QString JoinHelpPath(const QString& folder, const QString& fileName);

class HelpViewer : public QDialog {
    Q_OBJECT
  public:
    explicit HelpViewer(QWidget* parent = nullptr);
    // Loads `path`; false (and a short page saying so) when it cannot be read.
    bool Load(const QString& path);
    QTextBrowser* Browser() const { return m_browser; }

  private:
    QTextBrowser* m_browser;
};

}  // namespace mivora
