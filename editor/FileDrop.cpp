/*
 * Turns file drops on watched widgets into calls of one handler. Watch makes a widget accept drops
 * and sends its events through eventFilter, which collects the local paths from the mime data.
 * With at least one path the filter takes the event; otherwise the widget handles it as usual.
 */
#include "editor/FileDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace {

std::vector<std::string> localFiles(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // Other URLs are skipped, so a mixed drop delivers just its local files.
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

} // namespace

FileDropFilter::FileDropFilter(QObject* parent, Handler onDrop)
    : QObject(parent), onDrop_(std::move(onDrop))
{
}

void FileDropFilter::Watch(QWidget* widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool FileDropFilter::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (localFiles(drag->mimeData()).empty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> paths = localFiles(drop->mimeData());
        if (paths.empty())
            return false;
        drop->acceptProposedAction();
        if (onDrop_)
            onDrop_(paths);
        return true;
    }
    default:
        break;
    }
    return false;
}
