/*
 * Narrows a drop down step by step and gives its path only if every test passes.
 */
#include "map/map_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

QString DroppedMapPath(const QMimeData& data) {
    if (!data.hasUrls())
        return QString();
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    const QString path = urls.first().toLocalFile();
    const QFileInfo info(path);
    // suffix() is the part after the last dot, so "a.map.bak" is refused.
    if (path.isEmpty() || info.suffix().compare(QStringLiteral("map"), Qt::CaseInsensitive) != 0 ||
        info.isDir())
        return QString();
    return path;
}
