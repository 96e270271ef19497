#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` through the safe write (io/safe_file.h): the old
// file keeps its bytes on any failure, and a folder or a read-only file under that name is
// never replaced. On failure `error` (when given) receives the system's reason.
bool WriteProjectFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A path relative to `folder` (the working directory when empty).
QString ProjectFilePath(const QString& folder, const QString& name);
