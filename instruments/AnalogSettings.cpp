/*
 * Turns gauge settings into "key=value" lines and back. SaveState appends its lines to the list it
 * is given and does not clear it. LoadState looks each key up by name and hands the reader a
 * fallback, which is the current value except for the three range switches. A key has to be
 * spelled the same in both functions.
 */
#include "instruments/AnalogSettings.h"

#include "core/ValueFormat.h"

void TAnalogSettings::SaveState(QStringList& state) const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The casts write tick counts, size and range bounds as unsigned numbers, so a size of -1 is
    // written as 4294967295.
    state << QStringLiteral("Name=") + Name
          << QStringLiteral("NachrichtenID=%1").arg(MessageId)
          << QStringLiteral("Einheit=") + Unit
          << QStringLiteral("Term=") + Term
          << QStringLiteral("WidgetColor=%1").arg(FaceColor)
          << QStringLiteral("SizeType=%1").arg(uint32_t(SizeType))
          << QStringLiteral("MinWert=%1").arg(Scale.ScaleMin)
          << QStringLiteral("MaxWert=%1").arg(Scale.ScaleMax)
          << QStringLiteral("SkalenTeilung=%1").arg(uint32_t(Scale.NumberMainTicks))
          << QStringLiteral("SkalenSubTeilung=%1").arg(uint32_t(Scale.NumberSubTicks))
          << QStringLiteral("IndMinimum=%1").arg(uint32_t(Scale.IndMinimum()))
          << QStringLiteral("IndMaximum=%1").arg(uint32_t(Scale.IndMaximum()))
          << QStringLiteral("EnableMinRange=") + flag(Scale.ShowIndicatorMin)
          << QStringLiteral("EnableMidRange=") + flag(Scale.ShowIndicatorMid)
          << QStringLiteral("EnableMaxRange=") + flag(Scale.ShowIndicatorMax)
          << QStringLiteral("MinRangeColor=%1").arg(BandColors[0])
          << QStringLiteral("MidRangeColor=%1").arg(BandColors[1])
          << QStringLiteral("MaxRangeColor=%1").arg(BandColors[2]);
}

void TAnalogSettings::LoadState(const QStringList& state)
{
    // The reader works with signed numbers, so identifier and colours are cast on the way in and
    // out; the casts keep their 32 bits.
    const auto number = [&](const char* key, int32_t current) { return ReadIntValue(state, QLatin1String(key), current); };
    Name = ReadStringValue(state, QStringLiteral("Name"), Name);
    MessageId = uint32_t(number("NachrichtenID", int32_t(MessageId)));
    Unit = ReadStringValue(state, QStringLiteral("Einheit"), Unit);
    Term = ReadStringValue(state, QStringLiteral("Term"), Term);
    FaceColor = uint32_t(number("WidgetColor", int32_t(FaceColor)));
    SizeType = number("SizeType", SizeType);
    Scale.ScaleMax = number("MaxWert", Scale.ScaleMax);
    Scale.ScaleMin = number("MinWert", Scale.ScaleMin);
    Scale.NumberMainTicks = number("SkalenTeilung", Scale.NumberMainTicks);
    Scale.NumberSubTicks = number("SkalenSubTeilung", Scale.NumberSubTicks);
    // The setters belong after the two scale ends above. With a missing key the getter supplies
    // the present bound, which is then set again on the scale just read.
    Scale.SetIndMinimum(number("IndMinimum", Scale.IndMinimum()));
    Scale.SetIndMaximum(number("IndMaximum", Scale.IndMaximum()));
    // The fallback is 0 here and not the current state, so a missing key switches the range off. A
    // number above 0 switches it on.
    Scale.ShowIndicatorMin = number("EnableMinRange", 0) > 0;
    Scale.ShowIndicatorMid = number("EnableMidRange", 0) > 0;
    Scale.ShowIndicatorMax = number("EnableMaxRange", 0) > 0;
    BandColors[0] = uint32_t(number("MinRangeColor", int32_t(BandColors[0])));
    BandColors[1] = uint32_t(number("MidRangeColor", int32_t(BandColors[1])));
    BandColors[2] = uint32_t(number("MaxRangeColor", int32_t(BandColors[2])));
}
