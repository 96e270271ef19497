/*
 * Maps a command's number to the code that carries it out. RunCommand looks the number up in a
 * table built once, and the row's function works through the CommandContext it is handed, passing
 * the job on to the document flow, the map frame, the dialogs or the file commands. The rows keep
 * no state of their own, so whatever the context refers to has to be alive while a command runs.
 */
#include "shell/command_table.h"

#include "shell/dialogs.h"
#include "shell/document_flow.h"
#include "shell/file_commands.h"
#include "shell/main_window.h"
#include "shell/map_frame.h"
#include "shell/prompter.h"
#include "shell/shell_texts.h"

#include <algorithm>

namespace {

void RunProjectParameters(CommandContext& c) {
    // "..." is an open-file dialog like the editor's others.
    Prompter& prompter = c.prompter;
    // Captures the prompter and not the context, so the function stays usable for as long as the
    // prompter itself lives.
    const MapFileChooser chooseMap = [&prompter](const QString& title, const QString& startFolder,
                                                 const QString& label, const QString& pattern) {
        return prompter.openFile(title, startFolder, FileFilter{label, pattern});
    };
    const ProjectNotifier notify = [&prompter](const QString& title, const QString& text) {
        Notify(prompter, title, text);
    };
    c.dialogs.projectParameters(&c.window, c.projectSettings, chooseMap, notify);
}

} // namespace

// A row holds a plain function pointer, so its lambda can't capture anything; what a new command
// needs has to come in through CommandContext.
const std::vector<CommandAction>& CommandActions() {
    // clang-format off
    static const std::vector<CommandAction> table = {
        {CommandId::New, [](CommandContext& c) { c.documents.newMap(); }},
        {CommandId::Open, [](CommandContext& c) { c.documents.open(); }},
        {CommandId::Save, [](CommandContext& c) { SaveCurrentMap(c.editor, c.prompter); }},
        {CommandId::SaveAs, [](CommandContext& c) { SaveAs(c.editor, c.prompter); }},
        {CommandId::Export, [](CommandContext& c) { ExportToMapFolder(c.editor, c.prompter); }},
        {CommandId::ExportAs, [](CommandContext& c) { ExportAs(c.editor, c.prompter); }},
        {CommandId::Close, [](CommandContext& c) { c.documents.close(); }},
        {CommandId::Quit, [](CommandContext& c) { c.quit(); }},
        {CommandId::Pen, [](CommandContext& c) { c.frame.chooseTool(CommandId::Pen); }},
        {CommandId::Square, [](CommandContext& c) { c.frame.chooseTool(CommandId::Square); }},
        {CommandId::Fill, [](CommandContext& c) { c.frame.chooseTool(CommandId::Fill); }},
        {CommandId::Zoom1, [](CommandContext& c) { c.frame.chooseZoom(CommandId::Zoom1); }},
        {CommandId::Zoom2, [](CommandContext& c) { c.frame.chooseZoom(CommandId::Zoom2); }},
        {CommandId::Zoom3, [](CommandContext& c) { c.frame.chooseZoom(CommandId::Zoom3); }},
        {CommandId::Grid, [](CommandContext& c) { c.frame.toggleGrid(); }},
        {CommandId::MapParameters, [](CommandContext& c) { c.documents.mapParameters(); }},
        {CommandId::Screenshot, [](CommandContext& c) { SaveScreenshot(c.editor, c.prompter); }},
        {CommandId::ProjectParameters, RunProjectParameters},
        {CommandId::CreaturesEditor, [](CommandContext& c) { c.dialogs.creatureList(&c.window); }},
        {CommandId::AttacksEditor, [](CommandContext& c) { c.dialogs.attackList(&c.window); }},
        {CommandId::About, [](CommandContext& c) { Notify(c.prompter, kAboutTitle, AboutText()); }},
    };
    // clang-format on
    return table;
}

// Doesn't test the command's enabled rule: the caller settles that first, for example with
// CommandEnabledIn.
void RunCommand(CommandId id, CommandContext& context) {
    const std::vector<CommandAction>& table = CommandActions();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [id](const CommandAction& a) { return a.id == id; });
    // A number without a row, such as 16, does nothing.
    if (it != table.end())
        it->run(context);
}
