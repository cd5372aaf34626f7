/*
 * Hosts the vertical value scroll bar beside the graph and turns its actions into positions from 0
 * to kValueScrollMax, starting from the view's stored position rather than the bar's own value. A
 * chosen position is emitted for the view to apply. The view's drawing feeds it back through
 * ShowPosition with signals blocked.
 */
#include "ui/CGraphScrollBar.h"

#include <QSignalBlocker>

#include "ui/CMVView.h"

namespace mivora::ui {

int ValueScrollAfter(int position, int action, int trackedPosition) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            // Single steps move by one and stop at the ends; page steps jump straight to 0 or 72.
            return position > 0 ? position - 1 : position;
        case QAbstractSlider::SliderSingleStepAdd:
            return position < kValueScrollMax ? position + 1 : position;
        case QAbstractSlider::SliderPageStepSub:
            return 0;
        case QAbstractSlider::SliderPageStepAdd:
            return kValueScrollMax;
        case QAbstractSlider::SliderMove:
            return trackedPosition;
        default:  // thumb released, top, bottom: unchanged
            return position;
    }
}

CGraphScrollBar::CGraphScrollBar(QWidget* parent, const CMVView& view)
    : QWidget(parent), m_view(view), m_sbValue(Qt::Vertical, this) {
    setObjectName("ScrollBar");
    hide();
    m_sbValue.setGeometry(0, 0, 16, 344);
    m_sbValue.setRange(0, kValueScrollMax);
    m_sbValue.setPageStep(8);
    m_sbValue.setTracking(true);
    m_sbValue.setValue(view.ValueScrollPos());
    connect(&m_sbValue, &QAbstractSlider::actionTriggered, this, &CGraphScrollBar::OnAction);
}

void CGraphScrollBar::OnAction(int action) {
    const int pos = ValueScrollAfter(m_view.ValueScrollPos(), action, m_sbValue.sliderPosition());
    // The action's own step is replaced by ours.
    m_sbValue.setSliderPosition(pos);
    emit PositionChosen(pos);
}

void CGraphScrollBar::ShowPosition(int position) {
    const QSignalBlocker block(m_sbValue);
    m_sbValue.setRange(0, kValueScrollMax);
    // While the thumb is held, the drawing does not pull it away from the mouse.
    if (!m_sbValue.isSliderDown()) m_sbValue.setValue(position);
}

}  // namespace mivora::ui
