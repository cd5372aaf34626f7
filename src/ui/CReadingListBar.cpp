#include "ui/CReadingListBar.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>
#include <cmath>
#include <optional>
#include <utility>

#include "ui/UiFonts.h"

namespace mivora::ui {

namespace {
struct Column {
    const char* title;
    int width;
};
const Column kColumnHeads[CReadingList::kColumns] = {
    {"NO.", 44}, {"DATA", 55}, {"UNIT", 43}, {"TIME", 150}};
// Pixels per step of the horizontal scroll bar and the Left and Right keys.
constexpr int kSideStep = 10;

QPalette::ColorGroup GroupOf(const QWidget& w) {
    if (!w.isEnabled()) return QPalette::Disabled;
    return w.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
}

// A scroll bar that, while held, gathers the changes of its value and range and
// repaints once at the release, and only what they moved: in a long list a new
// row moves the handle by less than a pixel, in a short one only the handle and
// the groove beside it change.
class SteadyScrollBar final : public QScrollBar {
  public:
    SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
        : QScrollBar(orientation, parent) {}

    void Hold() { ++m_holds; }
    void Release() {
        if (--m_holds > 0 || !m_changed) return;
        m_changed = false;
        const Look now = Now();
        if (m_painted && *m_painted == now) return;
        if (m_painted && m_painted->size == now.size && m_painted->atMinimum == now.atMinimum &&
            m_painted->atMaximum == now.atMaximum) {
            // What lies between the handle's old and new places, with the style's
            // frame around it.
            m_asked = Between(m_painted->handle, now.handle).adjusted(-2, -2, 2, 2) & rect();
        } else {
            m_asked = rect();
        }
        update(m_asked);
    }

  protected:
    void sliderChange(SliderChange change) override {
        if (m_holds > 0 && change != SliderOrientationChange) {
            m_changed = true;
            return;
        }
        QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        // A paint shows a state whole when it covers what was asked for since the
        // last such state, or the whole bar.
        if (event->region().contains(rect()) || (m_painted && event->region().contains(m_asked)))
            m_painted = Now();
        else
            m_painted.reset();
        m_asked = QRect();
    }

  private:
    // The part of the bar a handle moved from `a` to `b` may change. A handle
    // that keeps one end (a list growing at its end) changes only at the other:
    // its face is shaded across the bar, not along it.
    static QRect Between(const QRect& a, const QRect& b) {
        if (a.left() == b.left() && a.right() == b.right()) {
            if (a.bottom() == b.bottom())
                return QRect(a.left(), qMin(a.top(), b.top()), a.width(),
                             qAbs(a.top() - b.top()) + 1);
            if (a.top() == b.top())
                return QRect(a.left(), qMin(a.bottom(), b.bottom()), a.width(),
                             qAbs(a.bottom() - b.bottom()) + 1);
        } else if (a.top() == b.top() && a.bottom() == b.bottom()) {
            if (a.right() == b.right())
                return QRect(qMin(a.left(), b.left()), a.top(), qAbs(a.left() - b.left()) + 1,
                             a.height());
            if (a.left() == b.left())
                return QRect(qMin(a.right(), b.right()), a.top(), qAbs(a.right() - b.right()) + 1,
                             a.height());
        }
        return a.united(b);
    }

    // What a value or range decides of the bar's pixels.
    struct Look {
        QRect handle;
        QSize size;
        bool atMinimum;
        bool atMaximum;
        bool operator==(const Look& o) const {
            return handle == o.handle && size == o.size && atMinimum == o.atMinimum &&
                   atMaximum == o.atMaximum;
        }
    };

    Look Now() const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return {
            style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
            size(), sliderPosition() <= minimum(), sliderPosition() >= maximum()};
    }

