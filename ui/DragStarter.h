#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

// Drags what `data` gives for the point where the left button went down, once the mouse
// moved the system's drag distance with it held; `data` may give null (nothing to drag
// there). The widget's own handling of the mouse goes on as before.
class TDragStarter : public QObject {
public:
    using TData = std::function<QMimeData*(QPoint)>;

    TDragStarter(QWidget* widget, TData data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Widget;
    TData Data;
    std::optional<QPoint> PressedAt;
};
