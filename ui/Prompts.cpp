/*
 * Puts up modal Qt dialogs and hands back the user's answer. The three file name methods differ in
 * the modes they pass to AskFileNames, which fills a fresh QFileDialog from the setup and returns
 * an empty list on cancel. QtFileFilter rewrites the setup's filter for Qt, and FilterSuffix later
 * reads the chosen entry in that rewritten form.
 */
#include "ui/Prompts.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// "candump-Log (*.log)" → "log"; empty for "*" and for several patterns.
QString FilterSuffix(const QString& filter)
{
    // The last bracket counts, so a description may hold brackets of its own: in "Log (alt)
    // (*.log)" open is 10 and close 16, which leaves the 3 characters from 13.
    const qsizetype open = filter.lastIndexOf(QLatin1String("(*."));
    const qsizetype close = filter.indexOf(QLatin1Char(')'), open);
    if (open < 0 || close < 0)
        return QString();
    const QString suffix = filter.mid(open + 3, close - open - 3);
    return suffix.contains(QLatin1Char(' ')) || suffix.contains(QLatin1Char('*')) ? QString() : suffix;
}

QStringList AskFileNames(QWidget* parent, const TFileDialogSetup& setup, QFileDialog::AcceptMode mode,
                         QFileDialog::FileMode fileMode)
{
    QFileDialog dialog(parent, setup.Title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    dialog.setDefaultSuffix(setup.DefaultExt);
    dialog.setNameFilter(QtFileFilter(setup.Filter));
    // A name typed without extension takes that of the chosen filter ("*.log" → "log").
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &setup](const QString& filter) {
        const QString suffix = FilterSuffix(filter);
        // A filter without a single extension goes back to DefaultExt, or the suffix of the filter
        // picked before would stick.
        dialog.setDefaultSuffix(suffix.isEmpty() ? setup.DefaultExt : suffix);
    });
    if (!setup.FileName.isEmpty())
        dialog.selectFile(setup.FileName);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    // Written only after acceptance, and in Qt's form: "(*)" where the setup had "(*.*)".
    if (setup.ChosenFilter)
        *setup.ChosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

} // namespace

void TQtPrompts::ErrorBox(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QStringLiteral("Fehler"), text, QMessageBox::Ok);
}

void TQtPrompts::InfoBox(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QStringLiteral("Information"), text, QMessageBox::Ok);
}

bool TQtPrompts::Question(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QStringLiteral("Frage"), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString TQtPrompts::SaveFileName(QWidget* parent, const TFileDialogSetup& setup)
{
    // value(0) turns the empty list of a cancelled dialog into an empty string.
    return AskFileNames(parent, setup, QFileDialog::AcceptSave, QFileDialog::AnyFile).value(0);
}

QString TQtPrompts::OpenFileName(QWidget* parent, const TFileDialogSetup& setup)
{
    return AskFileNames(parent, setup, QFileDialog::AcceptOpen, QFileDialog::ExistingFile).value(0);
}

QStringList TQtPrompts::OpenFileNames(QWidget* parent, const TFileDialogSetup& setup)
{
    return AskFileNames(parent, setup, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
}

int TQtPrompts::RunModal(QDialog& dialog)
{
    return dialog.exec();
}

bool TQtPrompts::ChooseColor(QWidget* parent, QColor& color)
{
    const QColor chosen = QColorDialog::getColor(color, parent, QStringLiteral("Farbe"));
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Takes description and pattern in pairs and drops the pattern, since Qt reads it from the
    // brackets in the description. A last part without a partner is skipped, so an empty filter
    // gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.replace(QLatin1String("*.*"), QLatin1String("*"));
        filters << description;
    }
    return filters.join(QLatin1String(";;"));
}