    int m_holds = 0;
    bool m_changed = false;
    std::optional<Look> m_painted;
    QRect m_asked;  // repainted for the last release, not yet painted
};

// Holds the list's scroll bars for one change of the list.
class BarsHeld {
  public:
    explicit BarsHeld(QAbstractScrollArea& area)
        : m_bars{dynamic_cast<SteadyScrollBar*>(area.verticalScrollBar()),
                 dynamic_cast<SteadyScrollBar*>(area.horizontalScrollBar())} {
        for (SteadyScrollBar* bar : m_bars)
            if (bar) bar->Hold();
    }
    ~BarsHeld() {
        for (SteadyScrollBar* bar : m_bars)
            if (bar) bar->Release();
    }
    BarsHeld(const BarsHeld&) = delete;
    BarsHeld& operator=(const BarsHeld&) = delete;

  private:
    std::array<SteadyScrollBar*, 2> m_bars;
};
}  // namespace

// ---------------------------------------------------------------------------

CReadingListHeader::CReadingListHeader(CReadingList& list) : QWidget(&list), m_list(list) {
    setObjectName("ReadingListHeader");
    setFocusPolicy(Qt::NoFocus);
}

void CReadingListHeader::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    int x = -m_list.HorizontalOffset();
    for (int c = 0; c < CReadingList::kColumns; ++c) {
        const QRect section(x, 0, CReadingList::ColumnWidth(c), height());
        x += section.width();
        if (!section.intersects(dirty)) continue;
        QStyleOptionHeaderV2 opt;
        opt.initFrom(this);
        opt.state = QStyle::State_Raised | QStyle::State_Horizontal;
        if (isEnabled()) opt.state |= QStyle::State_Enabled;
        if (isActiveWindow()) opt.state |= QStyle::State_Active;
        opt.orientation = Qt::Horizontal;
        opt.rect = section;
        opt.section = c;
        opt.text = CReadingList::Title(c);
        opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        opt.iconAlignment = Qt::AlignVCenter;
        opt.position = c == 0                            ? QStyleOptionHeader::Beginning
                       : c == CReadingList::kColumns - 1 ? QStyleOptionHeader::End
                                                         : QStyleOptionHeader::Middle;
        opt.selectedPosition = QStyleOptionHeader::NotAdjacent;
        style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
    }
    if (x < width()) {
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = QRect(x, 0, width() - x, height());
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &opt, &painter, this);
    }
}

// ---------------------------------------------------------------------------

CReadingList::CReadingList(QWidget* parent) : QAbstractScrollArea(parent), m_header(*this) {
    setFocusPolicy(Qt::StrongFocus);
    // Owned by the list once set.
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(kSideStep);
    // Scrolling by hand ends the hold on the row the list scrolled to itself.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_keptVisible = -1; });
    UpdateHeaderHeight();
    UpdateScrollBars();
}

QString CReadingList::Title(int column) {
    return column >= 0 && column < kColumns ? QString(kColumnHeads[column].title) : QString();
}

int CReadingList::ColumnWidth(int column) {
    return column >= 0 && column < kColumns ? kColumnHeads[column].width : 0;
}

int CReadingList::ColumnsWidth() {
    int width = 0;
    for (const Column& c : kColumnHeads) width += c.width;
    return width;
}

QString CReadingList::Text(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns) return {};
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

int CReadingList::FirstVisibleRow() const {
    return verticalScrollBar()->value();
}

int CReadingList::FullyVisibleRows() const {
    return qMax(1, viewport()->height() / kRowHeight);
}

int CReadingList::HorizontalOffset() const {
    return horizontalScrollBar()->value();
}

QRect CReadingList::RowRect(int row) const {
    return QRect(0, (row - FirstVisibleRow()) * kRowHeight, viewport()->width(), kRowHeight);
}

QRect CReadingList::CellRect(int row, int column) const {
    int x = -HorizontalOffset();
    for (int c = 0; c < column && c < kColumns; ++c) x += ColumnWidth(c);
    return QRect(x, RowRect(row).top(), ColumnWidth(column), kRowHeight);
}

