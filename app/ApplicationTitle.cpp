#include "ApplicationTitle.h"

QString ApplicationTitle()
{
    return QStringLiteral("Анализ карты ЗОРН.SCADA  ver. 2.3");
}
