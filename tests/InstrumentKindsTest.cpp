// The analog gauge, the oscillogram and the bit indicator on the main window, fed by the
// fake adapter: their displays, dialogs, data log and restoring.
#include "instruments/AnalogInstrument.h"
#include "instruments/AnalogKonfig.h"
#include "instruments/BitIndikator.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/GaugeDial.h"
#include "instruments/LampColumn.h"
#include "instruments/Oszillogramm.h"
#include "instruments/OszillogrammPlot.h"
#include "tests/InstrumentFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

namespace {

// Runs three kinds of instrument window inside a whole main window: a test opens one by its
// action, sets it up by its dialog or by state lines, sends frames through the fake adapter, and
// checks readings, sizes and rendered pixels. The connection comes first, because frames are
// handed to the device it opened. A dialog's answer has to be registered before the click that
// opens the dialog, since that click returns only once the dialog is closed. The last tests
// rebuild the main window from its settings, or open .cin files, and look for the same windows
// again.
class InstrumentKindsTest : public InstrumentFixture {
protected:
    // A failed assertion in Connect leaves only Connect itself, but googletest then skips the test
    // body, so no test here runs on an unconnected window.
    void SetUp() override { Connect(); }

    // The newest window stands at index 0 of ChildWindows, which is how the window just opened is
    // found. The result is null when the list is empty or the window is of another kind than Form.
    template <class Form>
    Form* OpenBy(QAction* action)
    {
        action->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<Form*>(Main->ChildWindows().value(0));
    }

    // The error path every kind shares: box after the batch, inactive at once, the last
    // display kept.
    void ExpectTermErrorPath(TInstrumentForm* window, const std::function<void()>& displayKept)
    {
        // Callers have already delivered one good reading on 0x300 with the default term, so
        // displayKept has a definite earlier value to compare with.
        window->Core.MessageId = 0x300;
        window->Core.SetTerm(QStringLiteral("d0 / d1"));
        // Both frames travel in one batch. 4 / 0 fails and makes the window inactive, so 8 / 1,
        // which would give 8, must no longer reach the display.
        Deliver({Frame(0x300, {4, 0}), Frame(0x300, {8, 1})});
        EXPECT_FALSE(window->Core.Active);
        // The order of the checks matters: the box waits for the event loop, so the list is still
        // empty here and is filled by processEvents. Exactly one entry afterwards also shows that
        // the second frame raised no box of its own.
        EXPECT_TRUE(Prompts->Errors.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(Prompts->Errors, QStringList({"Im Berechnungs Term ist ein Fehler aufgetretten:\r\n"}));
        displayKept();
    }
};

// --- the analog gauge

TEST_F(InstrumentKindsTest, GaugeIsNewAtMediumSizeAndHoldsTheNeedleAtTheEnd)
{
    auto* gauge = OpenBy<TAnalogInstrumentForm>(Main->actAnalogInstrumentFenster);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->windowTitle(), "Analog Instrument");
    EXPECT_EQ(gauge->size(), QSize(250, 250));
    EXPECT_EQ(gauge->SizeType(), 1u);
    EXPECT_EQ(gauge->Gauge->Caption(), "x");
    EXPECT_FALSE(gauge->Gauge->Scale().Band(TGaugeBand::Min));

