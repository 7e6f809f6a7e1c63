#include "scale/tick_layout.h"

#include "platform/graphics.h"
#include "scale/tick_labels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zyntra {

namespace {

// Guarantees that a drawing ends whatever the numbers: no sane axis comes
// near this many ticks (a 1-2-5 step gives at most about 125).
constexpr int MaxCandidates = 100000;

double Pow10(double exponent)
{
    // A range too narrow for a double's exponent asks for 10^-inf.
    if (std::isnan(exponent)) return exponent;
    if (std::isinf(exponent)) return exponent > 0 ? HUGE_VAL : 0.0;
    // Dividing by an exact power of ten gives the correctly rounded 0.01,
    // where pow(10, -2) may be one unit off. Below 1e-300 the divisor would
    // overflow to infinity and the step to 0, so those go in parts.
    double scale = 1.0;
    while (exponent < -300 && scale != 0.0) {
        exponent += 300;
        scale *= 1e-300;
    }
    return scale * (exponent >= 0 ? std::pow(10.0, exponent) : 1.0 / std::pow(10.0, -exponent));
}

std::string CutLabel(std::string text)
{
    if (text.size() > MaxLabelLength) text.resize(MaxLabelLength);
    return text;
}

// User texts or inscript, for number labels of the linear and log layouts.
std::string FinishNumberLabel(const TTickLayoutSettings& s, std::string text, int labelNumber)
{
    if (s.LabelType == ftUserText) return UserTickItem(s.UserTickText, labelNumber);
    return ApplyInscript(text, s.ScaleInscript);
}

void LayoutLinear(const TTickLayoutSettings& s, TTickLayout& out)
{
    out.Kind = TTickLayoutKind::Linear;
    const double L = s.RangeLow, H = s.RangeHigh;
    const TTickStep step = FindTickStep(s.MinTicks, H, L);
    const double D = step.Step;
    if (D == 0.0 || !std::isfinite(D)) return;
    const double sign = L < H ? 1.0 : -1.0;
    const double d = D / step.Subdivisions;

    if (s.ShortTicks) {
        const double base = step.First - D;
        for (int i = 0; i < MaxCandidates; ++i) {
            const double t = base + i * d;
            if (sign * t >= sign * L) out.Marks.push_back({t, false, 4, true, {}, {}});
            const double next = base + (i + 1) * d;
            if (!(sign * (next - H) <= 0.001 * std::fabs(d))) break;
        }
    }

    const int decimals = LinearDecimals(s.DecPlaces, H, L);
    const double width = std::fabs(H - L);
    int labelNumber = 1;
    for (int j = 0; j < MaxCandidates; ++j) {
        const double t = step.First + j * D;
        TTickMark mark{t, true, s.Vertical ? 6 : 7, s.Vertical || !s.ShortTicks, {}, {}};
        if (s.LabelType != ftNoFigs) {
            std::string text;
            if (std::fabs(t / (H - L)) < 1e-14) {
                if (width > 100000)
                    text = decimals == 0 ? "0" : "0.0";
                else
                    text = FormatTickNumber(0.0, decimals);
            } else {
                text = FormatTickNumber(t, decimals);
            }
            mark.Label = FinishNumberLabel(s, CutLabel(text), labelNumber++);
        }
        out.Marks.push_back(std::move(mark));
        const double next = step.First + (j + 1) * D;
        if (!(sign * (next - H) <= 0.001 * std::fabs(D))) break;
    }
}

// Declines (returns false) below one decade or on a range not above zero.
bool LayoutLogarithmic(const TTickLayoutSettings& s, TTickLayout& out)
{
    const double lo = std::min(s.RangeLow, s.RangeHigh);
    const double hi = std::max(s.RangeLow, s.RangeHigh);
    if (!(lo > 0.0) || !std::isfinite(hi)) return false;
    const double decades = std::fabs(std::log(s.RangeHigh / s.RangeLow) / std::log(10.0));
    if (decades < 1.0) return false;
    out.Kind = TTickLayoutKind::Logarithmic;
    const bool dense = s.MinTicks > decades + 0.5;
    const int decimals = LogDecimals(s.DecPlaces, hi, lo);
    constexpr double K = 0.999999999;
    const double firstDecade = std::floor(std::log10(lo * K));
    int labelNumber = 1;

    auto candidate = [&](double v, int k) {
        if (!(v > lo * K && v < hi / K)) return;
        const bool labelled = k == 1 || k == 2 || k == 5;
        TTickMark mark{v, labelled, s.Vertical ? 6 : (labelled ? 7 : 4), true, {}, {}};
        if (labelled && s.LabelType != ftNoFigs) {
            std::string text;
            if (decimals == -3)
                text = k == 1 ? FormatTickNumber(std::round(std::log10(v)), 0) : std::string();
            else
                text = FormatTickNumber(v, decimals);
            text = CutLabel(text);
            if (s.DecPlaces == -2 && text.find('.') != std::string::npos &&
                text.find_first_of("eE") == std::string::npos) {
                while (!text.empty() && text.back() == '0')
                    text.pop_back();
                if (!text.empty() && text.back() == '.') text.pop_back();
            }
            mark.Label = FinishNumberLabel(s, text, labelNumber++);
        }
        out.Marks.push_back(std::move(mark));
    };

    for (int j = 0; j < MaxCandidates / 10; ++j) {
        const double decade = Pow10(firstDecade + j);
        candidate(decade, 1);
        if (dense) {
            for (int k = 2; k <= 9; ++k) {
                if (k != 2 && k != 5 && !s.ShortTicks) continue;
                candidate(k * decade, k);
            }
        }
        if (hi < K * Pow10(firstDecade + j + 1)) break;
    }
    return true;
}

constexpr std::array<double, 29> TimeSteps = {0,   0.001, 0.002, 0.005, 0.01, 0.02,  0.05,  0.1,   0.2,  0.5,
                                              1,   2,     5,     10,    20,   30,    60,    120,   180,  300,
                                              600, 1200,  1800,  3600,  7200, 14400, 21600, 43200, 86400};
constexpr std::array<int, 29> TimeSubdivisions = {1, 5, 4, 5, 5, 4, 5, 5, 4, 5, 5, 4, 5, 5, 4,
                                                  6, 6, 6, 6, 5, 5, 6, 6, 6, 4, 4, 6, 6, 6};

// Declines (returns false) when a tick would span a day or more, or less
// than a millisecond.
bool LayoutTimeOfDay(const TTickLayoutSettings& s, TTickLayout& out)
{
    const double L = s.RangeLow, H = s.RangeHigh;
    const double perTick = std::fabs(H - L) / std::max(1, s.MinTicks);
    int a = 28;
    while (a > 0 && !(TimeSteps[a] <= perTick))
        --a;
    if (a == 28 || a == 0) return false;
    const double d = TimeSteps[a] / TimeSubdivisions[a];
    const double lo = std::min(L, H), hi = std::max(L, H);
    // Past 2^50 short steps from zero a tick's value is off by a quarter
    // step or more; the numeric layout copes with such offsets.
    if (std::max(std::fabs(lo), std::fabs(hi)) / d > 0x1p50) return false;
    out.Kind = TTickLayoutKind::TimeOfDay;

    // Every tick is a whole number of short steps from zero, so the labelled
    // ones are found by integer arithmetic and a tick at 0 is exactly 0. The
    // ends get a slack of 0.1 % of the short step, as numeric axes do: one
    // scaled by the size of the range ends would grow with an offset (a
    // range near 1.7e9 s would take in ticks 1.7 s outside it) and vanish at
    // an end of 0.
    const double slack = 1e-3 * d;
    const double first = std::ceil((lo - slack) / d), last = std::floor((hi + slack) / d);
    if (!(first <= last) || last - first > MaxCandidates) return true;
    const auto firstIndex = static_cast<long long>(first), lastIndex = static_cast<long long>(last);
    const long long perLabel = TimeSubdivisions[a];
    const bool ascending = L < H;
    const bool withMs = a <= 9;
    for (long long n = 0; n <= lastIndex - firstIndex; ++n) {
        const long long k = ascending ? firstIndex + n : lastIndex - n;
        const double t = static_cast<double>(k) * d;
        if (s.ShortTicks) out.Marks.push_back({t, false, 4, true, {}, {}});
        if (k % perLabel == 0)
            out.Marks.push_back(
                {t, true, s.Vertical ? 6 : 7, s.Vertical || !s.ShortTicks, FormatSeconds(t, withMs), {}});
    }
    return true;
}

} // namespace

