/*
 * Picks round marks for an axis range and formats numbers with a decimal comma.
 */
#include "instruments/graphs/AxisTicks.h"

#include <cmath>

TAxisTicks AxisTicks(double lo, double hi, int maxTicks)
{
    TAxisTicks ticks;
    if (!(hi > lo) || !std::isfinite(hi - lo) || maxTicks < 1)
        return ticks;
    const double raw = (hi - lo) / maxTicks;
    int exponent = int(std::floor(std::log10(raw)));
    double power = std::pow(10.0, exponent);
    double step = 0;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= raw * (1 - 1e-9))
            break;
    }
    // Ending on factor 10 means the next power of ten. For a raw step of 0.07 the step becomes
    // 0.1, and without this it would get 2 decimals instead of 1.
    if (step >= 10 * power * (1 - 1e-9))
        ++exponent;
    ticks.Step = step;
    ticks.Decimals = std::max(0, -exponent);
    const double first = std::ceil(lo / step - 1e-9);
    const double last = std::floor(hi / step + 1e-9);
    for (double k = first; k <= last; ++k)
        ticks.Values.push_back(k * step);
    return ticks;
}

QString GermanNumber(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Compares the zeros with the length less sign and point: "-0.00" has 3 of 5 characters.
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) == text.size() - 1 - (decimals > 0))
        text.remove(0, 1);   // "-0,0" is no number anyone reads
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}
