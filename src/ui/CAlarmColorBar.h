#pragma once
// The strip below the graph: alarm limits and the graph's two colours.
#include <QFont>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include "ui/CColorComboBox.h"
#include "ui/CNumEdit.h"

namespace mivora::ui {

class CAlarmColorBar : public QWidget {
    Q_OBJECT
  public:
    // `alarmHigh` and `alarmLow` come from the settings file.
    CAlarmColorBar(QWidget* parent, int alarmHigh, int alarmLow);

    // Fills the lists with the colour indices of the settings file.
    void OnInitDialog(int bgColor, int lineColor);

    // The limits as typed, and the two colours chosen (kColorError when none).
    int HighValue() const { return m_nHighValue; }
    int LowValue() const { return m_nLowValue; }
    ColorRef BackgroundRef() const { return m_comboBg.GetSelectedColor(); }
    ColorRef LineRef() const { return m_comboLine.GetSelectedColor(); }

    // The time scroll bar follows the graph's drawing and its mouse.
    void ShowTimeScroll(bool setRange, int max, bool setPos, int pos);
    void DisableTimeScroll() { m_scrollBar.setEnabled(false); }

    // The controls, for the window's tests.
    CNumEdit& HighEdit() { return m_editHigh; }
    CNumEdit& LowEdit() { return m_editLow; }
    CColorComboBox& BgCombo() { return m_comboBg; }
    CColorComboBox& LineCombo() { return m_comboLine; }
    const QScrollBar& TimeScrollBar() const { return m_scrollBar; }
    const QFont& ComboFont() const { return m_fontCombo; }

  signals:
    // A limit was typed: both limits as they stand in the bar.
    void HighLimitTyped(int high, int low);
    void LowLimitTyped(int high, int low);
    // A colour was chosen from a list (its index, 14 for none).
    void BackgroundChosen(int index);
    void LineChosen(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OnChangeAlarmHigh();
    void OnChangeAlarmLow();

    QFont m_fontCombo;
    CColorComboBox m_comboLine;
    CColorComboBox m_comboBg;
    CNumEdit m_editLow;
    CNumEdit m_editHigh;
    QScrollBar m_scrollBar;
    int m_nHighValue;
    int m_nLowValue;
    QLabel m_labelHigh, m_labelLow, m_labelBg, m_labelLine;
};

}  // namespace mivora::ui