TTickStep FindTickStep(int minTicks, double rangeHigh, double rangeLow)
{
    const double H = rangeHigh, L = rangeLow;
    if (H == L || !std::isfinite(H) || !std::isfinite(L) || !std::isfinite(H - L)) return {L, 0.0, 1};
    const int m = std::max(1, minTicks);
    const double sign = L < H ? 1.0 : -1.0;

    double d = std::log10(std::fabs(H - L) / m);
    // A width below the smallest double once divided (0..5e-324) has no step.
    if (!std::isfinite(d)) return {L, 0.0, 1};
    double e = d - std::trunc(d);
    if (std::fabs(e) < 1e-10 || std::fabs(e) > 0.9999999999) {
        d = std::round(d);
        e = 0.0;
    }
    if (d < 0 && e != 0) d -= 1.0;
    if (e < 0) e += 1.0;

    const double k = std::trunc(d);
    double mantissa;
    int subdivisions;
    if (e < std::log10(2.0) + 1e-10) {
        mantissa = 1;
        subdivisions = 5;
    } else if (e < std::log10(5.0) + 1e-10) {
        mantissa = 2;
        subdivisions = 4;
    } else {
        mantissa = 5;
        subdivisions = 5;
    }
    const double D = mantissa * Pow10(k) * sign;
    if (D == 0.0 || !std::isfinite(D)) return {L, 0.0, 1};

    // First multiple of D not below L by more than 0.1 % of the step. The
    // index is bounded so that a step far below the resolution of L cannot
    // loop for ever.
    double index = std::trunc(L / D) - 1.0;
    double F = index * D;
    for (int guard = 0; guard < 8 && sign * (L - F) > 0.001 * std::fabs(D); ++guard) {
        index += 1.0;
        F = index * D;
    }
    if (!std::isfinite(F)) F = L;
    return {F, D, subdivisions};
}

