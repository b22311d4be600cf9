#include "core/Orientation.h"

#include <cmath>
#include <iterator>

namespace terravol {

namespace {

// The determinant is evaluated in double precision; only where rounding could have changed its sign is it
// evaluated again exactly, as a sum of exact products kept as an expansion of non-overlapping terms.
struct TwoTerms {
    double high;
    double low;
};

TwoTerms exactProduct(double a, double b)
{
    const double product = a * b;
    return {product, std::fma(a, b, -product)};
}

// Adds `value` to the expansion terms[0..count), whose terms do not overlap and grow in magnitude, exactly.
int addToExpansion(double *terms, int count, double value)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const double sum = value + terms[i];
        const double termPart = sum - value;
        const double error = (value - (sum - termPart)) + (terms[i] - termPart);
        if (error != 0)
            terms[kept++] = error;
        value = sum;
    }
    if (value != 0)
        terms[kept++] = value;
    return kept;
}

// The determinant (a - c) x (b - c) multiplied out; the two products of c with itself cancel.
double exactOrientation(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    const TwoTerms products[] = {exactProduct(a.x, b.y),  exactProduct(-a.x, c.y), exactProduct(-c.x, b.y),
                                 exactProduct(-a.y, b.x), exactProduct(a.y, c.x),  exactProduct(c.y, b.x)};
    double terms[2 * std::size(products)];
    int count = 0;
    for (const TwoTerms &product : products) {
        count = addToExpansion(terms, count, product.low);
        count = addToExpansion(terms, count, product.high);
    }
    double sum = 0; // smallest first, so that rounding keeps the sign of the largest term
    for (int i = 0; i < count; ++i)
        sum += terms[i];
    if (!std::isfinite(sum))
        throw GeometryError("断面几何计算时数值溢出");
    return sum;
}

} // namespace

double orientation(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    const double left = (a.x - c.x) * (b.y - c.y);
    const double right = (a.y - c.y) * (b.x - c.x);
    const double determinant = left - right;
    if (!std::isfinite(determinant))
        throw GeometryError("断面几何计算时数值溢出");
    // Beyond this bound rounding cannot have changed the sign.
    const double bound = 3.3306690738754716e-16 * (std::fabs(left) + std::fabs(right));
    if (determinant >= bound || -determinant >= bound)
        return determinant;
    return exactOrientation(a, b, c);
}

} // namespace terravol
