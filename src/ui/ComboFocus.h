#pragma once
// Combo boxes that change only on purpose.
class QComboBox;

namespace mivora::ui {

// The keyboard or a click gives `combo` the focus, the wheel does not; the
// wheel turns it only while it has the focus.
void TurnOnlyWhenFocused(QComboBox& combo);

}  // namespace mivora::ui
