#include "shell/qt_dialogs.h"

bool QtDialogs::mapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial,
                          const std::function<void(const MapDialogValues&)>& onOk) {
    return RunMapDialog(parent, title, initial, onOk);
}
