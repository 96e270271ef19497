#include "shell/control_font.h"

#include <QApplication>
#include <QFont>
#include <QToolTip>

void SetDefaultControlFont() {
    static const QFont system = QApplication::font(); // as it was before the first start-up
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans"), QStringLiteral("Arial")});
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleStrategy(QFont::PreferQuality);
    QApplication::setFont(font);
    // Menus, tooltips and the status bar keep the system's font. These come after the default
    // font, whose setting clears every font set for a class.
    QApplication::setFont(system, "QMenuBar");
    QApplication::setFont(system, "QMenu");
    QApplication::setFont(system, "QStatusBar");
    QToolTip::setFont(system);
}
