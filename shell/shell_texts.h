#pragma once

#include <QString>

// The shell's own texts: its questions and notices. The map files' and the view's texts are
// in map/map_texts.h and view/view_texts.h.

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
