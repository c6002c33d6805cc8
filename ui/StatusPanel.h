#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QString>

class TRefreshClock;

// One status bar panel. Unlike a label, a new text only schedules a repaint of the
// panel itself, on a beat of the clock and at most ten times a second: the receive count
// changes per batch. Only a text longer than every one before asks for a new layout of the
// bar, when it does not fit. The panel paints its own background, so the bar beneath is
// not painted again.
class TStatusPanel : public QFrame {
    Q_OBJECT
public:
    explicit TStatusPanel(TRefreshClock& clock, QWidget* parent = nullptr);

    QString text() const { return Text; }
    void setText(const QString& text);
    // The panel width that shows `text` whole in the panel's font.
    int WidthFor(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Beat();
    void WidenToFit();

    TRefreshClock& Clock;
    QString Text;
    qsizetype LongestText = 0;
    bool RepaintPending = false;
    QElapsedTimer SinceRepaint;
};
