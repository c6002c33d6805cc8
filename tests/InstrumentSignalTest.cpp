// Instruments bound to a signal of a loaded DBC database: the dialogs' signal picker, the
// decoded reading of every kind, a signal missing from the databases, ".cin" files and the
// window state.
#include "core/SettingsFile.h"
#include "core/ValueFormat.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/AnalogKonfig.h"
#include "instruments/BitIndikator.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/GaugeDial.h"
#include "instruments/LampColumn.h"
#include "instruments/Oszillogramm.h"
#include "instruments/OszillogrammPlot.h"
#include "instruments/SevenSegmentDisplay.h"
#include "instruments/SignalPicker.h"
#include "instruments/WertAnzeige.h"
#include "instruments/WerteKonfig.h"
#include "tests/InstrumentFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

const QByteArray MotorDbc = "VERSION \"\"\n\nBU_: ECU\n\n"
                            "BO_ 256 Motor: 8 ECU\n"
                            " SG_ Drehzahl : 0|16@1+ (0.1,0) [0|0] \"U/min\" ECU\n"
                            " SG_ Modus M : 16|8@1+ (1,0) [0|0] \"\" ECU\n"
                            " SG_ Last m1 : 24|8@1+ (0.5,0) [0|100] \"%\" ECU\n\n"
                            "BO_ 2566844672 Tempomat: 8 ECU\n"
                            " SG_ Soll : 0|8@1- (1,-10) [0|0] \"km/h\" ECU\n\n"
                            "BO_ 512 Batterie: 8 ECU\n"
                            " SG_ Spannung : 0|16@1+ (0.01,0) [0|0] \"V\" ECU\n";

class InstrumentSignalTest : public InstrumentFixture {
protected:
    void SetUp() override
    {
        WriteFile(DbcPath(), MotorDbc);
        Connect();
    }

    QString DbcPath() const { return Folder.filePath("motor.dbc"); }
    void LoadDatabase() { Main->LoadDatabases({DbcPath()}); }

    TKonfigContext SignalContext() const
    {
        return {Main->Prompts(), Main->Display(), Main->ButtonImages(), [](const QString&) {}, &Main->SignalDatabase()};
    }

    // Types `filter` and chooses the only row it leaves besides "kein Signal".
    static void Pick(TKonfigDialog& dialog, const QString& filter)
    {
        TSignalPicker& picker = *dialog.SignalPicker;
        Retype(picker.FilterEdit, filter);
        QList<QListWidgetItem*> shown;
        for (int row = 1; row < picker.SignalList->count(); ++row)
            if (!picker.SignalList->item(row)->isHidden())
                shown << picker.SignalList->item(row);
        ASSERT_EQ(shown.size(), 1) << filter.toStdString();
        picker.SignalList->setCurrentItem(shown[0]);
    }

    static void PickNone(TKonfigDialog& dialog) { dialog.SignalPicker->SignalList->setCurrentRow(0); }
};