    // A point at the very end of the scale, at 60 % of the tick radius. It is bright while the
    // needle rests elsewhere and dark once the needle lies over it, so its lightness before and
    // after tells where the needle is drawn.
    const QPointF end = gauge->Gauge->ArcPoint(1, gauge->Gauge->TickRadius() * 0.6);
    EXPECT_GT(Shot(gauge->Gauge).pixelColor(end.toPoint()).lightness(), 150);
    // Nothing is configured yet, so the gauge listens to identifier 0 and a frame with 0x123
    // leaves the needle at 0.
    Deliver({Frame(0x123, {0x01, 0x02})});
    EXPECT_EQ(gauge->Gauge->Position(), 0.0f);
    Deliver({Frame(0, {0x01, 0x02})});
    // The default term gives 1 * 256 + 2 = 258. Position keeps that value although a new scale
    // ends at 100; only the drawn needle is held at the end.
    EXPECT_EQ(gauge->Gauge->Position(), 258.0f);
    EXPECT_LT(Shot(gauge->Gauge).pixelColor(end.toPoint()).lightness(), 60);
}

TEST_F(InstrumentKindsTest, GaugeConfiguredLargeWithBandsAndARejectedBound)
{
    auto* gauge = OpenBy<TAnalogInstrumentForm>(Main->actAnalogInstrumentFenster);
    // The function is only stored here and runs when ConfigBtn opens the dialog further down. Its
    // first two checks see the settings of a new gauge, before anything is changed.
    OnDialog<TAnalogKonfigForm>([](TAnalogKonfigForm& dialog) {
        EXPECT_EQ(dialog.SizeEdit->currentIndex(), 1);
        EXPECT_EQ(dialog.MaxSkalaSpin->value(), 100);
        dialog.NameEdit->setText("Drehzahl");
        dialog.SetMessageId(0x100);
        dialog.EinheitEdit->setText("U/min");
        dialog.SizeEdit->setCurrentIndex(2);
        dialog.MaxSkalaSpin->setValue(8000);
        dialog.IndMinSpin->setValue(-10);     // below the scale: ignored
        dialog.IndMaxSpin->setValue(6000);
        dialog.MinRangeCheck->setChecked(true);
        dialog.MidRangeCheck->setChecked(true);
        dialog.MaxRangeCheck->setChecked(true);
        dialog.OKBtn->click();
    });
    gauge->ConfigBtn->trigger();
    EXPECT_EQ(gauge->windowTitle(), "Drehzahl");
    EXPECT_EQ(gauge->Core.MessageId, 0x100u);
    EXPECT_EQ(gauge->size(), QSize(400, 400));
    EXPECT_EQ(gauge->Gauge->GaugeSize().LineWidth, 4);
    EXPECT_EQ(gauge->Gauge->GaugeSize().FontPoints, 14);
    // 30 is the bound from before the dialog: the refused -10 leaves it alone, while the other
    // entries confirmed by the same click take effect.
    EXPECT_EQ(gauge->Gauge->Scale().IndMinimum(), 30);
    EXPECT_EQ(gauge->Gauge->Scale().IndMaximum(), 6000);

    QStringList state;
    gauge->SaveState(state);
    EXPECT_TRUE(state.contains("Einheit=U/min"));
    EXPECT_TRUE(state.contains("SizeType=2"));
    EXPECT_TRUE(state.contains("EnableMidRange=1"));
    EXPECT_TRUE(state.contains("IndMinimum=30"));

    // Equal bounds leave the middle band out.
    gauge->LoadState({"IndMinimum=4000", "IndMaximum=4000"});
    EXPECT_FALSE(gauge->Gauge->Scale().Band(TGaugeBand::Mid));
    // The probe lies half a sub-tick length inside the tick radius at 0.49 of the arc. On a scale
    // from 0 to 8000 that is 3920, close to the 4000 where both bounds now meet, so a middle band
    // drawn there would show as yellow.
    const double band = gauge->Gauge->TickRadius() - TGaugeDial::SubTickLength / 2.0;
    const QColor atMiddle = Shot(gauge->Gauge).pixelColor(gauge->Gauge->ArcPoint(0.49, band).toPoint());
    EXPECT_NE(atMiddle, QColor(Qt::yellow));
    EXPECT_GT(atMiddle.lightness(), 200);

    // Choosing the size already in force changes nothing.
    gauge->SetSizeType(2);
    EXPECT_EQ(gauge->size(), QSize(400, 400));
}

// The reading of 42 is delivered with the default term, 0 * 256 + 42, before the shared error path
// replaces that term with a division.
TEST_F(InstrumentKindsTest, GaugeTermErrorKeepsTheNeedle)
{
    auto* gauge = OpenBy<TAnalogInstrumentForm>(Main->actAnalogInstrumentFenster);
    gauge->Core.MessageId = 0x300;
    Deliver({Frame(0x300, {0, 42})});
    ExpectTermErrorPath(gauge, [&] { EXPECT_EQ(gauge->Gauge->Position(), 42.0f); });
    // The button has to follow Core.Active when a failure switches it off, not only when the user
    // clicks.
    EXPECT_FALSE(gauge->AktivBtn->isChecked());
}

// --- the oscillogram

TEST_F(InstrumentKindsTest, OszillogrammRecordsOnlyWhileAktiv)
{
    auto* plot = OpenBy<TOszillogrammForm>(Main->actOszillogrammFenster);
    ASSERT_NE(plot, nullptr);
    // 412 wide by design; wider where the system font needs it for the button captions.
    EXPECT_GE(plot->width(), 412);
    EXPECT_EQ(plot->height(), 144);
    EXPECT_EQ(plot->Plot->pos(), QPoint(6, 36));
    // Unlike the gauge, which takes frames as soon as it is open, a new oscillogram waits to be
    // switched on; the frame delivered next leaves no sample.
    EXPECT_FALSE(plot->AktivChecker->isChecked());
    Deliver({Frame(0, {0x07, 0xD0})});
    EXPECT_EQ(plot->Samples().Count(), 0u);

    QTest::mouseClick(plot->AktivChecker, Qt::LeftButton);
    EXPECT_TRUE(plot->Core.Active);
    // Timed splits 5 ms into 0 s and 5000 µs, and the sample holds milliseconds again, as the
    // check for 15 shows.
    Deliver({Timed(Frame(0, {0x07, 0xD0}), 5)});   // 2000: row 80
    EXPECT_EQ(plot->Samples().Count(), 1u);
    Deliver({Timed(Frame(0, {0x07, 0xD0}), 10), Timed(Frame(0, {0x1F, 0x40}), 15)});   // 8000: row 19
    ASSERT_EQ(plot->Samples().Count(), 3u);
    EXPECT_EQ(plot->Samples()[2].Time, 15u);
    const QImage image = Shot(plot->Plot);
    // Samples stand one column apart with the newest at column 399, so three of them fill 397 to
    // 399 and leave 396 untouched. Larger values lie higher: 8000 is at row 19, 2000 at row 80.
    EXPECT_EQ(image.pixelColor(398, 80), TOszillogrammPlot::TraceColor);
    EXPECT_EQ(image.pixelColor(399, 19), TOszillogrammPlot::TraceColor);
    EXPECT_EQ(image.pixelColor(397, 80), TOszillogrammPlot::TraceColor);
    EXPECT_NE(image.pixelColor(396, 80), TOszillogrammPlot::TraceColor);

    QTest::mouseClick(plot->LoeschenBtn, Qt::LeftButton);
    EXPECT_EQ(plot->Samples().Count(), 0u);
    const QImage cleared = Shot(plot->Plot);
    // The whole newest column is searched, because a trace left over from before the clearing
    // could stand at either row or between them.
    for (int y = 0; y < cleared.height(); ++y)
        EXPECT_NE(cleared.pixelColor(399, y), TOszillogrammPlot::TraceColor) << y;
}

TEST_F(InstrumentKindsTest, OszillogrammSavesEverySampleAndReportsAFailedSave)
{
    auto* plot = OpenBy<TOszillogrammForm>(Main->actOszillogrammFenster);
    plot->AktivChecker->setChecked(true);
    std::vector<TCanMsg> frames;
    // Time and data both carry i, so every saved line must show the same number twice: i = 300 is
    // sent as the bytes 1 and 44, and 256 + 44 = 300.
    for (int i = 0; i < 401; ++i)
        frames.push_back(Timed(Frame(0, {uint8_t(i >> 8), uint8_t(i)}), uint32_t(i)));
    Deliver(frames);
    // 401 samples are one more than the columns 0 to 399, so this also shows that the store keeps
    // more than one plot's width.
    ASSERT_EQ(plot->Samples().Count(), 401u);

    const QString fileName = Folder.filePath("Oszi.csv");
    Prompts->FileNames = {fileName};
    QTest::mouseClick(plot->SpeichernBtn, Qt::LeftButton);
    ASSERT_EQ(Prompts->FileDialogs.size(), 1);
    EXPECT_EQ(Prompts->FileDialogs[0].Title, "Daten-Log speichern");
    EXPECT_EQ(Prompts->FileDialogs[0].FileName, "Oszillogramm.csv");
    QFile saved(fileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    // Splitting at the line feed leaves an empty piece after the last line: 1 + 401 + 1 = 403.
    // Sample i stands at index i + 1, so index 401 holds the last one, i = 400.
    ASSERT_EQ(lines.size(), 403);   // header, 401 samples, nothing after the last CR LF
    EXPECT_EQ(lines[0], "Zeitstempel;Datenwert\r");
    EXPECT_EQ(lines[401], "400;400\r");
    EXPECT_TRUE(Prompts->Errors.isEmpty());

    // A file that cannot be made: a German box naming it; the next save proposes it again.
    const QString bad = Folder.filePath("Oszi.csv/daten.csv");
    Prompts->FileNames = {bad};
    QTest::mouseClick(plot->SpeichernBtn, Qt::LeftButton);
    ASSERT_EQ(Prompts->Errors.size(), 1);
    EXPECT_TRUE(Prompts->Errors[0].startsWith("Der Daten-Log konnte nicht in \"" + bad + "\" gespeichert werden:"));
    QTest::mouseClick(plot->SpeichernBtn, Qt::LeftButton);
    // The chosen path is remembered even though writing to it failed, and takes the place of the
    // first proposal, Oszillogramm.csv.
    EXPECT_EQ(Prompts->FileDialogs.last().FileName, bad);
}

TEST_F(InstrumentKindsTest, OszillogrammConfiguredTermErrorAndState)
{
    auto* plot = OpenBy<TOszillogrammForm>(Main->actOszillogrammFenster);
    OnDialog<TAnalogKonfigForm>([](TAnalogKonfigForm& dialog) {
        EXPECT_EQ(dialog.MaxSkalaSpin->value(), 10000);
        dialog.NameEdit->setText("Temperatur");
        dialog.SetMessageId(0x320);
        dialog.MinSkalaSpin->setValue(-40);
        dialog.MaxSkalaSpin->setValue(160);
        dialog.OKBtn->click();
    });
    QTest::mouseClick(plot->KonfigBtn, Qt::LeftButton);
    EXPECT_EQ(plot->windowTitle(), "Temperatur");
    QStringList state;
    plot->SaveState(state);
    // The identifier 0x320 is written in decimal, 800, and no key tells whether recording is on.
    // The lines are taken before the identifier is moved to 0x300 below, so the copy must come up
    // with 0x320.
    EXPECT_EQ(state, QStringList({"Name=Temperatur", "NachrichtenID=800", "Term=(d0 << 8) + d1", "MinWert=-40",
                                  "MaxWert=160"}));

    plot->AktivChecker->setChecked(true);
    plot->Core.MessageId = 0x300;
    Deliver({Frame(0x300, {0, 7})});
    ASSERT_EQ(plot->Samples().Count(), 1u);
    // The failing batch must neither add a sample nor drop the one already recorded.
    ExpectTermErrorPath(plot, [&] { EXPECT_EQ(plot->Samples().Count(), 1u); });
    EXPECT_FALSE(plot->AktivChecker->isChecked());

    // A restored oscillogram is inactive and empty, with the saved settings.
    auto* copy = qobject_cast<TOszillogrammForm*>(Main->OpenChildWindow("TOszillogrammForm"));
    copy->LoadState(state);
    EXPECT_FALSE(copy->AktivChecker->isChecked());
    EXPECT_EQ(copy->Core.MessageId, 0x320u);
    EXPECT_EQ(copy->Plot->RangeMin(), -40);
}

// A single border: the user cannot drag the window's size. Maximised, the window fills
// the frame with its own background and keeps its controls and plot where they are laid
// out, at the top left; back in the normal state it has its own size again.
TEST_F(InstrumentKindsTest, OszillogrammKeepsItsSizeAndMaximisedItsLayoutAtTheTopLeft)
{
    // The room is needed later: maximised, the window must exceed its own size by more than 300
    // pixels both ways.
    Main->resize(1000, 800);
    auto* plot = OpenBy<TOszillogrammForm>(Main->actOszillogrammFenster);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QMdiSubWindow* frame = plot->SubWindow();
    // The sizes are measured, not written as constants, because the width depends on the system
    // font.
    const QSize designed = plot->size();
    const QSize frameSize = frame->size();
    const QPoint plotAt = plot->Plot->pos();
    const QRect konfigAt = plot->KonfigBtn->geometry();

    // Two pixels inside the bottom right corner is where a sizable frame would be gripped. If the
    // grip took hold, the drag would make the frame 100 wider and 80 higher.
    const QPoint corner(frame->width() - 2, frame->height() - 2);
    QTest::mouseMove(frame, corner);
    QTest::mousePress(frame, Qt::LeftButton, {}, corner);
    QTest::mouseMove(frame, corner + QPoint(100, 80));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, corner + QPoint(100, 80));
    EXPECT_EQ(frame->size(), frameSize);

    frame->showMaximized();
    // The frame lays its window out on a later turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plot->size() == frame->contentsRect().size(); }, 10000));
    EXPECT_GT(plot->width(), designed.width() + 300);
    EXPECT_GT(plot->height(), designed.height() + 300);
    EXPECT_EQ(plot->pos(), frame->contentsRect().topLeft());
    EXPECT_EQ(plot->Plot->pos(), plotAt);
    EXPECT_EQ(plot->KonfigBtn->geometry(), konfigAt);
    // Pending layout and paint events must run before the grab, which copies what is on the
    // screen; Shot, by contrast, would render the widget afresh.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // grabWindow counts from the corner of the window whose id it gets, so the position is mapped
    // to the main window, not to the frame.
    const QPoint at = plot->mapTo(Main.get(), QPoint(0, 0));
    const QImage onScreen = Main->screen()->grabWindow(Main->winId(), at.x(), at.y(), plot->width(), plot->height())
                                .toImage();
    const QColor background = plot->palette().color(QPalette::Window);
    // Three outer corners and the first point beyond the designed size: all lie outside the
    // laid-out controls. The top left corner is left out because the layout stays there.
    for (const QPoint& point : {QPoint(onScreen.width() - 1, 0), QPoint(0, onScreen.height() - 1),
                                QPoint(onScreen.width() - 1, onScreen.height() - 1),
                                QPoint(designed.width(), designed.height())})
        EXPECT_EQ(onScreen.pixelColor(point), background) << point.x() << "," << point.y();

    frame->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return plot->size() == designed; }, 10000));
    EXPECT_EQ(frame->size(), frameSize);
}

