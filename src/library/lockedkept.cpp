/*
 * Singular wording for exactly one song; any other count, zero included, gets the plural.
 */
#include "library/lockedkept.h"

QString lockedKeptText(int count)
{
    return count == 1 ? QStringLiteral("1 locked song kept its BPM")
                      : QStringLiteral("%1 locked songs kept their BPM").arg(count);
}