// The signal's physical value, raw 10000 with factor 0.1, on a value display; "kein Signal"
// gives the term back, which was kept all along.
TEST_F(InstrumentSignalTest, AValueDisplayOnASignalShowsItsPhysicalValueAndKeinSignalReturnsToTheTerm)
{
    LoadDatabase();
    auto* wert = qobject_cast<TWertAnzeigeForm*>(Open("TWertAnzeigeForm"));
    ASSERT_NE(wert, nullptr);
    wert->Core.MessageId = 0x7FF;
    OnDialog<TWerteKonfigForm>([](TWerteKonfigForm& dialog) {
        Pick(dialog, "motor DREH");
        EXPECT_EQ(dialog.EinheitEdit->text(), "U/min");
        EXPECT_EQ(dialog.PrecDigitEdit->value(), 1);
        EXPECT_EQ(dialog.MessageId(), 0x100u);
        EXPECT_FALSE(dialog.BerechnungsTermEdit->isEnabled());
        EXPECT_FALSE(dialog.CANIDEdit->isEnabled());
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    wert->ConfigBtn->trigger();
    EXPECT_EQ(wert->Core.Signal(), (TSignalChoice{"Motor", "Drehzahl"}));
    EXPECT_EQ(wert->Core.Term(), "(d0 << 8) + d1");
    EXPECT_EQ(wert->UnitText, "U/min");

    Deliver({Frame(0x100, {0x10, 0x27, 0, 0, 0, 0, 0, 0})});
    EXPECT_TRUE(wert->LEDDisplay->IsScaled());
    EXPECT_EQ(wert->LEDDisplay->ScaledValue(), 10000);   // "1000.0"
    EXPECT_EQ(wert->LEDDisplay->FractionDigits(), 1);
    // The same identifier in the other format, and a remote frame, are not the message.
    Deliver({Frame(0x100, {0x20, 0x4E}, true)});
    Deliver({[] { TCanMsg remote = Frame(0x100, {}); remote.Flags |= DriverFlags::Remote; return remote; }()});
    EXPECT_EQ(wert->LEDDisplay->ScaledValue(), 10000);

    OnDialog<TWerteKonfigForm>([](TWerteKonfigForm& dialog) {
        EXPECT_EQ(dialog.SignalChoice(), (TSignalChoice{"Motor", "Drehzahl"}));
        PickNone(dialog);
        EXPECT_TRUE(dialog.BerechnungsTermEdit->isEnabled());
        EXPECT_TRUE(dialog.CANIDEdit->isEnabled());
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    wert->ConfigBtn->trigger();
    EXPECT_FALSE(wert->Core.Signal().IsSet());
    Deliver({Frame(0x100, {0x01, 0x02})});
    EXPECT_FALSE(wert->LEDDisplay->IsScaled());
    EXPECT_EQ(wert->LEDDisplay->Value(), 0x0102);
}

// Every kind reads the signal from the same frames: the gauge and the oscillogram the
// physical value, the lamps the raw bits; a multiplexed signal only from frames that carry it.
TEST_F(InstrumentSignalTest, EveryKindShowsItsSignalAndAMultiplexedOneOnlyWhereItIsPresent)
{
    LoadDatabase();
    const struct {
        const char* Kind;
        const char* Signal;
        std::function<double(TInstrumentForm*)> Reading;
        double Expected;
    } cases[] = {
        {"TAnalogInstrumentForm", "Drehzahl",
         [](TInstrumentForm* w) { return double(static_cast<TAnalogInstrumentForm*>(w)->Gauge->Position()); }, 1000.0},
        {"TOszillogrammForm", "Drehzahl",
         [](TInstrumentForm* w) {
             const TSampleStore& samples = static_cast<TOszillogrammForm*>(w)->Samples();
             return samples.Count() ? double(samples[samples.Count() - 1].Value) / samples.Scale() : -1.0;
         },
         1000.0},
        {"TBitIndikatorForm", "Drehzahl",
         [](TInstrumentForm* w) { return double(static_cast<TBitIndikatorForm*>(w)->Lamps->Reading()); }, 10000.0},
        {"TAnalogInstrumentForm", "Last",
         [](TInstrumentForm* w) { return double(static_cast<TAnalogInstrumentForm*>(w)->Gauge->Position()); }, 40.0},
    };
    for (const auto& c : cases) {
        TInstrumentForm* window = Open(c.Kind);
        ASSERT_NE(window, nullptr) << c.Kind;
        window->LoadState({"SignalNachricht=Motor", QStringLiteral("Signal=%1").arg(c.Signal)});
        window->Core.Active = true;
        // Modus 2: "Last" is not in this frame; Modus 1: it is (raw 80 * 0.5).
        Deliver({Frame(0x100, {0x10, 0x27, 2, 200}), Frame(0x100, {0x10, 0x27, 1, 80})});
        EXPECT_EQ(c.Reading(window), c.Expected) << c.Kind << " " << c.Signal;
        window->SubWindow()->close();
    }
}

// A battery's 12.34 V (raw 1234, factor 0.01) keeps its fraction: plotted between the
// whole volts and written to the data log with its two decimals.
TEST_F(InstrumentSignalTest, AnOszillogrammOnASignalPlotsAndLogsItsFraction)
{
    LoadDatabase();
    auto* plot = qobject_cast<TOszillogrammForm*>(Open("TOszillogrammForm"));
    ASSERT_NE(plot, nullptr);
    plot->LoadState({"MinWert=12", "MaxWert=13", "SignalNachricht=Batterie", "Signal=Spannung"});
    plot->AktivChecker->setChecked(true);
    Deliver({Timed(Frame(0x200, {0xD2, 0x04}), 5), Timed(Frame(0x200, {0xD8, 0x04}), 1010)});   // 12.34, 12.40
    ASSERT_EQ(plot->Samples().Count(), 2u);
    const QImage image = Shot(plot->Plot);
    EXPECT_EQ(image.pixelColor(398, 66), TOszillogrammPlot::TraceColor);   // 34.34 rows up
    EXPECT_EQ(image.pixelColor(399, 60), TOszillogrammPlot::TraceColor);   // 40.4 rows up
    EXPECT_NE(image.pixelColor(398, 100), TOszillogrammPlot::TraceColor);  // not 12 V

    const QString path = Folder.filePath("batterie.csv");
    Prompts->FileNames = {path};
    QTest::mouseClick(plot->SpeichernBtn, Qt::LeftButton);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "Zeitstempel;Datenwert\r\n5;12.34\r\n1010;12.40\r\n");
}

// Samples kept under one scale would be misread under another: a new scale empties the
// recording, every other change keeps it as reconfiguring always did. A signal missing
// from the databases records nothing and keeps what it recorded.
TEST_F(InstrumentSignalTest, AnOszillogrammEmptiesItsRecordingOnlyWhenTheScaleChanges)
{
    LoadDatabase();
    auto* plot = qobject_cast<TOszillogrammForm*>(Open("TOszillogrammForm"));
    ASSERT_NE(plot, nullptr);
    plot->Core.MessageId = 0x100;
    plot->AktivChecker->setChecked(true);
    const auto configure = [&](const QString& filter) {
        OnDialog<TAnalogKonfigForm>([filter](TAnalogKonfigForm& dialog) {
            if (filter.isEmpty())
                PickNone(dialog);
            else
                Pick(dialog, filter);
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        });
        QTest::mouseClick(plot->KonfigBtn, Qt::LeftButton);
    };
    const struct {
        const char* Step;
        std::function<void()> Change;
        int32_t Scale;
        bool Kept;
    } steps[] = {
        {"term to a signal", [&] { configure("spannung"); }, 100, false},
        {"another range",
         [&] { plot->LoadState({"MinWert=10", "MaxWert=15", "SignalNachricht=Batterie", "Signal=Spannung"}); }, 100,
         true},
        {"databases removed", [&] { Main->RemoveDatabases(); }, 100, true},
        {"database back", [&] { LoadDatabase(); }, 100, true},
        {"a signal of other decimals", [&] { plot->LoadState({"SignalNachricht=Motor", "Signal=Drehzahl"}); }, 10, false},
        {"its factor edited",
         [&] {
             Main->RemoveDatabases();
             QByteArray edited = MotorDbc;
             edited.replace("(0.1,0)", "(0.25,0)");
             WriteFile(DbcPath(), edited);
             LoadDatabase();
         },
         100, false},
        {"signal to the term", [&] { configure(QString()); }, 1, false},
    };
    for (const auto& step : steps) {
        Deliver({Frame(0x100, {0x10, 0x27}), Frame(0x200, {0xD2, 0x04})});
        const size_t recorded = plot->Samples().Count();
        ASSERT_GT(recorded, 0u) << step.Step;
        step.Change();
        EXPECT_EQ(plot->Samples().Scale(), step.Scale) << step.Step;
        EXPECT_EQ(plot->Samples().Count(), step.Kept ? recorded : 0u) << step.Step;
    }
}

// Not in the loaded databases: the window says so, keeps its term and its choice, and the
// database loaded later brings the signal back.
TEST_F(InstrumentSignalTest, AMissingSignalSaysSoKeepsItsChoiceAndComesBackWithTheDatabase)
{
    auto* wert = qobject_cast<TWertAnzeigeForm*>(Open("TWertAnzeigeForm"));
    ASSERT_NE(wert, nullptr);
    wert->LoadState({"NachrichtenID=256", "Term=d0", "SignalNachricht=Motor", "Signal=Drehzahl", "PrecDigits=1"});
    ASSERT_NE(wert->MissingSignalNote(), nullptr);
    EXPECT_TRUE(wert->MissingSignalNote()->isVisible());
    EXPECT_EQ(wert->MissingSignalNote()->text(), "Signal „Drehzahl“ nicht in den geladenen Datenbanken");
    EXPECT_EQ(wert->Core.Term(), "d0");
    Deliver({Frame(0x100, {0x10, 0x27})});
    EXPECT_FALSE(wert->LEDDisplay->IsScaled());
    EXPECT_EQ(wert->LEDDisplay->Value(), 0);   // neither the term nor anything else
    QStringList state;
    wert->SaveState(state);
    EXPECT_TRUE(state.contains("SignalNachricht=Motor"));
    EXPECT_TRUE(state.contains("Signal=Drehzahl"));
    EXPECT_TRUE(state.contains("Term=d0"));

    LoadDatabase();
    EXPECT_FALSE(wert->MissingSignalNote()->isVisible());
    Deliver({Frame(0x100, {0x10, 0x27})});
    EXPECT_EQ(wert->LEDDisplay->ScaledValue(), 10000);

    Main->RemoveDatabases();
    EXPECT_TRUE(wert->MissingSignalNote()->isVisible());
    Deliver({Frame(0x100, {0x20, 0x4E})});
    EXPECT_EQ(wert->LEDDisplay->ScaledValue(), 10000);
}

// A ".cin" file keeps the signal by the two new keys and brings it back; saved over
// without a signal, the keys go and the file is what it always was.
TEST_F(InstrumentSignalTest, ACinFileWithASignalRoundTripsAndLosesTheKeysWithoutOne)
{
    LoadDatabase();
    const QString path = Folder.filePath("tacho.cin");
    {
        TAnalogKonfigForm dialog(SignalContext(), Main.get(), "TAnalogInstrumentForm");
        dialog.NameEdit->setText("Tacho");
        Pick(dialog, "soll");
        EXPECT_EQ(dialog.EinheitEdit->text(), "km/h");
        // No range given: the signed byte's -128..127, offset -10.
        EXPECT_EQ(dialog.MinSkalaSpin->value(), -138);
        EXPECT_EQ(dialog.MaxSkalaSpin->value(), 117);
        Prompts->FileNames = {path};
        QTest::mouseClick(dialog.SpeichernBtn, Qt::LeftButton);
    }
    {
        const TSettingsFile file(path);
        EXPECT_EQ(file.ReadString("Allgemein", "SignalNachricht", ""), "Tempomat");
        EXPECT_EQ(file.ReadString("Allgemein", "Signal", ""), "Soll");
    }
    TAnalogKonfigForm loaded(SignalContext(), Main.get(), "TAnalogInstrumentForm");
    Prompts->FileNames = {path};
    QTest::mouseClick(loaded.LadenBtn, Qt::LeftButton);
    EXPECT_EQ(loaded.SignalChoice(), (TSignalChoice{"Tempomat", "Soll"}));
    EXPECT_FALSE(loaded.BerechnungsTermEdit->isEnabled());

    // "Öffnen..." opens the window on the signal.
    Prompts->FileNames = {path};
    Press(QKeySequence(Qt::Key_F3));
    auto* gauge = qobject_cast<TAnalogInstrumentForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->Core.Signal(), (TSignalChoice{"Tempomat", "Soll"}));
    Deliver({Frame(0x18FEF100, {0xFE}, true)});
    EXPECT_EQ(gauge->Gauge->Position(), -12.0f);

    PickNone(loaded);
    Prompts->FileNames = {path};
    QTest::mouseClick(loaded.SpeichernBtn, Qt::LeftButton);
    const TSettingsFile file(path);
    EXPECT_EQ(file.ReadSectionValues("Allgemein").size(), 4);
}

// The window state keeps the choice in the settings file's window section, and without a
// signal writes no key more than before.
TEST_F(InstrumentSignalTest, TheWindowStateKeepsTheSignalAcrossARestart)
{
    LoadDatabase();
    auto* bits = qobject_cast<TBitIndikatorForm*>(Open("TBitIndikatorForm"));
    ASSERT_NE(bits, nullptr);
    QStringList before;
    bits->SaveState(before);
    OnDialog<TBitKonfigForm>([](TBitKonfigForm& dialog) {
        Pick(dialog, "drehzahl");
        EXPECT_EQ(dialog.BitNames().size(), 16);
        EXPECT_EQ(dialog.BitNames().value(15), "Drehzahl Bit 15");
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    bits->ConfigBtn->trigger();
    QStringList after;
    bits->SaveState(after);
    EXPECT_EQ(before.size(), 4);   // name, identifier, term, one bit
    EXPECT_TRUE(after.contains("SignalNachricht=Motor"));
    ASSERT_TRUE(Main->close());
    EXPECT_TRUE(TSettingsFile(SettingsPath()).ReadSectionValues("MDIFormular0").contains("Signal=Drehzahl"));
    Main.reset();
    QCoreApplication::processEvents();
    CreateMainForm();
    auto* restored = qobject_cast<TBitIndikatorForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Core.Signal(), (TSignalChoice{"Motor", "Drehzahl"}));
    EXPECT_EQ(restored->BitNames().size(), 16);
}

// A gauge on a signal of 0..8000: the colour bounds the user left alone move with the
// scale, keeping their share of it (30/70 of 0..100 is 2400/5600), so the dial is not
// red from end to end; a bound the user changed in the dialog stays.
TEST_F(InstrumentSignalTest, ColourBoundsTheUserLeftAloneFollowTheSignalsRange)
{
    WriteFile(Folder.filePath("rpm.dbc"), "VERSION \"\"\n\nBU_: ECU\n\nBO_ 256 Motor: 8 ECU\n"
                                          " SG_ Drehzahl : 7|16@0+ (1,0) [0|8000] \"1/min\" ECU\n"
                                          " SG_ Temperatur : 16|8@1+ (1,-40) [-40|215] \"C\" ECU\n");
    Main->LoadDatabases({Folder.filePath("rpm.dbc")});
    const struct {
        const char* Name;
        std::vector<const char*> Picks;   // signals chosen one after the other
        std::function<void(TAnalogKonfigForm&)> ByTheUser;   // before the first pick
        int32_t Min, Max, IndMin, IndMax;
    } cases[] = {
        {"left alone", {"drehzahl"}, [](TAnalogKonfigForm&) {}, 0, 8000, 2400, 5600},
        {"one bound changed", {"drehzahl"}, [](TAnalogKonfigForm& d) { d.IndMaxSpin->setValue(7000); }, 0, 8000, 2400, 7000},
        {"both changed", {"drehzahl"}, [](TAnalogKonfigForm& d) { d.IndMinSpin->setValue(1000); d.IndMaxSpin->setValue(6500); },
         0, 8000, 1000, 6500},
        {"bounds of my own", {"temperatur"}, [](TAnalogKonfigForm& d) { d.IndMinSpin->setValue(50); }, -40, 215, 50, 139},
        {"one signal, then another", {"drehzahl", "temperatur"}, [](TAnalogKonfigForm&) {}, -40, 215, 37, 139},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* gauge = qobject_cast<TAnalogInstrumentForm*>(Open("TAnalogInstrumentForm"));
        ASSERT_NE(gauge, nullptr);
        OnDialog<TAnalogKonfigForm>([&c](TAnalogKonfigForm& dialog) {
            c.ByTheUser(dialog);
            for (const char* signal : c.Picks)
                Pick(dialog, signal);
            QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        });
        gauge->ConfigBtn->trigger();
        QStringList state;
        gauge->SaveState(state);
        EXPECT_EQ(ReadIntValue(state, "MinWert", -1), c.Min);
        EXPECT_EQ(ReadIntValue(state, "MaxWert", -1), c.Max);
        EXPECT_EQ(int32_t(ReadStringValue(state, "IndMinimum", "").toUInt()), c.IndMin);
        EXPECT_EQ(int32_t(ReadStringValue(state, "IndMaximum", "").toUInt()), c.IndMax);
        gauge->SubWindow()->close();
    }
}

// The instrument the user has not named takes its signal's name, and "kein Signal" gives
// the first name back; a name of the user's stays, in every kind's dialog.
TEST_F(InstrumentSignalTest, AnInstrumentTheUserHasNotNamedTakesItsSignalsName)
{
    LoadDatabase();
    const struct {
        const char* Kind;
        const char* Named;   // by the user before the dialog opens, or null
        std::vector<const char*> Picks;   // "" for "kein Signal"
        const char* Caption;
    } cases[] = {
        {"TAnalogInstrumentForm", nullptr, {"drehzahl"}, "Drehzahl"},
        {"TOszillogrammForm", nullptr, {"drehzahl", "spannung"}, "Spannung"},
        {"TWertAnzeigeForm", nullptr, {"spannung", ""}, "Wert Anzeige"},
        {"TBitIndikatorForm", nullptr, {"drehzahl"}, "Drehzahl"},
        {"TAnalogInstrumentForm", "Tacho", {"drehzahl"}, "Tacho"},
        {"TWertAnzeigeForm", "Bordnetz", {"spannung", ""}, "Bordnetz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + (c.Named ? c.Named : "-"));
        TInstrumentForm* window = Open(c.Kind);
        ASSERT_NE(window, nullptr);
        if (c.Named)
            window->LoadState({QStringLiteral("Name=%1").arg(c.Named)});
        Prompts->OnModal = [&c](QDialog& dialog) {
            auto& konfig = dynamic_cast<TKonfigDialog&>(dialog);
            for (const QString pick : c.Picks) {
                if (pick.isEmpty())
                    PickNone(konfig);
                else
                    Pick(konfig, pick);
            }
            return int(QDialog::Accepted);
        };
        if (auto* plot = qobject_cast<TOszillogrammForm*>(window))
            QTest::mouseClick(plot->KonfigBtn, Qt::LeftButton);
        else
            window->ConfigBtn->trigger();
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(window->WindowMenuItem->text(), QString::fromUtf8(c.Caption));
        window->SubWindow()->close();
    }
}

} // namespace
