// Instrument windows on the main window: the pattern every kind shares, the value display,
// the configuration dialogs and the main window's "Öffnen...".
#include "core/SettingsFile.h"
#include "dialogs/Protokoll.h"
#include "instruments/AnalogKonfig.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/ColorBox.h"
#include "instruments/InstrumentCore.h"
#include "instruments/SevenSegmentDisplay.h"
#include "instruments/SignalPicker.h"
#include "instruments/WertAnzeige.h"
#include "instruments/WerteKonfig.h"
#include "tests/InstrumentFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <numeric>

namespace {

// Every instrument kind the program registers; each must pass the contract below.
const char* const InstrumentKinds[] = {"TWertAnzeigeForm", "TAnalogInstrumentForm", "TBitIndikatorForm"};

// The parameter is the class name of an instrument kind. GetParam() hands it to Open(), so the
// same body runs once for each entry of InstrumentKinds, on a main window of its own.
class InstrumentContractTest : public InstrumentFixture, public ::testing::WithParamInterface<const char*> {};

} // namespace

// The steps share one window and build on each other: the failing term switches it off, the button
// switches it on again, and the state saved near the end is what the earlier steps left. Moving a
// step changes what the later ones start from.
TEST_P(InstrumentContractTest, WatchesOneIdentifierBindsEightBytesFailsOnceAndKeepsItsState)
{
    Connect();
    TInstrumentForm* window = Open(GetParam());
    ASSERT_NE(window, nullptr);
    // Always a new window, with one "Fenster" entry.
    EXPECT_NE(Open(GetParam()), window);
    // Two calls of Open() gave two windows, hence two entries. The last line of the test comes
    // back to this count once the third window is gone.
    EXPECT_EQ(WindowEntries().size(), 2);
    EXPECT_EQ(window->Core.MessageId, 0u);
    EXPECT_EQ(window->Core.Term(), "(d0 << 8) + d1");
    EXPECT_TRUE(window->Core.Active);

    window->Core.MessageId = 0x1A0;
    // The sum names all eight data bytes, so the checks on bound() below can compare a whole
    // frame.
    window->Core.SetTerm("d0+d1+d2+d3+d4+d5+d6+d7");
    // Reads the term's variables afresh on each call, so it shows what the last accepted frame
    // left in them.
    const auto bound = [&] {
        QList<int32_t> values;
        for (const TTermVariable& variable : window->Core.TermVariables())
            values << variable.Value;
        return values;
    };
    // The frame with the foreign identifier comes second on purpose: had it been accepted, its 9s
    // would have replaced the 1s checked next.
    Deliver({Frame(0x1A0, {1, 1, 1, 1, 1, 1, 1, 1}), Frame(0x1A1, {9, 9})});
    EXPECT_EQ(bound(), QList<int32_t>({1, 1, 1, 1, 1, 1, 1, 1}));
    // The extended frame of the same value counts; DLC 2 leaves d2..d7 at 0.
    Deliver({Frame(0x1A0, {5, 6}, true)});
    EXPECT_EQ(bound(), QList<int32_t>({5, 6, 0, 0, 0, 0, 0, 0}));

    // A failing term: inactive at once, one box after the batch, later frames ignored.
    window->Core.SetTerm("d0 / d1");
    // The first frame gives 1 / 0 and fails. The third, 3 / 1, would evaluate without trouble, so
    // it shows that the rest of the batch is skipped because the window is inactive and not
    // because its own data fails too.
    Deliver({Frame(0x1A0, {1, 0}), Frame(0x1A0, {2, 0}), Frame(0x1A0, {3, 1})});
    EXPECT_FALSE(window->Core.Active);
    // No message yet: the box waits for the event loop, so the delivery of a batch isn't held up
    // by a modal dialog. Calling processEvents() before this check would defeat it.
    EXPECT_TRUE(Prompts->Errors.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(Prompts->Errors, QStringList({"Im Berechnungs Term ist ein Fehler aufgetretten:\r\n"}));
    // d0 still holds the 1 of the failing frame, neither the 2 nor the 3 that followed in the
    // batch.
    EXPECT_EQ(bound()[0], 1);
    // A kind may come without this button, hence the null check. Where it exists it has to follow
    // Core.Active, and one trigger switches the window back on.
    if (window->AktivBtn) {
        EXPECT_FALSE(window->AktivBtn->isChecked());
        window->AktivBtn->trigger();
        EXPECT_TRUE(window->Core.Active);
    }

    // Saved lines come back in a new window of the kind.
    window->Core.SetTerm("d0");
    // The caption goes into the saved lines as well. A name other than the default lets the menu
    // check further down tell a loaded name from a fresh window's.
    window->SetCaption("Probe");
    QStringList saved;
    window->SaveState(saved);
    TInstrumentForm* copy = Open(GetParam());
    copy->LoadState(saved);
    QStringList again;
    copy->SaveState(again);
    // Comparing the two lists covers every line SaveState() writes, order included, without naming
    // the keys, which differ from kind to kind.
    EXPECT_EQ(again, saved);
    EXPECT_EQ(copy->Core.MessageId, 0x1A0u);
    // Loading the state has to rename the menu entry too, not just the window. The newest window
    // has the last entry.
    EXPECT_EQ(WindowEntries().last()->text(), "Probe");

    // No close button and no maximise button on the frame.
    const Qt::WindowFlags flags = copy->SubWindow()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);

    // "Löschen" closes and frees it, and takes its entry away.
    QPointer<TInstrumentForm> gone = copy;
    // The QPointer turns null when the object is destroyed, so a window that was merely hidden
    // would fail here. Pending events run first, as the window need not be gone when trigger()
    // returns.
    copy->DestroyBtn->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(WindowEntries().size(), 2);
}