// --- the bit indicator

TEST_F(InstrumentKindsTest, BitIndikatorLampsAndHeight)
{
    auto* bits = OpenBy<TBitIndikatorForm>(Main->actBitIndikatorFenster);
    ASSERT_NE(bits, nullptr);
    // The height is 16 pixels plus 17 for each name: 33 for one, 67 for three, 186 for ten.
    EXPECT_EQ(bits->size(), QSize(162, 33));
    EXPECT_EQ(bits->BitNames(), QStringList({"Bit 0"}));
    // Reads one pixel for each lamp, 17 rows apart: bit 2 is read at row 18 + 34 = 52. A red part
    // above 180 counts as lit.
    const auto lit = [&](int bit) { return Shot(bits->Lamps).pixelColor(22, 18 + 17 * bit).red() > 180; };
    EXPECT_FALSE(lit(0));

    OnDialog<TBitKonfigForm>([](TBitKonfigForm& dialog) {
        dialog.SetBitNames({"A", "B", "C"});
        dialog.SetMessageId(0x300);
        dialog.OKBtn->click();
    });
    bits->ConfigBtn->trigger();
    EXPECT_EQ(bits->size(), QSize(162, 67));
    // The reading 5 is 101 in binary, so lamps 0 and 2 light up and lamp 1 stays dark.
    Deliver({Frame(0x300, {0, 5})});
    EXPECT_TRUE(lit(0));
    EXPECT_FALSE(lit(1));
    EXPECT_TRUE(lit(2));

    QStringList names;
    // 33 names are one more than a 32-bit reading has bits. With -1 all 32 bits are set, so lamp
    // 31 is lit, while lamp 32 has no bit behind it and must stay dark.
    for (int i = 0; i < 33; ++i)
        names << QString::number(i);
    bits->SetBitNames(names);
    bits->Core.SetTerm("d0 - 1");   // -1 for d0 = 0
    Deliver({Frame(0x300, {0})});
    EXPECT_TRUE(lit(31));
    EXPECT_FALSE(lit(32));

    // The highest number decides the rows, so Bit9 gives ten. Each load replaces the names before
    // it: the 33 are gone, and the next load shrinks the window to a single row.
    bits->LoadState({"Bit0=Motor", "Bit9=Pumpe"});
    EXPECT_EQ(bits->size(), QSize(162, 186));
    bits->LoadState({"Bit0=Motor"});
    EXPECT_EQ(bits->size(), QSize(162, 33));
}

