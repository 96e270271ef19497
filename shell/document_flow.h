#pragma once

#include "view/editor.h"

#include <QString>

class Dialogs;
class MainWindow;
class MapFrame;
class Prompter;

// The open map's replacement: New, Open, Close, a map dropped on the window or named on the
// command line, and Map parameters, with the unsaved-changes questions and the map dialogs.
// The map frame builds and removes the workspace; the file commands read and write.
class DocumentFlow {
  public:
    DocumentFlow(Editor& editor, Prompter& prompter, Dialogs& dialogs, MainWindow& window,
                 MapFrame& frame);

    // New: the question (with Cancel) for an unsaved map, then the New map dialog.
    void newMap();
    // Open...: the file dialog and the size check, then as openChecked.
    void open();
    // A dropped map: the size check, then as openChecked.
    void openDropped(const QString& path);
    // The command line's map: read without a question or a size check.
    void openFromCommandLine(const QString& path);
    // Close: the question for an unsaved map, then the workspace goes, saved or not.
    void close();
    // Map parameters: the dialog; on Ok the map is resized, saved and read back.
    void mapParameters();
    // "Current map isn't saved. Do it now ?": true for Yes.
    bool askToSave();

  private:
    // Open's steps after the size check: the question, then the map replaces the open one.
    void openChecked(const QString& path);
    void runNewMapDialog();

    Editor& editor_;
    Prompter& prompter_;
    Dialogs& dialogs_;
    MainWindow& window_;
    MapFrame& frame_;
};