int CReadingList::RowAt(int y) const {
    if (y < 0 || y >= viewport()->height()) return -1;
    const int row = FirstVisibleRow() + y / kRowHeight;
    return row < RowCount() ? row : -1;
}

int CReadingList::ColumnAt(int x) const {
    int right = -HorizontalOffset();
    for (int c = 0; c < kColumns; ++c) {
        right += ColumnWidth(c);
        if (x < right) return c;
    }
    return -1;
}

void CReadingList::Insert(int row, Row texts, bool ensureVisible) {
    const BarsHeld held(*this);
    const int index = qBound(0, row, RowCount());
    const bool last = index == RowCount();
    m_rows.insert(m_rows.begin() + index, std::move(texts));
    if (m_selected >= index) ++m_selected;
    UpdateScrollBars();
    // Scrolling first: the rows on the screen move up by a copy of their pixels,
    // and what is painted below is painted in its final place.
    if (ensureVisible) {
        m_keptVisible = index;
        EnsureVisible(index);
    } else if (m_keptVisible >= index) {
        ++m_keptVisible;
    }
    if (last) {
        viewport()->update(RowRect(index));
    } else {
        // Every row from here down moved; rare enough to paint them all.
        const int top = qMax(0, RowRect(index).top());
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
    }
}

void CReadingList::Clear() {
    const BarsHeld held(*this);
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_selected = -1;
    m_keptVisible = -1;
    UpdateScrollBars();
    viewport()->update();
}

void CReadingList::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) row = -1;
    if (row != m_selected) {
        if (m_selected >= 0) viewport()->update(RowRect(m_selected));
        m_selected = row;
    }
    if (row < 0) return;
    m_keptVisible = row;
    EnsureVisible(row);
    viewport()->update(RowRect(row));
}

void CReadingList::EnsureVisible(int row) {
    QScrollBar& bar = *verticalScrollBar();
    const int first = bar.value();
    const int fully = FullyVisibleRows();
    if (row < first)
        bar.setValue(row);
    else if (row >= first + fully)
        bar.setValue(row - fully + 1);
}

void CReadingList::UpdateScrollBars() {
    const QSize view = viewport()->size();
    const int fully = FullyVisibleRows();
    // A page step set, even to the same value, repaints the bar.
    QScrollBar& v = *verticalScrollBar();
    if (v.pageStep() != fully) v.setPageStep(fully);
    const int last = qMax(0, RowCount() - fully);
    if (v.maximum() > 0 && last >= v.maximum()) {
        // The bar stays shown; told of the new range, the scroll area would lay
        // out its bars again, which raises and repaints both of them.
        const QSignalBlocker quiet(&v);
        v.setRange(0, last);
    } else {
        v.setRange(0, last);
    }
    QScrollBar& h = *horizontalScrollBar();
    if (h.pageStep() != qMax(1, view.width())) h.setPageStep(qMax(1, view.width()));
    h.setRange(0, qMax(0, ColumnsWidth() - view.width()));
}

void CReadingList::UpdateHeaderHeight() {
    // As tall as a header section with the titles in bold needs.
    QFont bold = font();
    bold.setBold(true);
    int height = 0;
    for (int c = 0; c < kColumns; ++c) {
        QStyleOptionHeaderV2 opt;
        opt.initFrom(&m_header);
        opt.state = QStyle::State_Raised | QStyle::State_Horizontal | QStyle::State_Enabled;
        opt.orientation = Qt::Horizontal;
        opt.section = c;
        opt.fontMetrics = QFontMetrics(bold);
        opt.text = Title(c);
        height = qMax(
            height,
            style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), &m_header).height());
    }
    if (height != m_headerHeight) {
        m_headerHeight = height;
        setViewportMargins(0, height, 0, 0);
    }
    PlaceHeader();
}

void CReadingList::PlaceHeader() {
    const QRect view = viewport()->geometry();
    m_header.setGeometry(view.left(), view.top() - m_headerHeight, view.width(), m_headerHeight);
}

