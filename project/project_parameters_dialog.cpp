/*
 * Lets the user edit the new-game settings in a fixed-size modal dialog and stores them when Ok is
 * pressed. The constructor fills the controls from the initial settings, a chosen map file goes
 * through chooseMap into the read-only field, and each change of that field decides through
 * updateOk whether Ok can be pressed. values() reads the controls back. RunProjectParametersDialog
 * ties this together: it runs the dialog, and on acceptance updates the caller's settings before
 * both files are written from them.
 */
#include "project/project_parameters_dialog.h"

#include "project/settings_include.h"
#include "widgets/arrow_strip_style.h"
#include "widgets/caption_frame.h"
#include "widgets/icons.h"
#include "widgets/owned_window.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

namespace {

// A number that changes only through its arrows or the Up and Down keys, within its range.
class ArrowSpinBox : public QSpinBox {
  public:
    ArrowSpinBox(QWidget* parent, int maximum, int value) : QSpinBox(parent) {
        // The range comes before the value, which the spin box would otherwise limit to its
        // default range of 0 to 99.
        setRange(0, maximum);
        setValue(std::clamp(value, 0, maximum)); // a hand-edited value shows its nearest end
        setAlignment(Qt::AlignRight);
        // Only the inner line edit is read-only: making the spin box itself read-only would stop
        // its arrows as well.
        lineEdit()->setReadOnly(true);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // These keys would step by ten. Ignored, they pass on to the parent widget.
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
            event->ignore();
            return;
        }
        QSpinBox::keyPressEvent(event);
    }
    // Scrolling over the box must not change its number; the ignored event goes on to the parent.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
    // The read-only number's own menu (copy, select all), without the spin's step actions.
    void contextMenuEvent(QContextMenuEvent* event) override {
        // The caller owns the menu that Qt creates here, so the pointer deletes it once exec()
        // returns.
        const std::unique_ptr<QMenu> menu(lineEdit()->createStandardContextMenu());
        menu->exec(event->globalPos());
    }
};

// The labels are as wide as their texts in Tahoma; a wider face standing in for it is
// condensed just enough for the whole text to show.
void FitTextToWidth(QLabel* label) {
    const int available = label->contentsRect().width();
    QFont font = label->font();
    // Tries 100, 98 and so on down to 52 percent and stops at the first that fits. A text 90
    // pixels wide in a label of 81 ends near 90 percent. If none fits, 52 stays.
    for (int stretch = 100; stretch > 50; stretch -= 2) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= available)
            break;
    }
    // A text that fits at full width keeps the label's font untouched.
    if (font.stretch() != 100)
        label->setFont(font);
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(alignment | Qt::AlignTop); // placed so its text lines up with its control
    // Must follow setGeometry, as it measures the label's present width.
    FitTextToWidth(label);
    return label;
}

} // namespace

// The add functions come first because they set the member pointers that the connections and
// updateOk use. The controls are children of the dialog and are deleted with it.
ProjectParametersDialog::ProjectParametersDialog(QWidget* owner, const ProjectSettings& initial,
                                                 MapFileChooser mapChooser, ProjectNotifier notify)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      chooseMap_(std::move(mapChooser)), notify_(std::move(notify)) {
    setObjectName(QStringLiteral("ProjectParametersDialog"));
    setWindowTitle(QStringLiteral("Project parameters"));
    setFixedSize(320, 106);
    setModal(true);

    auto* frame = new CaptionFrame(QStringLiteral("New game settings"), this);
    frame->setObjectName(QStringLiteral("SettingsFrame"));
    frame->setGeometry(1, 1, 318, 104);

    QPushButton* browse = addMapField(initial);
    addPositionBoxes(initial);
    addDirectionList(initial);
    QPushButton* cancel = addButtons();
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them from another control.
    for (QPushButton* button : {browse, ok_, cancel})
        button->setAutoDefault(false);

    // textChanged also fires when the text is set by code, which is how chooseMap changes this
    // read-only field.
    connect(map_, &QLineEdit::textChanged, this, [this] { updateOk(); });
    connect(browse, &QPushButton::clicked, this, [this] { chooseMap(); });
    connect(ok_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The initial text was set before the connection existed, so Ok gets its first state here.
    updateOk();
}

// The start map's read-only field and its "..." button, which it returns.
QPushButton* ProjectParametersDialog::addMapField(const ProjectSettings& initial) {
    AddLabel(this, "MapLabel", QStringLiteral("New game map :"), QRect(5, 18, 81, 20),
             Qt::AlignLeft);
    // Latin-1 maps each byte to one character, and values() maps it back, so the stored bytes pass
    // through the field unchanged.
    map_ = new QLineEdit(QString::fromLatin1(initial.new_game_map), this);
    map_->setObjectName(QStringLiteral("MapField"));
    map_->setGeometry(87, 16, 200, 20);
    map_->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("ChooseMapButton"));
    browse->setGeometry(288, 16, 25, 20);
    return browse;
}

