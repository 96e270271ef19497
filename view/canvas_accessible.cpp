/*
 * Gives the two canvases a name and a value for assistive technology. Once the factory is
 * installed, Qt calls it when it needs an interface, and the resulting CanvasAccessible works out
 * both texts from the editor's state on each request. A move of the picker's box is also pushed as
 * an event, with its text from the same helper, so what is announced matches what a client reads
 * back.
 */
#include "view/canvas_accessible.h"

#include "view/editor.h"
#include "view/map_canvas.h"
#include "view/picker_canvas.h"
#include "view/tools.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace {

// The tile last told to assistive technology, kept on the picker itself.
constexpr char kToldTile[] = "brindleToldTile";

QString PickerValue(const PickerCanvas& picker) {
    const Editor& editor = picker.editor();
    return editor.picker.drawn ? kPickerAccessibleValue.arg(editor.picker.boxTile) : QString();
}

class CanvasAccessible : public QAccessibleWidget {
  public:
    explicit CanvasAccessible(QWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Canvas) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name && t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty())
            return widget()->accessibleName();
        if (const auto* map = qobject_cast<const MapCanvas*>(widget())) {
            const Editor& editor = map->editor();
            if (t == QAccessible::Name)
                return kMapViewAccessibleName.arg(QString::fromLatin1(editor.doc.name));
            return editor.state.mouseInside ? PositionText(QByteArray(), editor.state.cursorCell)
                                            : QString();
        }
        const auto* picker = qobject_cast<const PickerCanvas*>(widget());
        if (!picker)
            return QString();
        return t == QAccessible::Name ? kPickerAccessibleName : PickerValue(*picker);
    }
};

// Qt offers an object's class name and then those of its base classes; null lets it go on looking.
// The casts confirm the real type before the static_cast relies on it.
QAccessibleInterface* CanvasFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("MapCanvas") || className == QLatin1String("PickerCanvas"))
        if (qobject_cast<MapCanvas*>(object) || qobject_cast<PickerCanvas*>(object))
            return new CanvasAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallCanvasAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(CanvasFactory);
        return true;
    }();
    (void)installed;
}

void AnnouncePickerTile(PickerCanvas* picker) {
    if (!picker || !QAccessible::isActive())
        return;
    const QString value = PickerValue(*picker);
    // The property goes with its widget, so a new picker starts with nothing told. Unset, it reads
    // as an empty string, which equals the value before the first drawing, so no event is raised
    // then.
    if (picker->property(kToldTile).toString() == value)
        return;
    picker->setProperty(kToldTile, value);
    QAccessibleValueChangeEvent changed(picker, value);
    QAccessible::updateAccessibility(&changed);
}
