#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QMdiArea;
class TChildForm;
class TEmpfangPrototypForm;

// The windows offered received frames, front to back. Taking the child order costs a
// list and a cast per window, so it is kept between batches and taken anew only after a
// window came, went or was activated (the MDI area raises a window as it activates it).
class TReceivingWindows : public QObject {
public:
    using TChildOrder = std::function<QList<TChildForm*>()>;

    TReceivingWindows(QMdiArea& area, TChildOrder childOrder);

    // For the next batch; a window that closes during the batch is null from then on.
    const std::vector<QPointer<TEmpfangPrototypForm>>& ForBatch();
    // A window that closes is offered nothing more, not even the rest of the batch.
    void Closing(const TChildForm* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TChildOrder ChildOrder;
    std::vector<QPointer<TEmpfangPrototypForm>> Windows;
    bool Stale = true;
};
