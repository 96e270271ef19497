// What assistive technology reads of the main window through the toolkit's accessibility
// interface: the status bar's three fields, left to right, and the canvases, with the events
// that tell a listening client of a change.
#include "shell/position_field.h"
#include "tests/shell_fixture.h"
#include "view/map_canvas.h"
#include "view/picker_canvas.h"

#include <QAccessible>
#include <QStatusBar>
#include <QTest>
#include <algorithm>

// The toolkit's platform accessibility, which a client's connection switches on (the AT-SPI
// bridge under X). The offscreen platform has the plain one, off; its switch is exported with
// the toolkit's private interface, whose headers are not installed, so it is declared here.
class QPlatformAccessibility {
  public:
    void setActive(bool active);
};
class QPlatformIntegration {
  public:
    QPlatformAccessibility* accessibility() const; // one instance, whichever platform asks
};

namespace {

// The events told to assistive technology while a test runs, as a listening client gets them.
struct Told {
    QObject* object;
    QAccessible::Event type;
    QString value;
};
std::vector<Told>* g_told = nullptr;

void Record(QAccessibleEvent* event) {
    if (!g_told)
        return;
    QString value;
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    g_told->push_back({event->object(), event->type(), value});
}

class AccessibilityTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        previous_ = QAccessible::installUpdateHandler(Record);
        g_told = &told;
    }
    void TearDown() override {
        Listen(false);
        g_told = nullptr;
        QAccessible::installUpdateHandler(previous_);
        ShellTest::TearDown();
    }
    // An assistive client starts or stops listening.
    void Listen(bool on) {
        const char anyPlatform = 0;
        reinterpret_cast<const QPlatformIntegration*>(&anyPlatform)->accessibility()->setActive(on);
        ASSERT_EQ(QAccessible::isActive(), on);
    }
    // The frames that were due have been painted.
    void Frames() { QTest::qWait(3 * MainWindow::kFrameMs); }
    int Count(QObject* object, QAccessible::Event type) const {
        return int(std::count_if(told.begin(), told.end(), [&](const Told& t) {
            return t.object == object && t.type == type;
        }));
    }
    // The interfaces under `root` that have no children of their own.
    static void Leaves(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& out) {
        if (root->childCount() == 0) {
            out.push_back(root);
            return;
        }
        for (int i = 0; i < root->childCount(); ++i)
            Leaves(root->child(i), out);
    }
    // The first interface of role `role` under `root`, depth first.
    static QAccessibleInterface* Find(QAccessibleInterface* root, QAccessible::Role role,
                                      const QString& name = QString()) {
        if (root->role() == role && (name.isEmpty() || root->text(QAccessible::Name) == name))
            return root;
        for (int i = 0; i < root->childCount(); ++i)
            if (QAccessibleInterface* found = Find(root->child(i), role, name))
                return found;
        return nullptr;
    }
    // The status bar's fields as a reader meets them: left to right.
    std::vector<QAccessibleInterface*> StatusFields() {
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
        QAccessibleInterface* bar = top ? Find(top, QAccessible::StatusBar) : nullptr;
        std::vector<QAccessibleInterface*> fields;
        if (!bar)
            return fields;
        Leaves(bar, fields);
        // The size grip is no field.
        std::erase_if(fields, [](QAccessibleInterface* f) {
            return f->state().invisible || f->role() == QAccessible::Grip;
        });
        std::sort(fields.begin(), fields.end(),
                  [](auto* a, auto* b) { return a->rect().x() < b->rect().x(); });
        return fields;
    }
    std::vector<Told> told;
    QAccessible::UpdateHandler previous_ = nullptr;
};

} // namespace

// The three fields, left to right: "Tile #" with the chosen tile, that tile's picture, the
// map's name with the cell under the pointer; the last one with its text, its place on the
// screen and where each character is drawn. It was a painted widget with no interface, and a
// reader found two fields.
TEST_F(AccessibilityTest, StatusBarReadsThreeFieldsLeftToRight) {
    NewMap("town", 40, 30);
    shell->OnPickerEvent(CanvasEvent::Enter, QPoint(5, 2 * 24 + 5));
    shell->OnPickerEvent(CanvasEvent::LeftClick, QPoint(5, 2 * 24 + 5));
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(3 * 8 + 4, 4 * 8 + 4));
    shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(3 * 8 + 4, 4 * 8 + 4));
    Frames();

    const std::vector<QAccessibleInterface*> fields = StatusFields();
    ASSERT_EQ(fields.size(), 3u);
    const QString expected[] = {"Tile #2", "Picture of Tile #2", "town(3, 4)"};
    const QAccessible::Role roles[] = {QAccessible::StaticText, QAccessible::Graphic,
                                       QAccessible::StaticText};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i]->text(QAccessible::Name), expected[i]);
        EXPECT_EQ(fields[i]->role(), roles[i]);
        QWidget* widget = shell->workspace()->statusField(i);
        EXPECT_EQ(fields[i]->object(), widget);
        EXPECT_EQ(fields[i]->rect(), QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    }

    QAccessibleInterface* position = fields[2];
    EXPECT_EQ(position->text(QAccessible::Value), QStringLiteral("town(3, 4)"));
    EXPECT_TRUE(position->state().readOnly);
    QAccessibleTextInterface* text = position->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 10);
    EXPECT_EQ(text->text(0, 10), QStringLiteral("town(3, 4)"));
    EXPECT_EQ(text->text(4, 99), QStringLiteral("(3, 4)"));
    // Each character lies inside the field, each after the one before, and is found again at
    // its own place.
    int lastRight = position->rect().left();
    for (int i = 0; i < 10; ++i) {
        const QRect box = text->characterRect(i);
        EXPECT_TRUE(position->rect().contains(box)) << i;
        EXPECT_GE(box.left(), lastRight - 1) << i;
        lastRight = box.right();
        if (box.width() > 2) {
            EXPECT_EQ(text->offsetAtPoint(box.center()), i);
        }
    }
    EXPECT_TRUE(text->characterRect(10).isEmpty());
    EXPECT_EQ(text->offsetAtPoint(position->rect().bottomRight()), -1) << "past the text";
}