int LinearDecimals(int decPlaces, double rangeHigh, double rangeLow)
{
    if (decPlaces != -2 && decPlaces != -3) return decPlaces;
    const double w = std::fabs(rangeHigh - rangeLow);
    if (w >= 1000000.0 || w <= 0.0001) return -1;
    if (w >= 100.0) return 0;
    return 2 - RoundTiesEven(std::log(w) / 2.5);
}

int LogDecimals(int decPlaces, double hi, double lo)
{
    if (decPlaces != -2) return decPlaces;
    const double w = hi - lo;
    if (w >= 1000000.0 || w <= 0.0001) return -1;
    if (lo >= 1.0) return 0;
    return 1 - RoundTiesEven(std::log10(std::fabs(lo)));
}

TTickLayout LayoutTicks(const TTickLayoutSettings& settings)
{
    TTickLayout out;
    TTickLayoutSettings s = settings;
    s.MinTicks = std::clamp(s.MinTicks, 2, 10);
    // A date axis says what is wrong with its range instead of drawing nothing.
    if (s.LabelType == ftDateTime) {
        LayoutDateTime(s, out);
        return out;
    }
    if (!std::isfinite(settings.RangeLow) || !std::isfinite(settings.RangeHigh)) return out;
    if (s.LabelType == ftTime && LayoutTimeOfDay(s, out)) return out;
    if (s.Logarithmic && LayoutLogarithmic(s, out)) return out;
    LayoutLinear(s, out);
    return out;
}

} // namespace zyntra
