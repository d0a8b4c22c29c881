/*
 * Returns one fixed caption, its text laid out at compile time.
 */
#include "ApplicationTitle.h"

namespace mapanalyzer {

QString applicationTitle()
{
    return QStringLiteral("Анализ карты ЗОРН.SCADA  ver. 2.3");
}

} // namespace mapanalyzer