TEST_F(InstrumentKindsTest, BitIndikatorTermErrorKeepsTheLamps)
{
    auto* bits = OpenBy<TBitIndikatorForm>(Main->actBitIndikatorFenster);
    bits->Core.MessageId = 0x300;
    Deliver({Frame(0x300, {0, 1})});
    ExpectTermErrorPath(bits, [&] { EXPECT_EQ(bits->Lamps->Reading(), 1); });
}

// --- restoring

TEST_F(InstrumentKindsTest, AllThreeComeBackFromTheSettingsFile)
{
    // The windows are opened in the order gauge, oscillogram, bit indicator. With the newest
    // first, they must come back at indices 2, 1 and 0.
    auto* gauge = OpenBy<TAnalogInstrumentForm>(Main->actAnalogInstrumentFenster);
    gauge->LoadState({"Name=Kühlwasser", "MinWert=-40", "MaxWert=160", "EnableMaxRange=1", "IndMaximum=110",
                      "SizeType=0"});
    auto* plot = OpenBy<TOszillogrammForm>(Main->actOszillogrammFenster);
    plot->AktivChecker->setChecked(true);
    auto* bits = OpenBy<TBitIndikatorForm>(Main->actBitIndikatorFenster);
    bits->LoadState({"Bit0=Motor", "Bit2=Pumpe"});
    // The first main window is closed and destroyed before the second is made, so the new windows
    // have only the stored settings to come from.
    Main->close();
    Main.reset();

    CreateMainForm();
    const QList<TChildForm*> windows = Main->ChildWindows();
    ASSERT_EQ(windows.size(), 3);
    auto* gaugeBack = qobject_cast<TAnalogInstrumentForm*>(windows[2]);
    auto* plotBack = qobject_cast<TOszillogrammForm*>(windows[1]);
    auto* bitsBack = qobject_cast<TBitIndikatorForm*>(windows[0]);
    ASSERT_TRUE(gaugeBack && plotBack && bitsBack);
    EXPECT_EQ(gaugeBack->windowTitle(), "Kühlwasser");
    EXPECT_EQ(gaugeBack->size(), QSize(150, 150));
    EXPECT_EQ(gaugeBack->Gauge->Scale().ScaleMin, -40);
    EXPECT_EQ(gaugeBack->Gauge->Scale().IndMaximum(), 110);
    EXPECT_TRUE(gaugeBack->Gauge->Scale().ShowIndicatorMax);
    EXPECT_TRUE(gaugeBack->Core.Active);
    // "Aktiv" comes back as it was.
    EXPECT_TRUE(plotBack->AktivChecker->isChecked());
    // The state lines alone leave an oscillogram inactive, so its activity has to be restored
    // separately from them.
    EXPECT_TRUE(plotBack->Core.Active);
    // The lines name only bits 0 and 2; bit 1 comes back as an empty name that still takes a row,
    // hence the height for three.
    EXPECT_EQ(bitsBack->BitNames(), QStringList({"Motor", "", "Pumpe"}));
    EXPECT_EQ(bitsBack->size(), QSize(162, 67));
}

