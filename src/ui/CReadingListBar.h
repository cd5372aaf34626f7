#pragma once
// The numbered list of recorded readings at the right of the window.
#include <QAbstractScrollArea>
#include <QHash>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "meter/Acquisition.h"
#include "ui/UiFonts.h"

namespace mivora::ui {

class CReadingList;

// The column titles above the rows; they scroll sideways with the rows.
class CReadingListHeader final : public QWidget {
  public:
    explicit CReadingListHeader(CReadingList& list);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CReadingList& m_list;
};

// The rows of the list, painted here and nowhere else: a new row at the bottom
// shifts the rows on the screen up by one and paints that row alone, whatever
// the list holds.
class CReadingList final : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr int kColumns = 4;
    static constexpr int kRowHeight = 16;
    using Row = std::array<QString, kColumns>;

    explicit CReadingList(QWidget* parent = nullptr);

    // Inserts before `row` (clamped to 0..RowCount()); with `ensureVisible` the
    // list scrolls until that row is fully visible.
    void Insert(int row, Row texts, bool ensureVisible);
    void Clear();
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Empty outside the rows and columns.
    QString Text(int row, int column) const;

    static QString Title(int column);
    static int ColumnWidth(int column);
    static int ColumnsWidth();

    // The vertical scroll value: the row at the top of the viewport.
    int FirstVisibleRow() const;
    // Rows that fit whole in the viewport (at least 1).
    int FullyVisibleRows() const;
    // -1 when none.
    int SelectedRow() const { return m_selected; }
    // Selects `row` (-1: none) and scrolls it into view.
    void SelectRow(int row);
    // Viewport coordinates; outside the viewport for rows scrolled away.
    QRect RowRect(int row) const;
    QRect CellRect(int row, int column) const;
    // -1 below the last row or outside the viewport.
    int RowAt(int y) const;
    int HeaderHeight() const { return m_headerHeight; }
    // A text's width in the list's font, as QFontMetricsF gives it. Measuring is
    // most of what painting a row costs: texts of printable ASCII are added up
    // from their pairs' shaping, others kept once measured.
    qreal TextWidth(const QString& text) const;
    CReadingListHeader& Header() { return m_header; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    friend class CReadingListHeader;
    // Scroll ranges from the row count and the viewport's size.
    void UpdateScrollBars();
    void EnsureVisible(int row);
    void PlaceHeader();
    void UpdateHeaderHeight();
    int ColumnAt(int x) const;
    int HorizontalOffset() const;
    struct RowLook;
    void PaintRow(QPainter& painter, int row, const QRect& dirty, const RowLook& look) const;

    std::vector<Row> m_rows;
    int m_selected = -1;
    int m_currentColumn = 0;  // the cell Ctrl+C copies
    // The row the list last scrolled to by itself, kept in view when the viewport
    // changes size until the user scrolls; -1 when none.
    int m_keptVisible = -1;
    int m_headerHeight = 0;
    TextSpeller& Speller() const;

    // For the font the list has: its texts placed from shaped pairs, and the
    // widths of the texts that cannot be.
    mutable std::optional<TextSpeller> m_speller;
    mutable QHash<QString, qreal> m_advances;
    CReadingListHeader m_header;
};

class CReadingListBar : public QWidget {
    Q_OBJECT
  public:
    explicit CReadingListBar(QWidget* parent);

    // Inserts the row at its index, fills the four columns and scrolls it into view.
    void AppendRow(const mivora::ListRow& row, bool ensureVisible = true);
    void DeleteAllItems();
    int RowCount() const { return m_lstReadings.RowCount(); }
    QString CellText(int row, int column) const { return m_lstReadings.Text(row, column); }
    CReadingList& List() { return m_lstReadings; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CReadingList m_lstReadings;
};

}  // namespace mivora::ui
