/*
 * Builds the application: the document first, then the main frame, which is given that document.
 * The frame is also given any prompts, and any data file is opened. On success the window is
 * shown, the settings-file report runs, and the recovery journal is started, in that order.
 */
#include "ui/CMivoraApp.h"

#include "platform/gui/Prompts.h"
#include "ui/CMVDoc.h"
#include "ui/CMainFrame.h"

namespace mivora::ui {

CMivoraApp::CMivoraApp() = default;

CMivoraApp::~CMivoraApp() {
    // The frame is destroyed before the document it was built with.
    m_frame.reset();
    m_doc.reset();
}

bool CMivoraApp::InitInstance(const QString& dataFile, mivora::IPrompts* prompts) {
    mivora::DialogPrompts dialogs;
    // The local dialogs serve only the open-failure error below; the frame is given `prompts` only
    // when one is passed.
    mivora::IPrompts& ask = prompts ? *prompts : dialogs;
    m_doc = std::make_unique<CMVDoc>();
    m_frame = std::make_unique<CMainFrame>(*m_doc);
    if (prompts) m_frame->SetPrompts(prompts);
    if (!dataFile.isEmpty()) {
        QString error;
        if (!m_frame->OpenDataFile(dataFile, error)) {
            ask.Error(nullptr, error);
            // On a failed open the frame is destroyed, and no window or journal is started.
            m_frame.reset();
            return false;
        }
    }
    // The window first, so the recovery question and notes stand over it.
    m_frame->show();
    m_frame->ReportUnreadSettingsFile();
    m_frame->StartJournal();
    return true;
}

}  // namespace mivora::ui