// A new text is told once a frame at most, and only while a client listens; without one the
// field does no accessibility work at all.
TEST_F(AccessibilityTest, PositionFieldTellsItsNewTextOnceAFrameWhileAClientListens) {
    NewMap("town", 40, 30);
    PositionField* field = shell->workspace()->positionField();
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(4, 4));
    Frames();

    // No client: nothing is told.
    for (int x = 0; x < 20; ++x)
        shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(8 * x + 4, 4));
    Frames();
    EXPECT_EQ(Count(field, QAccessible::NameChanged), 0);

    // A client listens: twenty cells within one frame are one announcement, of the last text.
    Listen(true);
    for (int x = 0; x < 20; ++x)
        shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(8 * x + 4, 12));
    Frames();
    EXPECT_EQ(Count(field, QAccessible::NameChanged), 1);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("town(19, 1)"));

    // A move within the cell changes no text and tells nothing; the next cell is told.
    shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(8 * 19 + 6, 13));
    Frames();
    EXPECT_EQ(Count(field, QAccessible::NameChanged), 1);
    shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(4, 20));
    Frames();
    EXPECT_EQ(Count(field, QAccessible::NameChanged), 2);
}

// The canvases are canvases to a reader: the map view with the map's name and the cell under
// the pointer, the picker with the tile in its box, whose change is told.
TEST_F(AccessibilityTest, CanvasesSayWhatTheyShow) {
    NewMap("town", 40, 30);
    Frames();
    QAccessibleInterface* map =
        QAccessible::queryAccessibleInterface(shell->workspace()->mapCanvas());
    QAccessibleInterface* picker =
        QAccessible::queryAccessibleInterface(shell->workspace()->pickerCanvas());
    ASSERT_TRUE(map && picker);
    EXPECT_EQ(map->role(), QAccessible::Canvas);
    EXPECT_EQ(map->text(QAccessible::Name), QStringLiteral("Map view: town"));
    EXPECT_EQ(map->text(QAccessible::Value), QString()) << "the pointer is elsewhere";
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(5 * 8 + 4, 7 * 8 + 4));
    shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(5 * 8 + 4, 7 * 8 + 4));
    EXPECT_EQ(map->text(QAccessible::Value), QStringLiteral("(5, 7)"));
    QWidget* canvas = shell->workspace()->mapCanvas();
    EXPECT_EQ(map->rect(), QRect(canvas->mapToGlobal(QPoint(0, 0)), canvas->size()));
    // Reached from the window, as a reader walks it.
    EXPECT_NE(Find(QAccessible::queryAccessibleInterface(window), QAccessible::Canvas,
                   QStringLiteral("Map view: town")),
              nullptr);

    EXPECT_EQ(picker->role(), QAccessible::Canvas);
    EXPECT_EQ(picker->text(QAccessible::Name), QStringLiteral("Tile picker"));
    EXPECT_EQ(picker->text(QAccessible::Value), QStringLiteral("Tile #0"));
    Listen(true);
    shell->OnMapCanvasEvent(CanvasEvent::Leave, QPoint(-1, -1));
    shell->OnPickerEvent(CanvasEvent::Enter, QPoint(5, 5 * 24 + 5));
    shell->OnPickerEvent(CanvasEvent::LeftClick, QPoint(5, 5 * 24 + 5));
    EXPECT_EQ(picker->text(QAccessible::Value), QStringLiteral("Tile #5"));
    ASSERT_EQ(Count(shell->workspace()->pickerCanvas(), QAccessible::ValueChanged), 1);
    const auto event = std::find_if(told.begin(), told.end(), [](const Told& t) {
        return t.type == QAccessible::ValueChanged;
    });
    EXPECT_EQ(event->value, QStringLiteral("Tile #5"));
    // The same tile again tells nothing.
    shell->OnPickerEvent(CanvasEvent::LeftClick, QPoint(9, 5 * 24 + 9));
    EXPECT_EQ(Count(shell->workspace()->pickerCanvas(), QAccessible::ValueChanged), 1);
}
