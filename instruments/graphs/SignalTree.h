#pragma once

#include <QTreeWidget>

class TSignalDatabase;
struct TDisplaySettings;

// The loaded databases as "message › signal" rows; a signal row is dragged as a signal
// (ui/SignalDrag). The filter keeps the signals whose own or message name holds its text.
class TSignalTree : public QTreeWidget {
    Q_OBJECT
public:
    enum { MessageRole = Qt::UserRole, SignalRole };

    explicit TSignalTree(QWidget* parent);

    void Fill(const TSignalDatabase& database, const TDisplaySettings& display);
    void SetFilter(const QString& text);
    QTreeWidgetItem* FindSignal(const QString& message, const QString& signal) const;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    QString Filter;
};
