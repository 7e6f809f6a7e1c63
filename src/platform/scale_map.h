#pragma once
// The value-to-pixel map of one axis, linear or natural-logarithmic, and the
// one rule by which positions become pixels. The axis objects and the
// chart's layers both map through it, so an axis tick and a data point of
// the same value land on the same pixel. Positions become pixels by
// RoundTiesEven, the one rounding rule of the drawing layer.
#include "platform/graphics.h"

#include <cmath>

namespace zyntra {

class TScaleMap
{
  public:
    // Maps lo onto loPixel and hi onto hiPixel, by the values or by their
    // natural logarithms. A range that cannot be mapped (equal ends, an end
    // not above zero on a logarithmic axis, infinities, a span too narrow
    // for a finite factor) is refused: the factor and offset stay as they
    // were and false is returned, while the kind of axis follows the
    // setting, as the axis's own flag does. What was refused has no pixels:
    // a caller must not place that range's values by the old map.
    bool SetRange(double lo, double hi, bool logarithmic, double loPixel, double hiPixel)
    {
        logarithmic_ = logarithmic;
        double a = lo, b = hi;
        if (logarithmic) {
            if (!(lo > 0 && hi > 0)) return false;
            a = std::log(lo);
            b = std::log(hi);
        }
        const double span = b - a;
        if (!(span != 0) || !std::isfinite(span)) return false;
        const double factor = (hiPixel - loPixel) / span;
        double offset = (loPixel * b - hiPixel * a) / span;
        // Ends near the largest double overflow the products; the same
        // offset from the quotients, which the span keeps small.
        if (!std::isfinite(offset)) offset = loPixel * (b / span) - hiPixel * (a / span);
        if (!std::isfinite(factor) || !std::isfinite(offset)) return false;
        factor_ = factor;
        offset_ = offset;
        logarithmic_ = logarithmic;
        return true;
    }
    // Every value goes to one pixel: an axis without room.
    void SetConstant(double pixel)
    {
        factor_ = 0;
        offset_ = pixel;
        logarithmic_ = false;
    }
    // Where a logarithmic map puts values a logarithm cannot place (at most
    // 1e-100): the low end of the axis.
    void SetLowEnd(double pixel) { lowEnd_ = pixel; }

    // The position before rounding.
    double Position(double value) const
    {
        if (!logarithmic_) return factor_ * value + offset_;
        if (value > 1e-100) return factor_ * std::log(value) + offset_;
        return lowEnd_;
    }
    int Pixel(double value) const { return RoundTiesEven(Position(value)); }
    // The value at a pixel; an axis without room gives NaN.
    double Value(double pixel) const
    {
        if (factor_ == 0) return NAN;
        const double v = (pixel - offset_) / factor_;
        return logarithmic_ ? std::exp(v) : v;
    }

    double Factor() const { return factor_; }
    double Offset() const { return offset_; }
    bool Logarithmic() const { return logarithmic_; }
    friend bool operator==(const TScaleMap&, const TScaleMap&) = default;

  private:
    double factor_ = 1;
    double offset_ = 0;
    bool logarithmic_ = false;
    double lowEnd_ = 0;
};

} // namespace zyntra