// A kind added to InstrumentKinds gets the whole contract test from here, with no further code.
INSTANTIATE_TEST_SUITE_P(EveryKind, InstrumentContractTest, ::testing::ValuesIn(InstrumentKinds));

using InstrumentWindowTest = InstrumentFixture;

// What the screen shows of a window after each change of its size equals the window
// painted afresh: no piece of the area behind it is left where the window grew.
TEST_F(InstrumentWindowTest, IsPaintedWholeAfterEveryChangeOfSize)
{
    // Lines holds state lines separated by line breaks, with just the keys that are to change.
    // Kind picks the window, which later steps of the same kind use again.
    struct TStep {
        const char* Kind;
        const char* Lines;
    };
    // Each step starts from the size the one before it left, and each must change that size. The
    // order therefore matters: "SizeType=2" twice in a row would stop the test at the size check.
    // Growing and shrinking both occur, and the lamps change size through the number and length of
    // their names.
    const TStep steps[] = {
        {"TWertAnzeigeForm", "SizeType=2"}, {"TWertAnzeigeForm", "Einheit=km/h"}, {"TWertAnzeigeForm", "SizeType=0"},
        {"TWertAnzeigeForm", "SizeType=1"}, {"TWertAnzeigeForm", "SizeType=2"},
        {"TAnalogInstrumentForm", "SizeType=0"}, {"TAnalogInstrumentForm", "SizeType=1"},
        {"TBitIndikatorForm", "Bit0=Eins\nBit1=Zwei\nBit2=Drei mit einem langen Namen"},
        {"TBitIndikatorForm", "Bit0=Eins"},
    };
    Connect();
    // The comparison reads real screen pixels, so the main window has to be on the screen before
    // the first step.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QMap<QString, TInstrumentForm*> windows;
    for (const TStep& step : steps) {
        // A reference into the map: operator[] adds a null pointer for a kind not met yet, and the
        // assignment below stores the opened window in the map itself.
        TInstrumentForm*& window = windows[step.Kind];
        if (!window) {
            window = Open(step.Kind);
            window->SubWindow()->move(0, 0);   // all of it in sight, grown or not
        }
        const QSize before = window->size();
        window->LoadState(QString(step.Lines).split('\n'));
        // A step that leaves the size alone would compare two equal pictures and prove nothing, so
        // it ends the test.
        ASSERT_NE(window->size(), before) << step.Kind << " " << step.Lines;
        // Whatever the change asked to be painted is painted by now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // grabWindow() is given the main window's id and so expects the offset within that window,
        // not within the MDI area.
        const QPoint at = window->mapTo(Main.get(), QPoint(0, 0));
        // grabWindow() copies what the screen shows, while grab() has the widget paint itself
        // anew. Both go through the same pixel format, because images of different formats compare
        // as unequal even when they look alike.
        const QImage onScreen = Main->screen()->grabWindow(Main->winId(), at.x(), at.y(), window->width(), window->height())
                                    .toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(onScreen == window->grab().toImage().convertToFormat(QImage::Format_RGB32))
            << step.Kind << " " << step.Lines;
    }
}

using WertAnzeigeTest = InstrumentFixture;

