/*
 * Lays out an about dialog at fixed pixel positions and fills its text field from a file in the
 * program directory. The constructor does the work in order: it makes the labels, shifts the
 * version column to suit the font, places the other widgets, centres the window and last calls
 * LoadReadme. If the file cannot be opened, the text field stays empty and the dialog still works.
 */
#include "dialogs/Info.h"

#include "core/FileSave.h"
#include "core/TextDecoding.h"
#include "ui/ImageList.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cerrno>

namespace {
constexpr int InfoGlyph = 8;

// Sizes the label once, to the text it is given. No layout looks after it later, so whoever
// changes the text has to call adjustSize again, as the constructor does for VersionLabel.
QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int pixelHeight, bool serif = false)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    if (serif) {
        font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
    }
    font.setBold(true);
    font.setPixelSize(pixelHeight);
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();
    return label;
}
}

TInfoForm::TInfoForm(QWidget* owner, TPrompts& prompts, const QString& programDir, const TVersionInfo* version)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Label1(MakeLabel(this, QStringLiteral("Telvarin"), 120, 10, 32, true))
    , Label3(MakeLabel(this, QStringLiteral("Beta"), 70, 45, 13))
    , Label2(MakeLabel(this, QStringLiteral("Version :"), 5, 60, 13))
    , VersionLabel(MakeLabel(this, QString(), 70, 60, 13))
    , LogoImage(new QLabel(this))
    , Memo(new QPlainTextEdit(this))
    , CheckBox(new QCheckBox(QStringLiteral("Nicht mehr beim Programmstart anzeigen"), this))
    , OKBtn(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(MakeButtonImages().Icon(InfoGlyph));
    setFixedSize(461, 261);

    // "Beta" and the version stand in one column right of "Version :", wherever the
    // system font ends that label.
    const int column = std::max(VersionLabel->x(), Label2->geometry().right() + 5);
    // If "Version :" ends at pixel 80, the column moves to 85; if it ends at 50, the designed
    // position 70 holds.
    Label3->move(column, Label3->y());
    VersionLabel->move(column, VersionLabel->y());
    VersionLabel->setText(FileVersionText(version));
    VersionLabel->adjustSize();

    LogoImage->setGeometry(5, 90, 161, 121);
    LogoImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LogoImage->setPixmap(MakeLogo(devicePixelRatioF()));

    Memo->setGeometry(175, 55, 281, 166);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setTabChangesFocus(true);

    CheckBox->move(10, 235);
    CheckBox->adjustSize();

    OKBtn->setGeometry(379, 229, 75, 25);
    OKBtn->setDefault(true);
    OKBtn->setFocus();
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    // Subtracting half the window size puts its middle on the middle of the usable screen area:
    // with 1920 by 1040 free pixels from 0, 0 the corner lands at 729, 389.
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());

    LoadReadme(prompts, programDir);
}

void TInfoForm::LoadReadme(TPrompts& prompts, const QString& programDir)
{
    const QString path = QDir(programDir).filePath(QStringLiteral("readme.txt"));
    QFile file(path);
    // A successful call need not reset errno, so it is cleared here to keep an older error from
    // passing for the reason of this one.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        // The message belongs to the owner window, because this dialog is still under construction
        // and not yet visible.
        prompts.ErrorBox(parentWidget(), QStringLiteral("Datei \"%1\" kann nicht geöffnet werden.\n%2")
                                             .arg(QDir::toNativeSeparators(path), FileErrorText(FailedFileError(path), TFileAccess::Read)));
        return;
    }
    QString text = DecodeEightBitText(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo->setPlainText(text);
}
