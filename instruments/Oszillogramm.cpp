#include "instruments/Oszillogramm.h"

#include "app/ChildOwner.h"
#include "app/ImageList.h"
#include "app/Prompts.h"
#include "core/ValueFormat.h"
#include "instruments/DataLog.h"
#include "instruments/OszillogrammPlot.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

enum ButtonGlyph { GlyphLoeschen = 1, GlyphSpeichern = 4, GlyphKonfig = 12 };

} // namespace

TOszillogrammForm::TOszillogrammForm(TChildOwner& owner)
    : TStandInInstrumentForm(owner)
{
    setWindowTitle(QStringLiteral("Oszillogramm"));
    const TImageList& glyphs = Owner().ButtonImages();

    AktivChecker = new QCheckBox(QStringLiteral("Aktiv"), this);
    AktivChecker->setToolTip(QStringLiteral("Empfang Aktiv"));
    AktivChecker->setGeometry(5, 10, std::max(46, AktivChecker->sizeHint().width()), 17);
    connect(AktivChecker, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked != Active)
            SetActive(checked);
    });

    const auto button = [&](int glyph, const QString& caption, int left, int width) {
        auto* pushButton = new QPushButton(glyphs.Icon(glyph), caption, this);
        pushButton->setIconSize(glyphs.Size());
        pushButton->setAutoDefault(false);
        pushButton->setGeometry(left, 5, width, 25);
        return pushButton;
    };
    SpeichernBtn = button(GlyphSpeichern, QStringLiteral("Daten Speichern"), 60, 111);
    LoeschenBtn = button(GlyphLoeschen, QStringLiteral("Daten löschen"), 180, 111);
    KonfigBtn = button(GlyphKonfig, QStringLiteral("Konfigurieren"), 300, 96);
    KonfigBtn->setToolTip(QStringLiteral("Konfiguration"));
    connect(SpeichernBtn, &QPushButton::clicked, this, &TOszillogrammForm::SpeichernBtnClick);
    connect(LoeschenBtn, &QPushButton::clicked, this, &TOszillogrammForm::ClearSamples);
    connect(KonfigBtn, &QPushButton::clicked, this, [this] { ConfigBtnClick(); });

    const int top = KonfigBtn->geometry().bottom() + 1 + Margin;
    RahmenBevel = new QFrame(this);
    RahmenBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RahmenBevel->setGeometry(Margin, top, Plot::Width + 2, Plot::Height + 2);
    Plot = new TOszillogrammPlot(Recording, this);
    Plot->move(Margin + 1, top + 1);

    SetActive(false);
    setFixedSize(DesignedSize());
    AddToWindowMenu();
}

QSize TOszillogrammForm::DesignedSize() const
{
    return QSize(Plot::Width + 2 * Margin + 2, Plot::Height + Plot->y() + Margin + 2);
}

void TOszillogrammForm::ActiveChanged()
{
    AktivChecker->setChecked(Active);
}

void TOszillogrammForm::ShowReading(int32_t value, const TCanMessage& message)
{
    if (!Recording.Append({value, message.Time})) {
        SetActive(false);
        Owner().ProtokollAddLine(QStringLiteral("%1: kein Speicher für weitere Messwerte, die Aufzeichnung ist angehalten.")
                                     .arg(windowTitle()));
        return;
    }
    Plot->update();
}

void TOszillogrammForm::ClearSamples()
{
    Recording.Clear();
    Plot->update();
}

void TOszillogrammForm::SetRange(int32_t min, int32_t max)
{
    Plot->SetRange(min, max);
}

void TOszillogrammForm::SpeichernBtnClick()
{
    TFileDialogSetup setup;
    setup.Title = QStringLiteral("Daten-Log speichern");
    setup.DefaultExt = QStringLiteral("csv");
    setup.FileName = LastDataLogFile.isEmpty() ? windowTitle() + QStringLiteral(".csv") : LastDataLogFile;
    setup.Filter = QStringLiteral("Daten-Log (*.csv)|*.csv|Alle Dateien (*.*)|*.*");
    const QString fileName = Owner().Prompts().SaveFileName(this, setup);
    if (fileName.isEmpty())
        return;
    LastDataLogFile = fileName;
    QString error;
    if (!DataLog::Save(fileName, Recording, &error))
        Owner().Prompts().ErrorBox(this, QStringLiteral("Der Daten-Log konnte nicht in \"%1\" gespeichert werden:\r\n%2")
                                             .arg(fileName, error));
}

void TOszillogrammForm::SaveState(QStringList& state)
{
    state << QStringLiteral("Name=") + windowTitle() << QStringLiteral("NachrichtenID=%1").arg(MessageId)
          << QStringLiteral("Term=") + Term << QStringLiteral("MinWert=%1").arg(Plot->RangeMin())
          << QStringLiteral("MaxWert=%1").arg(Plot->RangeMax());
}

void TOszillogrammForm::LoadState(const QStringList& state)
{
    setWindowTitle(ReadStringValue(state, QStringLiteral("Name"), windowTitle()));
    MessageId = uint32_t(ReadIntValue(state, QStringLiteral("NachrichtenID"), int32_t(MessageId)));
    Term = ReadStringValue(state, QStringLiteral("Term"), Term);
    SetRange(ReadIntValue(state, QStringLiteral("MinWert"), Plot->RangeMin()),
             ReadIntValue(state, QStringLiteral("MaxWert"), Plot->RangeMax()));
    if (WindowMenuItem)
        WindowMenuItem->setText(windowTitle());
}
