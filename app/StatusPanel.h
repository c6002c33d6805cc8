#pragma once

#include <QFrame>
#include <QString>
#include <QTimer>

// One status bar panel. Unlike a label, a new text only schedules a repaint of the
// panel itself, never a new layout of the bar, and at most 25 times a second: the
// receive count changes per batch.
class TStatusPanel : public QFrame {
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget* parent = nullptr);

    QString text() const { return Text; }
    void setText(const QString& text);
    // The panel width that shows `text` whole in the panel's font.
    int WidthFor(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PauseEnded();

    QString Text;
    QTimer RepaintPause;        // runs for a while after each repaint request
    bool RepaintPending = false;
};
