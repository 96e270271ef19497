#pragma once

#include <QFile>

// Opens `file` (by its file name, whose bytes are EncodeFileName's) for reading when the name is
// that of a regular file, or a link to one. A FIFO, a device, a socket or a folder is refused at
// once, without waiting for a writer and without reading from it. Returns false, with `file`
// closed, on any refusal, and the reason in `error` when given.
bool OpenRegularFile(QFile& file, QString* error = nullptr);

// Makes a write past the process's file-size limit (ulimit -f) fail with EFBIG, to be
// reported like any other failed write, instead of ending the process with SIGXFSZ.
void IgnoreFileSizeSignal();
