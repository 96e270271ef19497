#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` through a temporary file beside it, renamed over
// the target only once everything was written: on any failure the previous file keeps its
// bytes and no temporary file is left. A folder or a file that may not be written under that
// name fails. Returns whether the file now holds `bytes`.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes);

// A path relative to `folder` (the working directory when empty).
QString ProjectFilePath(const QString& folder, const QString& name);
