#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QString>
#include <cstdint>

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

    QString text() const;
    void setText(const QString& text);
    // Shows `prefix` (a literal, which the panel keeps) and the count as setText would,
    // formatted only when the text is painted or read: a receive count changes with every
    // batch, the panel far less often.
    void SetCount(QLatin1StringView prefix, uint64_t count);
    // The panel width that shows `text` whole in the panel's font.
    int WidthFor(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Beat();
    void Changed(qsizetype textSize);
    void WidenToFit();

    TRefreshClock& Clock;
    mutable QString Text;
    // Set by SetCount; while CountPending, Text is still the text before it.
    QLatin1StringView CountPrefix;
    uint64_t Count = 0;
    bool ShowsCount = false;
    mutable bool CountPending = false;
    qsizetype LongestText = 0;
    bool RepaintPending = false;
    QElapsedTimer SinceRepaint;
};
