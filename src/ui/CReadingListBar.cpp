#include "ui/CReadingListBar.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <utility>

#include "ui/UiFonts.h"

namespace mivora::ui {

namespace {
struct Column {
    const char* title;
    int width;
};
const Column kColumnHeads[ReadingListModel::kColumns] = {
    {"NO.", 44}, {"DATA", 55}, {"UNIT", 43}, {"TIME", 150}};
const int kLeftAligned = static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
}  // namespace

int ReadingListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ReadingListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ReadingListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return Text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return kLeftAligned;
        default:
            return {};
    }
}

QVariant ReadingListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString(kColumnHeads[section].title);
        case Qt::TextAlignmentRole:
            return kLeftAligned;
        default:
            return {};
    }
}

Qt::ItemFlags ReadingListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ReadingListModel::Insert(int row, Row texts) {
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, std::move(texts));
    endInsertRows();
}

void ReadingListModel::Clear() {
    if (m_rows.empty()) return;
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    endResetModel();
}

QString ReadingListModel::Text(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns) return {};
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

CReadingListBar::CReadingListBar(QWidget* parent)
    : QWidget(parent), m_model(this), m_lstReadings(this) {
    setObjectName("ListBar");
    hide();
    QTableView& list = m_lstReadings;
    list.setObjectName("ReadingList");
    list.setFont(ArialFont(12, 0, QFont::Medium));
    list.setModel(&m_model);
    for (int i = 0; i < ReadingListModel::kColumns; ++i)
        list.setColumnWidth(i, kColumnHeads[i].width);
    list.verticalHeader()->hide();
    list.verticalHeader()->setDefaultSectionSize(16);
    list.verticalHeader()->setMinimumSectionSize(10);
    list.horizontalHeader()->setHighlightSections(false);
    list.horizontalHeader()->setStretchLastSection(false);
    list.setShowGrid(true);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setWordWrap(false);
    list.installEventFilter(this);
}

void CReadingListBar::resizeEvent(QResizeEvent* /*event*/) {
    m_lstReadings.setGeometry(0, 0, width(), height());
}

void CReadingListBar::AppendRow(const mivora::ListRow& row, bool ensureVisible) {
    const int index = qBound(0, row.index, m_model.rowCount());
    m_model.Insert(index, {QString::fromStdString(row.no), QString::fromStdString(row.data),
                           QString::fromStdString(row.unit), QString::fromStdString(row.time)});
    if (ensureVisible) {
        ScrollTo(index);
        // The scroll bars settle after the list's next layout pass; scroll again
        // then so the row is fully visible, not cut by a bar that just appeared.
        m_nLastVisible = index;
        if (!m_bScrollQueued) {
            m_bScrollQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_bScrollQueued = false;
                    ScrollTo(m_nLastVisible);
                },
                Qt::QueuedConnection);
        }
    }
}

void CReadingListBar::ScrollTo(int row) {
    const QModelIndex index = m_model.index(row, 0);
    if (index.isValid()) m_lstReadings.scrollTo(index, QAbstractItemView::EnsureVisible);
}

void CReadingListBar::DeleteAllItems() {
    m_model.Clear();
}

bool CReadingListBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_lstReadings && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace mivora::ui