TEST_F(WertAnzeigeTest, NewWindowShowsZeroOnAMediumDisplayAndReadsTheTerm)
{
    Connect();
    // Goes through the main window's own action here, where the other tests use Open(), so the
    // action is covered as well.
    Main->actWertAnzeigeFenster->trigger();
    auto* window = qobject_cast<TWertAnzeigeForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Wert Anzeige");
    EXPECT_EQ(window->LEDDisplay->Value(), 0);
    EXPECT_EQ(window->LEDDisplay->size(), QSize(209, 57));
    EXPECT_EQ(window->EinheitLabel->text(), "x");
    EXPECT_EQ(window->LEDDisplay->ColorLED(), QColor(0, 255, 255));
    // The window is fitted to its content: the display's 209 pixels, the unit label, whose width
    // depends on the font, and 10 more. The height is 57 + 5 = 62.
    EXPECT_EQ(window->width(), 209 + window->EinheitLabel->width() + 10);
    EXPECT_EQ(window->height(), 57 + 5);

    // A new window watches identifier 0, so this frame reaches it without any configuration. The
    // default term gives (1 << 8) + 2 = 258.
    Deliver({Frame(0, {1, 2})});
    EXPECT_EQ(window->LEDDisplay->Value(), 258);
    // Inactive: the last reading stays.
    window->AktivBtn->trigger();
    Deliver({Frame(0, {0, 9})});
    EXPECT_EQ(window->LEDDisplay->Value(), 258);
}

