/*
 * Qt's accessibility layer calls the factory here to get an interface for a PositionField. That
 * interface reads the live field on each text query and keeps no copy. Apart from it, an
 * activation observer keeps one flag current, so asking whether a client listens is a plain read.
 * Factory and observer are installed in the same one-time step.
 */
#include "shell/position_field_accessible.h"

#include "shell/position_field.h"

#include <QAccessibleWidget>

namespace {

class PositionFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit PositionFieldAccessible(PositionField* field)
        : QAccessibleWidget(field, QAccessible::StaticText) {}

    PositionField* field() const { return static_cast<PositionField*>(widget()); }

    // A non-empty accessible name set on the field wins over the shown text here, while the text
    // interface below still reports the shown characters.
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
        case QAccessible::Value:
            return field()->accessibleName().isEmpty() ? field()->text()
                                                       : field()->accessibleName();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    // The cast comes before the conversion to void*: the text interface is the second base, so its
    // address differs from that of the whole object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface: read-only, without a caret or a selection.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString& shown = field()->text();
        start = std::clamp(start, 0, int(shown.size()));
        // Clamped against the adjusted start, so the length is never negative, which mid() would
        // take as "up to the end". With 5 characters, (-2, 9) gives all five and (4, 2) gives an
        // empty string.
        end = std::clamp(end, start, int(shown.size()));
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(field()->text().size()); }
    QRect characterRect(int offset) const override {
        const QRect local = field()->characterRect(offset);
        return local.isEmpty() ? QRect() : local.translated(field()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return field()->offsetAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        // One run of plain text.
        const int count = characterCount();
        // An offset equal to the count is outside too, so an empty field answers -1, -1 for every
        // offset.
        if (offset < 0 || offset >= count) {
            *start = *end = -1;
            return QString();
        }
        *start = 0;
        *end = count;
        return QString();
    }
};

QAccessibleInterface* PositionFieldFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("PositionField"))
        if (auto* field = qobject_cast<PositionField*>(object))
            return new PositionFieldAccessible(field);
    // A null result means this factory has no interface for the object.
    return nullptr;
}

bool g_listening = false;

class Listening : public QAccessible::ActivationObserver {
  public:
    void accessibilityActiveChanged(bool active) override { g_listening = active; }
};

} // namespace

void InstallPositionFieldAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(PositionFieldFactory);
        // Lives as long as the program: the toolkit tells it of changes until the
        // application object ends.
        static Listening listening;
        QAccessible::installActivationObserver(&listening);
        // The observer hears only of later changes, so a client already active is picked up here.
        g_listening = QAccessible::isActive();
        return true;
    }();
    (void)installed;
}

bool AssistiveClientListening() {
    return g_listening;
}
