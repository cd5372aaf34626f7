#pragma once
// The numbered list of recorded readings at the right of the window.
#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <array>
#include <vector>

#include "meter/Acquisition.h"

namespace mivora::ui {

// The list's rows: the four texts of each, and nothing per cell beyond them.
class ReadingListModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumns = 4;
    using Row = std::array<QString, kColumns>;

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Inserts before `row` (0..RowCount()).
    void Insert(int row, Row texts);
    void Clear();
    // Empty outside the rows and columns.
    QString Text(int row, int column) const;

  private:
    std::vector<Row> m_rows;
};

class CReadingListBar : public QWidget {
    Q_OBJECT
  public:
    explicit CReadingListBar(QWidget* parent);

    // Inserts the row at its index, fills the four columns and scrolls it into view.
    void AppendRow(const mivora::ListRow& row, bool ensureVisible = true);
    void DeleteAllItems();
    int RowCount() const { return m_model.rowCount(); }
    QString CellText(int row, int column) const { return m_model.Text(row, column); }
    QTableView& List() { return m_lstReadings; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ScrollTo(int row);

    // Before the view, which goes first.
    ReadingListModel m_model;
    QTableView m_lstReadings;
    int m_nLastVisible = -1;
    bool m_bScrollQueued = false;
};

}  // namespace mivora::ui
