#include "ui/AppIcon.h"

// The images are compiled into the window's static library.
static void InitAppIconResources() {
    Q_INIT_RESOURCE(mivora);
}

namespace mivora::ui {

QIcon ApplicationIcon() {
    InitAppIconResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/icons/app/mivora-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace mivora::ui
