#pragma once
// The small pictures of the trading desk's grids, drawn here rather than shipped as files: the value
// and verdict arrows (rising, falling, unchanged), the chart button, and the trading systems' marks
// (the secondary buy and sell in two sets, one for the oscillator the security prefers and one for
// the others, and the primary buy and sell). Every picture is square, with a transparent ground.

#include <QImage>

namespace kalviren::render {

enum class DeskPicture {
    ValueUp,
    ValueDown,
    ValueLevel,
    VerdictUp,
    VerdictDown,
    VerdictLevel,
    Chart,
    SecondaryBuyPreferred,
    SecondarySellPreferred,
    SecondaryBuy,
    SecondarySell,
    PrimaryBuy,
    PrimarySell,
};

// The picture `kind` at `size` × `size` pixels (drawn once per kind and size, then kept).
QImage deskPicture(DeskPicture kind, int size = 16);

// The arrow for a change: rising above 0, falling below 0, level at 0 (`verdict` picks the
// verdict columns' set).
DeskPicture trendPicture(double change, bool verdict);

}  // namespace kalviren::render