TEST_F(InstrumentKindsTest, OpenedFromCinFiles)
{
    const QString gaugeFile = Folder.filePath("drehzahl.cin");
    QFile file(gaugeFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A .cin file uses key names of its own: CanID, MaxSkala and WidgetSize here end up as the
    // identifier, the scale's maximum and the size.
    file.write("[Allgemein]\r\nTyp=TAnalogInstrumentForm\r\nName=Drehzahl\r\nCanID=256\r\nTerm=(d0 << 8) + d1\r\n"
               "[Instrument]\r\nEinheit=U/min\r\nMinSkala=0\r\nMaxSkala=8000\r\nSkalenTeilung=8\r\n"
               "IndMin=500\r\nIndMax=6500\r\nEnableMaxRange=1\r\nWidgetSize=2\r\n");
    // Closing writes out the buffered text, which has to be on disk before the action opens the
    // file by its name.
    file.close();
    Prompts->FileNames = {gaugeFile};
    Main->actInstrumentOeffnen->trigger();
    auto* gauge = qobject_cast<TAnalogInstrumentForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(gauge, nullptr);
    // Four keys in the first section and eight in the second make 12; Typ counts as a value, the
    // section headings do not.
    EXPECT_EQ(Prompts->Infos, QStringList({"Werte: 12"}));
    EXPECT_EQ(gauge->windowTitle(), "Drehzahl");
    EXPECT_EQ(gauge->Core.MessageId, 256u);
    EXPECT_EQ(gauge->Gauge->Caption(), "U/min");
    EXPECT_EQ(gauge->Gauge->Scale().ScaleMax, 8000);
    EXPECT_EQ(gauge->Gauge->Scale().IndMaximum(), 6500);
    EXPECT_EQ(gauge->size(), QSize(400, 400));

    const QString bitsFile = Folder.filePath("status.cin");
    QFile bitFile(bitsFile);
    ASSERT_TRUE(bitFile.open(QIODevice::WriteOnly));
    // This file gives neither an identifier nor a term, and the window opens all the same.
    bitFile.write("[Allgemein]\r\nTyp=TBitIndikatorForm\r\nName=Status\r\n[BitIndikator]\r\nBit0=Motor\r\nBit1=Pumpe\r\n");
    bitFile.close();
    Prompts->FileNames = {bitsFile};
    Main->actInstrumentOeffnen->trigger();
    auto* bits = qobject_cast<TBitIndikatorForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->BitNames(), QStringList({"Motor", "Pumpe"}));
    // Two names give 16 + 2 * 17 = 50.
    EXPECT_EQ(bits->size(), QSize(162, 50));
}

} // namespace
