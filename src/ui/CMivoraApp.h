#pragma once
// The application object: the document, the main frame and its view, the data
// file named on the command line.
#include <QString>
#include <memory>

namespace mivora {
class IPrompts;
}

namespace mivora::ui {

class CMVDoc;
class CMainFrame;

class CMivoraApp {
  public:
    CMivoraApp();
    virtual ~CMivoraApp();
    CMivoraApp(const CMivoraApp&) = delete;
    CMivoraApp& operator=(const CMivoraApp&) = delete;

    // Creates the document and the window and opens `dataFile` (if not empty) as
    // File > Open does. False: the program ends without a window; the reason was
    // shown through `prompts` (or the standard boxes).
    bool InitInstance(const QString& dataFile, mivora::IPrompts* prompts = nullptr);

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CMVDoc& Document() { return *m_doc; }

  private:
    std::unique_ptr<CMVDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace mivora::ui