void CReadingList::resizeEvent(QResizeEvent* /*event*/) {
    const BarsHeld held(*this);
    UpdateScrollBars();
    PlaceHeader();
    if (m_keptVisible >= 0 && m_keptVisible < RowCount()) EnsureVisible(m_keptVisible);
}

void CReadingList::scrollContentsBy(int dx, int dy) {
    // A copy of the pixels already there; Qt paints only what it uncovers.
    viewport()->scroll(dx, dy * kRowHeight);
    if (dx != 0) m_header.scroll(dx, 0);
}

void CReadingList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_advances.clear();
        // Made now rather than at the first row: it shapes the digits' pairs.
        m_speller.emplace(font());
        UpdateHeaderHeight();
    }
    QAbstractScrollArea::changeEvent(event);
}

void CReadingList::focusInEvent(QFocusEvent* event) {
    // The focus frame of the selected row's cell.
    if (m_selected >= 0) viewport()->update(RowRect(m_selected));
    QAbstractScrollArea::focusInEvent(event);
}

void CReadingList::focusOutEvent(QFocusEvent* event) {
    if (m_selected >= 0) viewport()->update(RowRect(m_selected));
    QAbstractScrollArea::focusOutEvent(event);
}

void CReadingList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        if (m_selected >= 0)
            QGuiApplication::clipboard()->setText(Text(m_selected, m_currentColumn));
        event->accept();
        return;
    }
    const int page = FullyVisibleRows();
    // Without a selection the moves start from the top row on the screen.
    const int from = m_selected >= 0 ? m_selected : FirstVisibleRow();
    const bool none = m_selected < 0;
    int to = 0;
    switch (event->key()) {
        case Qt::Key_Up:
            to = none ? from : from - 1;
            break;
        case Qt::Key_Down:
            to = none ? from : from + 1;
            break;
        case Qt::Key_PageUp:
            to = none ? from : from - page;
            break;
        case Qt::Key_PageDown:
            to = none ? from : from + page;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = RowCount() - 1;
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left
                                                     ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
            event->accept();
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    if (RowCount() > 0) SelectRow(qBound(0, to, RowCount() - 1));
    event->accept();
}

void CReadingList::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = RowAt(at.y());
    const int column = ColumnAt(at.x());
    if (row < 0 || column < 0) {
        event->ignore();
        return;
    }
    m_currentColumn = column;
    SelectRow(row);
    event->accept();
}

// What every row of one paint shares: looked up once, not per row.
struct CReadingList::RowLook {
    QPalette::ColorGroup group;
    int margin;          // the room left and right of a cell's text, as item views leave it
    qreal baselineDown;  // from a row's top
    QColor grid;
    TextSpeller& speller;
};

void CReadingList::paintEvent(QPaintEvent* event) {
    if (m_rows.empty()) return;
    const QRect dirty = event->rect();
    const int first = FirstVisibleRow();
    const int top = qMax(0, first + dirty.top() / kRowHeight);
    const int bottom = qMin(RowCount() - 1, first + dirty.bottom() / kRowHeight);
    if (top > bottom) return;
    const QFontMetricsF metrics(font());
    QStyleOptionViewItem option;
    option.initFrom(this);
    const RowLook look{
        GroupOf(*this), style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1,
        // The text's line centred in the cell in whole pixels, as item views place it.
        ((kRowHeight - 1) - static_cast<int>(std::ceil(metrics.height()))) / 2 + metrics.ascent(),
        QColor::fromRgba(
            static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this))),
        Speller()};
    QPainter painter(viewport());
    for (int row = top; row <= bottom; ++row) PaintRow(painter, row, dirty, look);
}

TextSpeller& CReadingList::Speller() const {
    if (!m_speller || m_speller->Font() != font()) m_speller.emplace(font());
    return *m_speller;
}

