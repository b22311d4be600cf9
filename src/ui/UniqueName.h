#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "data/DbResult.h"

namespace terravol {

// A window's counter of suffixed names: 0 when the program starts, never reset while it runs, and held to
// a 16-bit count, so it stops at 32767.
struct NameCounter
{
    static constexpr int kMost = 32767;
    int value = 0;
};

// The name a new row gets: the wanted name when no stored row carries it, else the wanted name followed by
// the digits of the counter, which moves on until a name no row carries turns up. None when the lookup
// fails, or when the counter stands at its end and that name is taken too.
std::optional<QString> freeName(const QString &wanted, NameCounter &counter,
                                const std::function<DbResult<bool>(const QString &name)> &taken);

} // namespace terravol
