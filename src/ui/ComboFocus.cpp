#include "ui/ComboFocus.h"

#include <QComboBox>
#include <QEvent>

namespace mivora::ui {

namespace {

class WheelGuard : public QObject {
  public:
    explicit WheelGuard(QComboBox& combo) : QObject(&combo), m_combo(combo) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Swallowed: a page scrolled past the list does not turn it.
        if (watched == &m_combo && event->type() == QEvent::Wheel && !m_combo.hasFocus())
            return true;
        return QObject::eventFilter(watched, event);
    }

  private:
    QComboBox& m_combo;
};

}  // namespace

void TurnOnlyWhenFocused(QComboBox& combo) {
    combo.setFocusPolicy(Qt::StrongFocus);
    combo.installEventFilter(new WheelGuard(combo));
}

}  // namespace mivora::ui