qreal CReadingList::TextWidth(const QString& text) const {
    if (const std::optional<qreal> width = Speller().Width(text)) return *width;
    const auto known = m_advances.constFind(text);
    if (known != m_advances.constEnd()) return *known;
    if (m_advances.size() >= 4096) m_advances.clear();
    return *m_advances.insert(text, QFontMetricsF(font()).horizontalAdvance(text));
}

void CReadingList::PaintRow(QPainter& painter, int row, const QRect& dirty,
                            const RowLook& look) const {
    const QPalette& colours = palette();
    const bool selected = row == m_selected;
    const int y = RowRect(row).top();
    const int left = -HorizontalOffset();
    const qreal baseline = y + look.baselineDown;
    const Row& texts = m_rows[static_cast<std::size_t>(row)];
    TextSpeller& speller = look.speller;
    // The texts of a row that is not selected go out as one run of glyphs.
    QList<quint32> glyphs;
    QList<QPointF> positions;

    painter.setPen(
        colours.color(look.group, selected ? QPalette::HighlightedText : QPalette::Text));
    int x = left;
    for (int c = 0; c < kColumns; ++c) {
        // The cell without its grid line at the right and the bottom.
        const QRect cell(x, y, ColumnWidth(c) - 1, kRowHeight - 1);
        x += ColumnWidth(c);
        if (cell.left() > dirty.right() || cell.right() + 1 < dirty.left()) continue;
        if (selected) painter.fillRect(cell, colours.brush(look.group, QPalette::Highlight));
        const int room = cell.width() - 2 * look.margin;
        const QString& text = texts[static_cast<std::size_t>(c)];
        const QPointF at(cell.left() + look.margin, baseline);
        const qsizetype had = glyphs.size();
        const std::optional<qreal> width = speller.Spell(text, at, glyphs, positions);
        if (width && *width <= room) {
            if (selected) {
                speller.Draw(painter, glyphs, positions);
                glyphs.clear();
                positions.clear();
            }
        } else {
            glyphs.resize(had);
            positions.resize(had);
            if (TextWidth(text) <= room)
                painter.drawText(at, text);
            else
                painter.drawText(at, QFontMetricsF(font()).elidedText(text, Qt::ElideRight, room));
        }
        if (selected && c == m_currentColumn && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = cell;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = colours.color(look.group, QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
            painter.setPen(colours.color(look.group, QPalette::HighlightedText));
        }
    }
    speller.Draw(painter, glyphs, positions);

    painter.setPen(look.grid);
    const int bottom = y + kRowHeight - 1;
    QLine lines[kColumns + 1];
    lines[0] = QLine(left, bottom, left + ColumnsWidth() - 1, bottom);
    x = left;
    for (int c = 0; c < kColumns; ++c) {
        x += ColumnWidth(c);
        lines[c + 1] = QLine(x - 1, y, x - 1, bottom);
    }
    painter.drawLines(lines, kColumns + 1);
}

// ---------------------------------------------------------------------------

CReadingListBar::CReadingListBar(QWidget* parent) : QWidget(parent), m_lstReadings(this) {
    setObjectName("ListBar");
    hide();
    m_lstReadings.setObjectName("ReadingList");
    m_lstReadings.setFont(ArialFont(12, 0, QFont::Medium));
    m_lstReadings.installEventFilter(this);
}

void CReadingListBar::resizeEvent(QResizeEvent* /*event*/) {
    m_lstReadings.setGeometry(0, 0, width(), height());
}

void CReadingListBar::AppendRow(const mivora::ListRow& row, bool ensureVisible) {
    m_lstReadings.Insert(row.index,
                         {QString::fromStdString(row.no), QString::fromStdString(row.data),
                          QString::fromStdString(row.unit), QString::fromStdString(row.time)},
                         ensureVisible);
}

void CReadingListBar::DeleteAllItems() {
    m_lstReadings.Clear();
}

bool CReadingListBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_lstReadings && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace mivora::ui
