#pragma once

#include <QString>

// The shell's own texts: its questions and notices. The map files' and the view's texts are
// in map/map_texts.h and view/view_texts.h.

// The main window's title: the editor's name and its version (the project's VERSION in CMake).
inline const QString kMainWindowTitle = QStringLiteral("Brindle v" BRINDLE_VERSION);

// Every question is titled "Error".
inline const QString kQuestionTitle = QStringLiteral("Error");
inline const QString kUnsavedQuestion = QStringLiteral("Current map isn't saved. Do it now ?");
// The New command's question, with Cancel: a comma and a small d.
inline const QString kUnsavedQuestionForNew =
    QStringLiteral("Current map isn't saved, do it now ?");
inline const QString kReplaceQuestion = QStringLiteral("File already exists. Replace it ?");

// Open... of an empty or missing file.
inline const QString kFileSizeTitle = QStringLiteral("Erreur FileSize()");
inline const QString kFileSizeText = QStringLiteral("Impossible d'ouvrir le fichier.");

inline const QString kAboutTitle = QStringLiteral("About...");
// The About text begins with the editor's name and version, then a fixed date (kAboutDate).
inline const QString kAboutHeading =
    QStringLiteral("Zorvik Quillfen editor v" BRINDLE_VERSION " - ");
inline const QString kAboutDatePattern = QStringLiteral("%dd/%mm/%yy %hhh%ii");
inline const QString kAboutCredit = QStringLiteral("\nMade by the Brindle team.");

// Status bar field 1 to assistive technology: the picture of the tile that field 0 names.
inline QString TileImageAccessibleName(const QString& tileText) {
    return QStringLiteral("Picture of %1").arg(tileText);
}
