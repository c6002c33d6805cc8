#pragma once

#include <QObject>
#include <QString>

class QWidget;
class TPrompts;
class TSignalDatabase;

// "Signale exportieren...": a recording in, its signals decoded with the loaded databases,
// a CSV file out.
class TSignalExportCommand : public QObject {
    Q_OBJECT
public:
    // A child of `window`; `databases` are the main window's, read at each export.
    TSignalExportCommand(QWidget* window, TPrompts& prompts, const TSignalDatabase& databases);

    void Run();

private:
    QWidget* Window;
    TPrompts& Prompts;
    const TSignalDatabase& Databases;
    QString LastRecording;   // offered by the next dialog; not stored
    QString LastTable;
};