TEST_F(WertAnzeigeTest, ConfiguringChangesNameIdentifierUnitSizeAndDecimals)
{
    Connect();
    auto* window = qobject_cast<TWertAnzeigeForm*>(Open("TWertAnzeigeForm"));
    const int oldWidth = window->width();
    // The handler has to be in place before trigger() opens the dialog, and the checks after
    // trigger() depend on its having pressed OK.
    OnDialog<TWerteKonfigForm>([](TWerteKonfigForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Instrumenten Konfiguration");
        EXPECT_EQ(dialog.CANIDEdit->text(), "$000");
        EXPECT_EQ(dialog.SizeEdit->currentText(), "mittel");
        Retype(dialog.NameEdit, "Drehzahl");
        Retype(dialog.CANIDEdit, "$1a0");
        // The identifier is already read while the text is still as typed, in lower case. The
        // rewriting to "$1A0" comes later, when the field loses the focus.
        EXPECT_EQ(dialog.MessageId(), 0x1A0u);
        Retype(dialog.EinheitEdit, "U/min");
        dialog.SizeEdit->setCurrentIndex(2);
        dialog.PrecDigitEdit->setValue(9);   // the spin edit stops at 3
        dialog.NameEdit->setFocus();         // leaving the identifier rewrites it
        EXPECT_EQ(dialog.CANIDEdit->text(), "$1A0");
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    window->ConfigBtn->trigger();
    EXPECT_EQ(window->windowTitle(), "Drehzahl");
    EXPECT_EQ(WindowEntries().last()->text(), "Drehzahl");
    EXPECT_EQ(window->Core.MessageId, 0x1A0u);
    EXPECT_EQ(window->LEDDisplay->FractionDigits(), 3);
    EXPECT_EQ(window->LEDDisplay->size(), QSize(400, 100));
    EXPECT_GT(window->width(), oldWidth);
    EXPECT_EQ(window->height(), 105);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The label's lower edge
    // sits at 100, level with the height of the large display.
    EXPECT_EQ(window->EinheitLabel->geometry().bottom() + 1, 100);

    // The size already set changes nothing; an unknown size keeps the layout.
    const QSize size = window->size();
    window->LoadState({"SizeType=2"});
    window->LoadState({"SizeType=5"});
    EXPECT_EQ(window->size(), size);
    // The unknown number itself is stored and handed back, although the layout is still that of
    // size 2.
    EXPECT_EQ(window->SizeType(), 5u);
}

// The dialog shows an extended identifier whole in either mode and radix, and showing it
// (on entering and leaving the field too) leaves it as it was: read as typed in "Standard
// ID", $18FEF100 would stop after its third digit.
TEST_F(WertAnzeigeTest, TheDialogShowsAnExtendedIdentifierWholeAndKeepsIt)
{
    CreateMainForm();
    const struct {
        // The action that switches identifiers between hexadecimal and decimal. Both texts stand
        // for the same number, 0x18FEF100 = 419361024, which is beyond the 11 bits of a standard
        // identifier.
        QAction* Radix;
        const char* Shown;
    } cases[] = {{Main->actHexID, "$18FEF100"}, {Main->actDezID, "419361024"}};
    for (const auto& c : cases) {
        c.Radix->trigger();
        TWerteKonfigForm dialog(Context(), Main.get());
        dialog.show();
        // Without an active window setFocus() would move no real focus, and the code that runs on
        // entering and leaving the field would not be exercised.
        QApplication::setActiveWindow(&dialog);
        dialog.SetMessageId(0x18FEF100);
        EXPECT_EQ(dialog.CANIDEdit->text(), c.Shown);
        dialog.CANIDEdit->setFocus();
        dialog.NameEdit->setFocus();
        EXPECT_EQ(dialog.CANIDEdit->text(), c.Shown);
        EXPECT_EQ(dialog.MessageId(), 0x18FEF100u);
    }
}

TEST_F(WertAnzeigeTest, AFailingTermCheckKeepsTheDialogOpenAndTheWindowUnchanged)
{
    Connect();
    TInstrumentForm* window = Open("TWertAnzeigeForm");
    // The results are copied out inside the handler and checked after trigger(), since the dialog
    // is finished by then.
    bool stillOpen = false;
    QString selected;
    OnDialog<TWerteKonfigForm>([&](TWerteKonfigForm& dialog) {
        Retype(dialog.NameEdit, "Neu");
        // The name is a valid change and the term is not: d9 lies beyond the eight data bytes d0
        // to d7.
        Retype(dialog.BerechnungsTermEdit, "d0 + d9");
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        // Has to be read before "Abbrechen" is clicked, as does the selection, which marks the
        // part of the term that was not understood.
        stillOpen = dialog.result() != QDialog::Accepted;
        selected = dialog.BerechnungsTermEdit->selectedText();
        QTest::mouseClick(dialog.AbbrechenBtn, Qt::LeftButton);
    });
    window->ConfigBtn->trigger();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(selected, "d9");
    ASSERT_EQ(Prompts->Errors.size(), 1);
    EXPECT_TRUE(Prompts->Errors[0].startsWith("Im Berechnungs Term ist ein Fehler aufgetretten:\r\n"));
    // The valid new name is dropped together with the bad term: nothing reaches the window unless
    // the dialog ends with OK.
    EXPECT_EQ(window->windowTitle(), "Wert Anzeige");
    EXPECT_EQ(window->Core.Term(), "(d0 << 8) + d1");
}

// A term the dialog takes must come back whole after a restart, or the instrument would
// switch itself off with an error then.
TEST_F(WertAnzeigeTest, ATermLongerThanTheFilesHoldIsRefusedAndTheLongestComesBackWhole)
{
    Connect();
    TInstrumentForm* window = Open("TWertAnzeigeForm");
    QString longest = QStringLiteral("d0");
    // Each round adds five characters, and the condition stops before the limit is passed. With
    // 2047 the text grows from 2 by 409 rounds to 2 + 2045 = 2047 exactly.
    while (longest.size() + 5 <= MaxTermLength)
        longest += QStringLiteral(" + d1");
    // Fills what is left when the limit is not 2 plus a multiple of 5; at 2047 this adds nothing.
    // Trailing blanks keep the term valid.
    longest += QString(MaxTermLength - longest.size(), QLatin1Char(' '));
    ASSERT_EQ(longest.size(), MaxTermLength);
    bool refused = false;
    QString selected;
    OnDialog<TWerteKonfigForm>([&](TWerteKonfigForm& dialog) {
        // Two characters too many, 2049 in all. The term would be correct apart from its length,
        // so the refusal can come from nothing else.
        dialog.BerechnungsTermEdit->setText(longest + QStringLiteral("+1"));
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
        refused = dialog.result() != QDialog::Accepted;
        selected = dialog.BerechnungsTermEdit->selectedText();
        dialog.BerechnungsTermEdit->setText(longest);
        // The second OK goes to the same dialog, which shows that the refusal left it usable.
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    window->ConfigBtn->trigger();
    EXPECT_TRUE(refused);
    // The selection covers exactly the characters beyond the limit, so deleting it would make the
    // term fit.
    EXPECT_EQ(selected, "+1");
    EXPECT_EQ(Prompts->Errors, QStringList({"Der Berechnungs-Term ist zu lang: höchstens 2047 Zeichen sind möglich, er hat 2049."}));
    EXPECT_EQ(window->Core.Term(), longest);

    // Set before closing so that it is saved as well: the frame sent after the restart has to
    // reach the window and make it evaluate the long term.
    window->Core.MessageId = 0x100;
    ASSERT_TRUE(Main->close());
    // The old main window has closed, and so saved its instruments, before it is destroyed.
    // Connect() then builds a new one that reads the same settings file.
    Main.reset();
    Connect();
    auto* again = qobject_cast<TInstrumentForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Core.Term(), longest);
    // A term cut short in the file would show up here: evaluating it would fail, switch the window
    // off and queue an error box, which processEvents() would bring out.
    Deliver({Frame(0x100, {1, 2})});
    QCoreApplication::processEvents();
    EXPECT_TRUE(again->Core.Active);
    EXPECT_EQ(Prompts->Errors, QStringList());
}

TEST_F(WertAnzeigeTest, AnInstrumentFileCutInItsLastCharacterIsReadAsUtf8AndSaysSo)
{
    CreateMainForm();
    // The log window is opened before the file is read, so that the message about the cut file has
    // somewhere to appear and is its first line.
    Main->actProtokoll->trigger();
    auto* log = qobject_cast<TProtokollForm*>(Main->LogWindow.data());
    ASSERT_NE(log, nullptr);
    const QString path = Folder.filePath("wert.cin");
    // The value ends with the first two bytes of a three-byte UTF-8 character. The literal is
    // split after \xB0 because a hexadecimal escape takes in every hex digit that follows, and the
    // C of the unit is one.
    WriteFile(path, "[Allgemein]\nTyp=TWertAnzeigeForm\nName=Drehzahl\nTerm=d0\n[Instrument]\nEinheit=\xC2\xB0" "C \xE2\x82");
    Prompts->FileNames = {path};
    Press(QKeySequence(Qt::Key_F3));
    auto* window = qobject_cast<TWertAnzeigeForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(window, nullptr);
    // The blank in front of the cut character is gone too, and the degree sign shows that the rest
    // was still read as UTF-8 and not in some one-byte encoding.
    EXPECT_EQ(window->UnitText, QStringLiteral("°C"));
    const QString cut = QStringLiteral("Die Datei \"%1\" endet mitten in einem Zeichen; das unvollständige Zeichen wurde weggelassen.").arg(path);
    EXPECT_EQ(log->Lines().value(0), cut);

    QString loaded;
    OnDialog<TWerteKonfigForm>([&](TWerteKonfigForm& dialog) {
        Prompts->FileNames = {path};
        QTest::mouseClick(dialog.LadenBtn, Qt::LeftButton);
        loaded = dialog.EinheitEdit->text();
        QTest::mouseClick(dialog.AbbrechenBtn, Qt::LeftButton);
    });
    window->ConfigBtn->trigger();
    EXPECT_EQ(loaded, QStringLiteral("°C"));
    // Loading through the dialog reports the cut file again, as a second line, so both ways of
    // reading a file give the message.
    EXPECT_EQ(log->Lines().value(1), cut);
}

TEST_F(WertAnzeigeTest, LadenThenSpeichernProposesTheLoadedName)
{
    CreateMainForm();
    const QString path = Folder.filePath("drehzahl.cin");
    WriteFile(path, "[Allgemein]\nTyp=TWertAnzeigeForm\nName=Drehzahl\nCanID=$100\nTerm=d0*2\n"
                    "[Instrument]\nEinheit=U/min\nBaseColor=255\nWidgetSize=2\nPrecDigits=1\n");
    TWerteKonfigForm dialog(Context(), Main.get());
    dialog.NameEdit->setText("Anzeige");
    QTest::mouseClick(dialog.SpeichernBtn, Qt::LeftButton);
    ASSERT_EQ(Prompts->FileDialogs.size(), 1);
    // Before anything is loaded the proposal is the name in the field with the extension attached.
    EXPECT_EQ(Prompts->FileDialogs[0].FileName, "Anzeige.cin");
    EXPECT_EQ(Prompts->FileDialogs[0].Title, "Instrumenten-Einstellungen speichern");

    Prompts->FileNames = {path};
    QTest::mouseClick(dialog.LadenBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.NameEdit->text(), "Drehzahl");
    EXPECT_EQ(dialog.MessageId(), 0x100u);
    EXPECT_EQ(dialog.CANIDEdit->text(), "$100");
    EXPECT_EQ(dialog.ColorEdit->Color(), 255u);
    EXPECT_EQ(dialog.ColorEdit->currentText(), "Rot");
    EXPECT_EQ(dialog.SizeEdit->currentIndex(), 2);
    EXPECT_EQ(dialog.PrecDigitEdit->value(), 1);
    QTest::mouseClick(dialog.SpeichernBtn, Qt::LeftButton);
    // The capital letter shows where the proposal comes from: the Name key of the loaded file, not
    // its path, which is in lower case. The extension is now handed over separately as the default
    // one.
    EXPECT_EQ(Prompts->FileDialogs.last().FileName, "Drehzahl");
    EXPECT_EQ(Prompts->FileDialogs.last().DefaultExt, "cin");
}

TEST_F(WertAnzeigeTest, ColourBoxOffersNamedAndCustomColours)
{
    CreateMainForm();
    TColorBox box(Main->Prompts());
    // Colours are numbers with red in the lowest byte: 16776960 is 0xFFFF00, so red is 0 while
    // green and blue are 255, which is Aqua.
    box.SetColor(16776960);
    EXPECT_EQ(box.currentText(), "Aqua");
    box.SetColor(0x123456);
    EXPECT_EQ(box.currentText(), "Benutzerfarbe");
    EXPECT_EQ(box.Color(), 0x123456u);
    Prompts->Colors = {QColor(1, 2, 3)};
    // The last entry is the one for a custom colour. The signal is emitted by hand because
    // QComboBox sends activated() for a choice by the user, not for an index set in code.
    emit box.activated(box.count() - 1);
    // QColor(1, 2, 3) becomes 0x030201: red 1 in the lowest byte, blue 3 in the highest of the
    // three.
    EXPECT_EQ(box.Color(), 0x030201u);
    emit box.activated(box.count() - 1);   // cancelled: the colour stays
    EXPECT_EQ(box.Color(), 0x030201u);
    // The value has its top bit set and comes back unchanged, not cut down to the three colour
    // bytes.
    box.SetColor(0x8000000F);
    EXPECT_EQ(box.Color(), 0x8000000Fu);
}

TEST_F(WertAnzeigeTest, BitGridAddsUpToSeventeenRowsAndLoadsAnyNumber)
{
    CreateMainForm();
    TBitKonfigForm dialog(Context(), Main.get());
    EXPECT_EQ(dialog.BitNameGrid->rowCount(), 1);
    // The grid starts with one row, so 16 clicks reach 17 and the last four change nothing.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(dialog.HinzufuegenBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.BitNameGrid->rowCount(), 17);
    // Rows count from 0, so the seventeenth is "Bit 16".
    EXPECT_EQ(dialog.BitNameGrid->verticalHeaderItem(16)->text(), "Bit 16");
    // Again more clicks than rows: the last row can't be removed.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(dialog.EntfernenBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.BitNameGrid->rowCount(), 1);

    const QString path = Folder.filePath("bits.cin");
    WriteFile(path, "[Allgemein]\nName=Lampen\n[BitIndikator]\nBit0=Motor\nBit20=Pumpe\nBitX=nichts\n");
    Prompts->FileNames = {path};
    QTest::mouseClick(dialog.LadenBtn, Qt::LeftButton);
    // The highest number in the file decides: Bit20 needs rows 0 to 20, which is 21 and more than
    // the button allows. The rows between the two names stay without one, and BitX, which has no
    // number, adds nothing.
    EXPECT_EQ(dialog.BitNameGrid->rowCount(), 21);
    EXPECT_EQ(dialog.BitNames().first(), "Motor");
    EXPECT_EQ(dialog.BitNames().last(), "Pumpe");
    EXPECT_EQ(dialog.BitNameGrid->verticalHeaderItem(20)->text(), "Bit 20");

    const QString saved = Folder.filePath("bits2.cin");
    Prompts->FileNames = {saved};
    QTest::mouseClick(dialog.SpeichernBtn, Qt::LeftButton);
    const TSettingsFile file(saved);
    EXPECT_EQ(file.ReadString("Allgemein", "Typ", ""), "TBitIndikatorForm");
    // All 21 rows are written, the unnamed ones too, so the names keep their positions when the
    // file is loaded again.
    EXPECT_EQ(file.ReadSectionValues("BitIndikator").size(), 21);
}

// Tab walks each configuration dialog as it is laid out: row by row, left to right
// within a row, the buttons at the bottom last, and round to the first field again.
TEST_F(WertAnzeigeTest, TabFollowsEveryConfigurationDialogFromTopToBottom)
{
    CreateMainForm();
    TWerteKonfigForm werte(Context(), Main.get());
    TAnalogKonfigForm analog(Context(), Main.get(), "TAnalogInstrumentForm");
    TAnalogKonfigForm oszillogramm(Context(), Main.get(), "TOszillogrammForm");
    TBitKonfigForm bits(Context(), Main.get());
    // The part every dialog begins with. The signal picker counts as two stops, its filter and its
    // list.
    const auto common = [](TKonfigDialog& dialog) {
        return QList<QWidget*>({dialog.NameEdit, dialog.CANIDEdit, dialog.BerechnungsTermEdit,
                                dialog.SignalPicker->FilterEdit, dialog.SignalPicker->SignalList});
    };
    const auto buttons = [](TKonfigDialog& dialog) {
        return QList<QWidget*>({dialog.SpeichernBtn, dialog.LadenBtn, dialog.OKBtn, dialog.AbbrechenBtn});
    };
    // Gauge and oscillogram share one dialog class, so a single order has to hold for both.
    const auto analogOrder = [&](TAnalogKonfigForm& dialog) {
        return common(dialog)
               + QList<QWidget*>({dialog.EinheitEdit, dialog.ColorEdit, dialog.SizeEdit,
                                  dialog.MinSkalaSpin, dialog.MaxSkalaSpin, dialog.SkalaTeilungSpin,
                                  dialog.SkalaUnterteilungSpin, dialog.IndMinSpin, dialog.IndMaxSpin,
                                  dialog.MinRangeCheck, dialog.MinRangeColorEdit, dialog.MidRangeCheck,
                                  dialog.MidRangeColorEdit, dialog.MaxRangeCheck, dialog.MaxRangeColorEdit})
               + buttons(dialog);
    };
    const std::pair<TKonfigDialog*, QList<QWidget*>> dialogs[] = {
        {&werte, common(werte)
                     + QList<QWidget*>({werte.EinheitEdit, werte.ColorEdit, werte.SizeEdit, werte.PrecDigitEdit})
                     + buttons(werte)},
        {&analog, analogOrder(analog)},
        {&oszillogramm, analogOrder(oszillogramm)},
        {&bits, common(bits) + QList<QWidget*>({bits.BitNameGrid, bits.HinzufuegenBtn, bits.EntfernenBtn})
                    + buttons(bits)},
    };
    for (const auto& entry : dialogs) {
        TKonfigDialog* dialog = entry.first;
        const QList<QWidget*>& order = entry.second;   // named, so the lambda below can take it
        dialog->show();
        QApplication::setActiveWindow(dialog);
        dialog->NameEdit->setFocus();
        // Where the focus is, as the place of its control in `order` (a spin box takes the
        // focus in its line edit); -1 for any other widget.
        const auto place = [&] {
            const QWidget* focus = QApplication::focusWidget();
            // isAncestorOf() catches the controls whose focus sits in an inner widget, such as the
            // line edit of a spin box.
            for (qsizetype i = 0; i < order.size(); ++i)
                if (order[i] == focus || order[i]->isAncestorOf(focus))
                    return int(i);
            return -1;
        };
        // Begins with the starting field, so visited ends up one entry longer than order, and its
        // last entry shows where Tab goes after the final button.
        std::vector<int> visited{place()};
        for (qsizetype i = 0; i < order.size(); ++i) {
            // The key goes to whichever control has the focus at that moment. A control that kept
            // Tab for itself, as a table can for stepping through its cells, would show up as the
            // same place twice.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(place());
        }
        // The expected walk is 0, 1, 2 and so on, then 0 again. The value display's dialog has 5 +
        // 4 + 4 = 13 stops, so 14 entries.
        std::vector<int> expected(order.size());
        std::iota(expected.begin(), expected.end(), 0);
        expected.push_back(0);
        EXPECT_EQ(visited, expected) << dialog->metaObject()->className();
        // Hidden again so that the next dialog can become the active window and take the focus.
        dialog->hide();
    }
}

TEST_F(WertAnzeigeTest, OscillogramDialogSavesEveryAnalogKey)
{
    CreateMainForm();
    TAnalogKonfigForm dialog(Context(), Main.get(), "TOszillogrammForm");
    dialog.NameEdit->setText("Spannung");
    dialog.MinSkalaSpin->setValue(-100);
    const QString path = Folder.filePath("oszi.cin");
    Prompts->FileNames = {path};
    QTest::mouseClick(dialog.SpeichernBtn, Qt::LeftButton);
    const TSettingsFile file(path);
    EXPECT_EQ(file.ReadString("Allgemein", "Typ", ""), "TOszillogrammForm");
    // Four keys is the count without a signal; choosing one would add SignalNachricht and Signal.
    EXPECT_EQ(file.ReadSectionValues("Allgemein").size(), 4);
    // As many keys as the dialog has controls between the signal picker and the buttons: nine for
    // unit, colour, size and scale, and six for the three ranges. The oscillogram's file has them
    // all, like the gauge's.
    EXPECT_EQ(file.ReadSectionValues("Instrument").size(), 15);
    // A missing key would give the default 0, so -100 shows that the negative number was written
    // and read back.
    EXPECT_EQ(file.ReadInteger("Instrument", "MinSkala", 0), -100);
}

TEST_F(WertAnzeigeTest, OeffnenShowsTheLineCountAndOpensTheInstrumentOfTheFile)
{
    CreateMainForm();
    const QString path = Folder.filePath("wert.cin");
    WriteFile(path, "[Allgemein]\nTyp=TWertAnzeigeForm\nName=Drehzahl\nCanID=256\nTerm=d0*2\n"
                    "[Instrument]\nEinheit=U/min\nBaseColor=255\nWidgetSize=0\nPrecDigits=2\n");
    Prompts->FileNames = {path};
    Press(QKeySequence(Qt::Key_F3));
    EXPECT_EQ(Prompts->FileDialogs.last().Title, "Instrument laden");
    // The count covers the keys of both sections, 4 + 4, without the section headings.
    EXPECT_EQ(Prompts->Infos, QStringList({"Werte: 8"}));
    auto* window = qobject_cast<TWertAnzeigeForm*>(Main->ChildWindows().value(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Drehzahl");
    EXPECT_EQ(window->Core.Term(), "d0*2");
    EXPECT_EQ(window->UnitText, "U/min");
    EXPECT_EQ(window->LEDDisplay->FractionDigits(), 2);
    // An identifier without a leading $ is read as decimal: 256, the same as "$100".
    EXPECT_EQ(window->Core.MessageId, 256u);
    EXPECT_EQ(window->SizeType(), 0u);
    EXPECT_EQ(window->LEDDisplay->ColorLED(), QColor(255, 0, 0));

    // A send list file brings the send list forward without a box; an unknown type opens nothing.
    WriteFile(path, "[Allgemein]\nTyp=TSendenForm\n");
    Prompts->FileNames = {path};
    Press(QKeySequence(Qt::Key_F3));
    // ChildWindows() has the front window first, so index 0 is now the send list and no longer the
    // instrument opened before it.
    EXPECT_EQ(Main->ChildWindows().value(0)->metaObject()->className(), QByteArray("TSendenForm"));
    WriteFile(path, "[Allgemein]\nTyp=TUnbekannt\nName=x\n");
    Prompts->FileNames = {path};
    Press(QKeySequence(Qt::Key_F3));
    // Still the one message from the instrument file: neither the send list nor the unknown type
    // added another.
    EXPECT_EQ(Prompts->Infos.size(), 1);
    // The instrument and the send list; the unknown type opened no window.
    EXPECT_EQ(Main->ChildWindows().size(), 2);
}

TEST_F(WertAnzeigeTest, InstrumentsComeBackFromTheSettingsFileWithTheirState)
{
    // The first section is well formed but has a saved size that doesn't suit the display and an
    // empty unit. The second has a name and an identifier of 1 << 20 = 1048576 characters each,
    // bit keys that this kind has no use for, and stray bytes at the end. Reading it must not harm
    // the first window.
    WriteFile(SettingsPath(), QByteArray("[Allgemein]\nLizenz=0\n[MDIFormular0]\nTyp=TWertAnzeigeForm\nXPos=10\nYPos=20\nBreite=900\nHoehe=900\n"
                                         "Name=Tank\nNachrichtenID=$1A\nTerm=d1\nEinheit=\nWidgetColor=4294967295\n"
                                         "SizeType=0\nPrecDigits=1\n[MDIFormular1]\nTyp=TWertAnzeigeForm\nName=")
                                  + QByteArray(1 << 20, 'A') + "\nNachrichtenID=" + QByteArray(1 << 20, '9')
                                  + "\nBit=\nBit9999=x\n\x01\x02garbage\n");
    CreateMainForm();
    QList<TChildForm*> windows = Main->ChildWindows();
    ASSERT_EQ(windows.size(), 2);
    auto* tank = qobject_cast<TWertAnzeigeForm*>(windows[0]);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->windowTitle(), "Tank");
    // "$1A" is hexadecimal, so 1 * 16 + 10 = 26.
    EXPECT_EQ(tank->Core.MessageId, 26u);
    // An empty unit leaves the "x" that a new window starts with.
    EXPECT_EQ(tank->UnitText, "x");
    EXPECT_EQ(tank->SizeType(), 0u);
    EXPECT_EQ(tank->LEDDisplay->size(), QSize(120, 30));
    EXPECT_EQ(tank->SubWindow()->pos(), QPoint(10, 20));
    // The display's own size wins over the saved one.
    EXPECT_LT(tank->SubWindow()->width(), 900);
    // A number of a million nines fits no identifier, and the window falls back to 0 instead of
    // taking part of it.
    EXPECT_EQ(qobject_cast<TWertAnzeigeForm*>(windows[1])->Core.MessageId, 0u);

    // Closing writes the windows back, so the lines read below come from the program and no longer
    // from the text at the top.
    Main->close();
    const TSettingsFile file(SettingsPath());
    const QStringList lines = file.ReadSectionValues("MDIFormular0");
    EXPECT_TRUE(lines.contains("Name=Tank"));
    // 4294967295 is the largest 32-bit unsigned value. Passing through a signed type on the way
    // would have turned it into -1.
    EXPECT_TRUE(lines.contains("WidgetColor=4294967295"));
    // The identifier was read as "$1A" and is written in decimal, so the file's text changes while
    // the value stays the same.
    EXPECT_TRUE(lines.contains("NachrichtenID=26"));
    EXPECT_TRUE(lines.contains("PrecDigits=1"));
}
