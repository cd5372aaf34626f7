#pragma once
// Tools > Port...: which device a port number reads from. Lists the serial ports
// the system finds and takes any typed path.
#include <QDialog>
#include <QList>
#include <QString>

#include "platform/PortList.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace mivora::ui {

// How a port is best named: its /dev/serial/by-id link where it has one, which
// stays the same whichever socket the adapter is plugged into.
QString PreferredPortPath(const mivora::PortInfo& port);

class CPortDialog : public QDialog {
    Q_OBJECT
  public:
    CPortDialog(int comPort, const QString& currentDevice, const mivora::IPortLister& lister,
                QWidget* parent = nullptr);

    // The path in the field, without surrounding blanks.
    QString ChosenPath() const;
    // Lists the ports again (an adapter plugged in meanwhile).
    void Refresh();

    QTableWidget* Table() const { return m_table; }
    QLineEdit* PathEdit() const { return m_path; }
    QLabel* PathLabel() const { return m_pathLabel; }
    QLabel* EmptyNote() const { return m_empty; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* RefreshButton() const { return m_refresh; }

  private:
    void SelectRowOf(const QString& path);
    void OnSelectionChanged();
    void UpdateOk();

    const mivora::IPortLister& m_lister;
    QList<mivora::PortInfo> m_ports;
    QTableWidget* m_table = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_pathLabel = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_refresh = nullptr;
    bool m_bFilling = false;
};

}  // namespace mivora::ui
