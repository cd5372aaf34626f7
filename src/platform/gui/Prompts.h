#pragma once
// Everything that asks the user or tells the user something in a modal box.
// The window goes through this interface so tests can answer without a box.
#include <QString>

class QWidget;

namespace mivora {

class IPrompts {
  public:
    virtual ~IPrompts() = default;
    // An OK box.
    virtual void Inform(QWidget* parent, const QString& text) = 0;
    // A failure: OK box with a warning icon.
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // A message that stays on the screen without stopping anything.
    virtual void Notify(QWidget* parent, const QString& text) = 0;
    // A failure whose fix is another command: the same box with a second button,
    // `actionText`; true when the user chose it.
    virtual bool ErrorOffering(QWidget* parent, const QString& text, const QString& actionText) = 0;
    // Yes and No; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
    enum class Answer { Yes, No, Cancel };
    // Yes, No and Cancel; closing the box is Cancel.
    virtual Answer AskYesNoCancel(QWidget* parent, const QString& text) = 0;
    // Empty when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& proposedPath,
                                 const QString& filter, const QString& defaultSuffix) = 0;
    // Starts in `folder` (the current folder when empty).
    virtual QString OpenFileName(QWidget* parent, const QString& filter, const QString& folder) = 0;
};

// Qt's message boxes and file dialogs, with the program's title as caption.
class DialogPrompts final : public IPrompts {
  public:
    void Inform(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    void Notify(QWidget* parent, const QString& text) override;
    bool ErrorOffering(QWidget* parent, const QString& text, const QString& actionText) override;
    bool AskYesNo(QWidget* parent, const QString& text) override;
    Answer AskYesNoCancel(QWidget* parent, const QString& text) override;
    QString SaveFileName(QWidget* parent, const QString& proposedPath, const QString& filter,
                         const QString& defaultSuffix) override;
    QString OpenFileName(QWidget* parent, const QString& filter, const QString& folder) override;
};

}  // namespace mivora
