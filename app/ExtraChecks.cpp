/*
 * Stores one switch in a per-user INI file, so that it outlasts the session; it reads as off until
 * a value has been saved.
 */
#include "ExtraChecks.h"

#include <QSettings>

namespace mapanalyzer {

namespace ExtraChecks {

namespace {

const QString kKey = QStringLiteral("analysis/extraChecks");

QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mapanalyzer"),
                     QStringLiteral("mapanalyzer"));
}

} // namespace

bool remembered() { return settings().value(kKey, false).toBool(); }

// The temporary QSettings writes the change out when it is destroyed at the end of the statement.
void remember(bool on) { settings().setValue(kKey, on); }

} // namespace ExtraChecks

} // namespace mapanalyzer
