// Rounding an x87 intermediate to double. On i386 builds that use the x87 unit, an expression
// is carried in extended precision until it is stored; a product or quotient that lies just
// beside an integer or a decimal step can then truncate or print differently from the double
// the other builds compute. Storing through a volatile rounds it to double at that point.
#ifndef TAMARIND_SUPPORT_ROUNDED_H_
#define TAMARIND_SUPPORT_ROUNDED_H_

namespace tamarind {

inline double Rounded(double value) {
  volatile double stored = value;
  return stored;
}

}  // namespace tamarind

#endif  // TAMARIND_SUPPORT_ROUNDED_H_
