#pragma once
// The program's own icon, a thermometer, in the sizes a desktop asks for.
#include <QIcon>

namespace mivora::ui {

QIcon ApplicationIcon();

}  // namespace mivora::ui
