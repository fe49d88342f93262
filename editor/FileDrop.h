#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// Takes files dropped from the desktop on the widgets it watches (a window
// and the editor inside it) and hands over their local paths, whole and in
// the order of the drop. Drags that carry no local file go on to the widget,
// so text can still be dragged inside the editor.
class FileDropFilter : public QObject
{
  public:
    using Handler = std::function<void(const std::vector<std::string>& paths)>;

    FileDropFilter(QObject* parent, Handler onDrop);

    void Watch(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Handler onDrop_;
};
