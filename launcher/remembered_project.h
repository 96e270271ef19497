#pragma once

#include <QByteArray>
#include <QString>

// The launcher's one setting, the project started last, in its file launcher.conf. The file is
// the INI form Qt's settings class writes and reads, so earlier launchers read it too:
//   [General]
//   last%20project="@ByteArray(/home/someone/game)"
// It is read as the project's own files are: only a regular file (a FIFO, a device or a folder
// is never waited on or read), and at most kRememberedProjectMaxBytes of it. Anything else (a
// missing, larger or unreadable file, a value that is no absolute path) is a setting that
// isn't there.

inline constexpr qint64 kRememberedProjectMaxBytes = 64 * 1024;

// The folder remembered in the file at `path`, or empty.
QByteArray ReadRememberedProject(const QString& path);

// The file's contents that name `folder`.
QByteArray RememberedProjectContents(const QByteArray& folder);

// The folder named by the file's contents, or empty.
QByteArray ParseRememberedProject(const QByteArray& contents);

// Writes the file (its folder made when missing) through the safe write. Returns false, with
// the system's reason in `error`, when it could not be written.
bool WriteRememberedProject(const QString& path, const QByteArray& folder,
                            QString* error = nullptr);
