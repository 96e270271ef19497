#include "view/screenshot.h"

#include "io/safe_file.h"
#include "view/editor.h"
#include "view/png_writer.h"
#include "view/sound.h"

void SaveScreenshot(Editor& editor) {
    if (!editor.prompter)
        return;
    Prompter& prompter = *editor.prompter;
    QString name = prompter.saveFile(QStringLiteral("Save as..."), QString(),
                                     {QStringLiteral("Image (*.png)"), QStringLiteral("*.png")});
    if (name.isEmpty())
        return;
    name = WithExtension(name, QStringLiteral(".png"));
    if (!ConfirmReplace(prompter, name))
        return;
    const QImage& layer = editor.layer;
    if (!WriteFileSafely(name, [&layer](QIODevice& out) { return WritePng(out, layer); }))
        return;
    PlaySoundSync(editor.soundFile);
}
