/*
 * Lets the user choose the device path for one port number. A table shows what the lister reports,
 * and selecting a row writes that port's preferred path into the text field, which ChosenPath
 * returns trimmed. Refresh reloads the table and highlights the row matching the field, with
 * m_bFilling set so that highlighting does not rewrite the field. OK is enabled only while the
 * trimmed field is non-empty, and a double-click accepts under the same condition.
 */
#include "ui/CPortDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mivora::ui {

namespace {

// kColumns is the last enumerator, so it gives both the table's column count and the size of each
// row's text array.
enum Column { kDevice, kDescription, kManufacturer, kSerial, kById, kColumns };

}  // namespace

QString PreferredPortPath(const mivora::PortInfo& port) {
    // Falls back to the plain device name when the port has no by-id link.
    return port.byIdPath.isEmpty() ? port.device : port.byIdPath;
}

CPortDialog::CPortDialog(int comPort, const QString& currentDevice,
                         const mivora::IPortLister& lister, QWidget* parent)
    : QDialog(parent), m_lister(lister) {
    setWindowTitle("Port");
    setObjectName("PortDialog");
    auto* layout = new QVBoxLayout(this);

    auto* listLabel = new QLabel("Serial ports found:", this);
    layout->addWidget(listLabel);
    m_table = new QTableWidget(0, kColumns, this);
    m_table->setObjectName("PortTable");
    m_table->setHorizontalHeaderLabels(
        {"Device", "Description", "Manufacturer", "Serial number", "Name in /dev/serial/by-id"});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    listLabel->setBuddy(m_table);
    layout->addWidget(m_table, 1);
    m_empty = new QLabel(
        "No serial port was found. Plug in the meter's cable and press Refresh, or type the "
        "device path below.",
        this);
    m_empty->setObjectName("PortEmptyNote");
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);

    auto* pathRow = new QHBoxLayout;
    m_pathLabel = new QLabel(QString("COM %1 reads from:").arg(comPort), this);
    m_pathLabel->setObjectName("PortPathLabel");
    m_path = new QLineEdit(currentDevice, this);
    m_path->setObjectName("PortPath");
    m_path->setPlaceholderText("/dev/ttyUSB0");
    m_pathLabel->setBuddy(m_path);
    pathRow->addWidget(m_pathLabel);
    pathRow->addWidget(m_path, 1);
    layout->addLayout(pathRow);
    auto* note = new QLabel("The link uses it from the next On/Off.", this);
    layout->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_refresh = buttons->addButton("&Refresh", QDialogButtonBox::ResetRole);
    m_refresh->setObjectName("PortRefresh");
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_refresh, &QPushButton::clicked, this, &CPortDialog::Refresh);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CPortDialog::OnSelectionChanged);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!ChosenPath().isEmpty()) accept();
    });
    // The field already holds currentDevice before this connection is made, so the explicit
    // UpdateOk below is what sets OK's first state.
    connect(m_path, &QLineEdit::textChanged, this, &CPortDialog::UpdateOk);

    resize(760, 340);
    // Refresh also highlights the row matching currentDevice, if the lister reports it.
    Refresh();
    UpdateOk();
    m_path->setFocus();
}

QString CPortDialog::ChosenPath() const {
    return m_path->text().trimmed();
}

void CPortDialog::Refresh() {
    // Raised so that the selection changes made while refilling leave the typed path alone.
    m_bFilling = true;
    m_ports = m_lister.Ports();
    m_table->clearSelection();
    m_table->setRowCount(static_cast<int>(m_ports.size()));
    for (int row = 0; row < m_ports.size(); ++row) {
        const mivora::PortInfo& p = m_ports[row];
        const QString texts[kColumns] = {p.device, p.description, p.manufacturer, p.serialNumber,
                                         QFileInfo(p.byIdPath).fileName()};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setToolTip(column == kById ? p.byIdPath : texts[column]);
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    m_empty->setVisible(m_ports.isEmpty());
    // After a refresh, the row for the typed path is highlighted again if that port is still
    // listed.
    SelectRowOf(ChosenPath());
    m_bFilling = false;
}

void CPortDialog::SelectRowOf(const QString& path) {
    if (path.isEmpty()) return;
    // canonicalFilePath resolves links and returns empty for a path that does not exist. This lets
    // a typed by-id link match the device it points to.
    const QString target = QFileInfo(path).canonicalFilePath();
    for (int row = 0; row < m_ports.size(); ++row) {
        const mivora::PortInfo& p = m_ports[row];
        const bool same = p.device == path || (!p.byIdPath.isEmpty() && p.byIdPath == path) ||
                          (!target.isEmpty() && QFileInfo(p.device).canonicalFilePath() == target);
        if (same) {
            m_table->selectRow(row);
            return;
        }
    }
}

void CPortDialog::OnSelectionChanged() {
    // Showing the current choice must not rewrite what the user has.
    if (m_bFilling) return;
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty()) return;
    const int row = selected.first()->row();
    // The bound check guards against a selection that refers to a row outside m_ports.
    if (row >= 0 && row < m_ports.size()) m_path->setText(PreferredPortPath(m_ports[row]));
}

void CPortDialog::UpdateOk() {
    // A field holding only blanks counts as empty, so OK stays disabled.
    m_ok->setEnabled(!ChosenPath().isEmpty());
}

}  // namespace mivora::ui