// The start position and offset, in spin boxes whose number takes the rest of the 50 pixels
// beside the arrows.
void ProjectParametersDialog::addPositionBoxes(const ProjectSettings& initial) {
    auto* spinStyle = new ArrowStripStyle();
    // setStyle does not take ownership. The four boxes share this one style, and the dialog
    // deletes it as its parent.
    spinStyle->setParent(this);
    const auto addSpin = [&](const char* name, QRect geometry, int maximum, int value) {
        auto* spin = new ArrowSpinBox(this, maximum, value);
        spin->setObjectName(QLatin1String(name));
        spin->setGeometry(geometry);
        spin->setStyle(spinStyle);
        return spin;
    };
    AddLabel(this, "XLabel", QStringLiteral("X ="), QRect(5, 42, 55, 20), Qt::AlignRight);
    x_ = addSpin("XBox", QRect(61, 38, 50, 20), 11, initial.new_game_x);
    AddLabel(this, "YLabel", QStringLiteral("Y ="), QRect(116, 42, 55, 20), Qt::AlignRight);
    y_ = addSpin("YBox", QRect(172, 38, 50, 20), 7, initial.new_game_y);
    AddLabel(this, "OffsetXLabel", QStringLiteral("Offset X ="), QRect(5, 64, 55, 20),
             Qt::AlignRight);
    offsetX_ = addSpin("OffsetXBox", QRect(61, 60, 50, 20), 20, initial.new_game_offset_x);
    AddLabel(this, "OffsetYLabel", QStringLiteral("Offset Y ="), QRect(116, 64, 55, 20),
             Qt::AlignRight);
    offsetY_ = addSpin("OffsetYBox", QRect(172, 60, 50, 20), 24, initial.new_game_offset_y);
}

void ProjectParametersDialog::addDirectionList(const ProjectSettings& initial) {
    AddLabel(this, "DirectionLabel", QStringLiteral("Player direction :"), QRect(5, 85, 83, 20),
             Qt::AlignLeft);
    direction_ = new QComboBox(this);
    direction_->setObjectName(QStringLiteral("DirectionList"));
    direction_->setGeometry(89, 82, 133, 20);
    direction_->setEditable(false);
    // The entries follow the values of PlayerDirection, Down 0 to Right 3, because the index
    // itself is stored as the direction. A new order here would change what existing files mean.
    direction_->addItem(LoadIcon(QStringLiteral("facing_down.png")), QStringLiteral("Down"));
    direction_->addItem(LoadIcon(QStringLiteral("facing_left.png")), QStringLiteral("Left"));
    direction_->addItem(LoadIcon(QStringLiteral("facing_up.png")), QStringLiteral("Up"));
    direction_->addItem(LoadIcon(QStringLiteral("facing_right.png")), QStringLiteral("Right"));
    direction_->view()->setMaximumHeight(350);
    // A hand-edited direction shows its nearest entry.
    direction_->setCurrentIndex(std::clamp(initial.new_game_direction, 0, 3));
}

// Ok and Cancel; returns Cancel.
QPushButton* ProjectParametersDialog::addButtons() {
    ok_ = new QPushButton(QStringLiteral("Ok"), this);
    ok_->setObjectName(QStringLiteral("OkButton"));
    ok_->setGeometry(228, 45, 85, 25);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(228, 71, 85, 25);
    return cancel;
}

// Returns what the controls show, not what was passed in: a stored X of 15 appears as 11, and a
// direction of 7 as Right, so accepting the dialog saves 11 and 3.
ProjectSettings ProjectParametersDialog::values() const {
    ProjectSettings s;
    s.new_game_map = map_->text().toLatin1();
    s.new_game_x = x_->value();
    s.new_game_y = y_->value();
    s.new_game_offset_x = offsetX_->value();
    s.new_game_offset_y = offsetY_->value();
    s.new_game_direction = direction_->currentIndex();
    return s;
}

// Close requests from the window system have no effect. The buttons end the dialog through done(),
// and Escape still rejects it through QDialog.
void ProjectParametersDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void ProjectParametersDialog::chooseMap() {
    const QString chosen =
        chooseMap_ ? chooseMap_(QStringLiteral("New game map..."), QStringLiteral("map"),
                                QStringLiteral("Map (*.map)"), QStringLiteral("*.map"))
                   : QString();
    // Only the file name counts: the map is taken from the project's map folder.
    const qsizetype cut =
        std::max(chosen.lastIndexOf(QLatin1Char('\\')), chosen.lastIndexOf(QLatin1Char('/')));
    // Either slash counts as a separator: "C:/maps/town.map" has its last one at 7, which leaves
    // "town.map". With no separator `cut` is -1 and the whole text stays.
    const QString fileName = chosen.mid(cut + 1);
    // A name data.ini can't hold is not taken: stored, a line break added lines of its own to
    // the file, and a character beyond Latin-1 became "?".
    const QString problem = StartMapNameProblem(fileName);
    if (!problem.isEmpty()) {
        if (notify_)
            notify_(kProjectParametersTitle, problem);
        // Leaving before setText keeps the earlier map and the state of Ok.
        return;
    }
    // Gives the form data.ini uses, such as "map\town.map", and triggers updateOk through
    // textChanged.
    map_->setText(QStringLiteral("map\\") + fileName);
}

// Ok needs some text in the map field, so settings without a start map cannot be accepted with it.
void ProjectParametersDialog::updateOk() {
    ok_->setEnabled(!map_->text().isEmpty());
}

// `settings` supplies the starting values and changes only on Ok; after a cancel it and the files
// stay as they were. Returns whether the dialog was accepted.
bool RunProjectParametersDialog(QWidget* mainWindow, ProjectSettings& settings,
                                const MapFileChooser& chooseMap, const QString& folder,
                                const ProjectNotifier& notify) {
    ProjectParametersDialog dialog(mainWindow, settings, chooseMap, notify);
    const OwnedModal modal(mainWindow, dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) {
        // The dialog is only hidden once exec() returns, so its controls can still be read. The
        // assignment comes first because both writes take their values from `settings`.
        settings = dialog.values();
        WriteProjectSettings(settings, folder);
        WriteSettingsInclude(settings, folder);
    }
    return accepted;
}
