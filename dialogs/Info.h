#pragma once

#include "dialogs/VersionInfo.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TPrompts;

// Product name, version, logo and the text of "readme.txt" beside the program, with the
// box that keeps the dialog from coming up at every start.
class TInfoForm : public QDialog {
    Q_OBJECT
public:
    // A missing readme is reported through prompts before the dialog is shown.
    TInfoForm(QWidget* owner, TPrompts& prompts, const QString& programDir,
              const TVersionInfo* version = &ProgramVersionInfo());

    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label2;
    QLabel* VersionLabel;
    QLabel* LogoImage;
    QPlainTextEdit* Memo;
    QCheckBox* CheckBox;
    QPushButton* OKBtn;

private:
    void LoadReadme(TPrompts& prompts, const QString& programDir);
};
