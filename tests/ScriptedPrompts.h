#pragma once

#include "ui/Prompts.h"

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>

// Answers every prompt from a script and records what was shown; nothing ever waits.
class TScriptedPrompts : public TPrompts {
public:
    QStringList Errors;
    QStringList Infos;
    QStringList Questions;
    std::deque<bool> Answers;                 // answers of the questions; empty = "Nein"
    std::deque<QString> FileNames;            // answers of the file dialogs; empty = cancel
    std::deque<QString> ChosenFilters;        // the filter each file dialog that asks answers with; empty = none
    std::deque<QStringList> FileNameLists;    // answers of the dialogs for several files; empty = cancel
    QList<TFileDialogSetup> FileDialogs;      // how each file dialog was prepared
    std::function<int(QDialog&)> OnModal;     // default: the dialog is cancelled
    int ModalCount = 0;
    std::deque<QColor> Colors;                // answers of the colour dialog; empty = cancel

    void ErrorBox(QWidget*, const QString& text) override { Errors << text; }
    void InfoBox(QWidget*, const QString& text) override { Infos << text; }
    bool Question(QWidget*, const QString& text) override
    {
        Questions << text;
        return NextAnswer(Answers);
    }
    QString SaveFileName(QWidget*, const TFileDialogSetup& setup) override { return NextFileName(setup); }
    QString OpenFileName(QWidget*, const TFileDialogSetup& setup) override { return NextFileName(setup); }
    QStringList OpenFileNames(QWidget*, const TFileDialogSetup& setup) override
    {
        FileDialogs << setup;
        return NextAnswer(FileNameLists);
    }
    int RunModal(QDialog& dialog) override
    {
        ++ModalCount;
        return OnModal ? OnModal(dialog) : int(QDialog::Rejected);
    }

    bool ChooseColor(QWidget*, QColor& color) override
    {
        if (Colors.empty())
            return false;
        color = Colors.front();
        Colors.pop_front();
        return true;
    }

private:
    QString NextFileName(const TFileDialogSetup& setup)
    {
        FileDialogs << setup;
        if (setup.ChosenFilter)
            *setup.ChosenFilter = NextAnswer(ChosenFilters);
        return NextAnswer(FileNames);
    }

    // The next scripted answer; empty (a cancelled dialog) when none is left.
    template <typename T>
    static T NextAnswer(std::deque<T>& answers)
    {
        if (answers.empty())
            return T();
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};
