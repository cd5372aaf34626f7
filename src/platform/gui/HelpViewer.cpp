/*
 * Finds the HTML manual, either next to the program or in its installed folder, and shows it in a
 * dialog that holds a text browser. HelpFilePath passes the application's folder to FindHelpFile,
 * and Load either shows the file or a short page saying it could not be read.
 */
#include "platform/gui/HelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace mivora {

QString JoinHelpPath(const QString& folder, const QString& fileName) {
    // Accepts both separators, so "C:\bin\" and "/usr/bin" each get exactly one separator before
    // the file name.
    if (folder.endsWith('/') || folder.endsWith('\\')) return folder + fileName;
    return folder + '/' + fileName;
}

QString FindHelpFile(const QString& programDir) {
    const QString beside = JoinHelpPath(programDir, "help.html");
    if (QFileInfo::exists(beside)) return beside;
    const QString installed =
        QDir::cleanPath(JoinHelpPath(JoinHelpPath(programDir, MIVORA_HELP_FROM_BIN), "help.html"));
    if (QFileInfo::exists(installed)) return installed;
    // When neither file exists, the path next to the program is returned, so Load's fallback page
    // names that path.
    return beside;
}

QString HelpFilePath() {
    return FindHelpFile(QCoreApplication::applicationDirPath());
}

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent), m_browser(new QTextBrowser(this)) {
    setWindowTitle("Mivora Help");
    resize(720, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setOpenExternalLinks(true);
}

bool HelpViewer::Load(const QString& path) {
    const QFileInfo info(path);
    if (!info.isReadable()) {
        // The path is escaped so any markup characters in it show as text.
        m_browser->setHtml(
            QString("<h1>Help is not available</h1><p>The manual <b>%1</b> could not be read.</p>")
                .arg(path.toHtmlEscaped()));
        return false;
    }
    m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    return true;
}

}  // namespace mivora
