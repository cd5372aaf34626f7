/*
 * Carries out the prompts with QMessageBox and QFileDialog, all with the same caption. Every
 * method except Notify waits until the user answers. Notify shows a non-modal box that deletes
 * itself when closed.
 */
#include "platform/gui/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace mivora {

namespace {
const char* const kCaption = "Mivora";
}

void DialogPrompts::Inform(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, kCaption, text, QMessageBox::Ok);
}

void DialogPrompts::Error(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, kCaption, text, QMessageBox::Ok);
}

bool DialogPrompts::ErrorOffering(QWidget* parent, const QString& text, const QString& actionText) {
    QMessageBox box(QMessageBox::Warning, kCaption, text, QMessageBox::Ok, parent);
    QPushButton* action = box.addButton(actionText, QMessageBox::ActionRole);
    // The action is the default button, so Enter chooses it. OK, Escape or closing the box gives
    // false.
    box.setDefaultButton(action);
    box.exec();
    return box.clickedButton() == action;
}

bool DialogPrompts::AskYesNo(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, kCaption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void DialogPrompts::Notify(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, kCaption, text, QMessageBox::Ok, parent);
    // The box is created on the heap with a parent, and WA_DeleteOnClose frees it when closed, so
    // repeated notifications do not pile up.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
    box->raise();
}

IPrompts::Answer DialogPrompts::AskYesNoCancel(QWidget* parent, const QString& text) {
    const QMessageBox::StandardButton b = QMessageBox::question(
        parent, kCaption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Yes);
    if (b == QMessageBox::Yes) return Answer::Yes;
    if (b == QMessageBox::No) return Answer::No;
    // Cancel, Escape and closing the box all end here.
    return Answer::Cancel;
}

QString DialogPrompts::SaveFileName(QWidget* parent, const QString& proposedPath,
                                    const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(parent, QString(), proposedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is added when the typed name has none.
    dialog.setDefaultSuffix(defaultSuffix);
    // Puts the proposed name into the file name field.
    dialog.selectFile(proposedPath);
    // Returns empty when the dialog is rejected or nothing was selected.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString DialogPrompts::OpenFileName(QWidget* parent, const QString& filter, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

}  // namespace mivora
